#include "game/flight/flying_object.h"

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/flight/input_manager_test.h"
#include "game/flight/flight_camera.h"
#include "game/shared/collaborators.h"
#include "game/shared/match.h"
#include "game/shared/one_shot_sounds.h"

namespace game {

namespace {

void SpawnEffect(const sw::Vector3& position, ImpactType type) {
    if (IImpactEffects* vfx = Link<IImpactEffects>::Get()) vfx->SpawnEffectAt(position, type);
}

sw::Tween TweenFieldOfView(sw::Camera* cam, float to, float duration) {
    // Runs on unscaled time, so slow motion does not stretch the zoom.
    return sw::Tweens::To([cam] { return cam->fieldOfView; }, [cam](float f) { cam->fieldOfView = f; }, to,
                          duration)
        .SetTarget(cam)
        .SetUpdate(true);
}

}  // namespace

// ---------------------------------------------------------------- wiring

sw::Rigidbody* FlyingObject::Body() const {
    // Falls back to a lookup so that callers get the body even before Start has filled _rb.
    if (sw::Rigidbody* rb = _rb.Get()) return rb;
    return GetComponent<sw::Rigidbody>();
}

sw::AudioSource* FlyingObject::Audio() const {
    return _audioSource.Get();
}

IFlightCamera* FlyingObject::CamHandler() const {
    return dynamic_cast<IFlightCamera*>(_camHandler.Get());
}

void FlyingObject::SetVelocity(const sw::Vector3& v) const {
    if (sw::Rigidbody* rb = Body()) rb->set_velocity(_halted ? sw::Vec3::zero : v);
}

void FlyingObject::Reflect(sw::Reflector& r) {
    r("_flyingSpeed", _flyingSpeed);
    r("_zRotationStrength", _zRotationStrength);
    r("_zRotationRevertSpeed", _zRotationRevertSpeed);
    r("_rotationSpeed", _rotationSpeed);
    r("_slowTimeScaleFraction", _slowTimeScaleFraction);
    r("_lerpSpeed", _lerpSpeed);
    r("_gameFOV", _gameFOV);
    r("_fovKillRecoil", _fovKillRecoil);
    r("_shieldBreaker", _shieldBreaker);
    r("_wackyCollision", _wackyCollision);
    r("zRotator", zRotator);
    r("xRotator", xRotator);
    r("_weaponParticleEffect", _weaponParticleEffect);
    r("_whoosh", _whoosh);
    r("_windHowl", _windHowl);
    r("_impact", _impact);
    r("_audioSource", _audioSource);
    r("_rb", _rb);
}

// ---------------------------------------------------------------- lifecycle

void FlyingObject::Start() {
    if (!_rb) _rb = GetComponent<sw::Rigidbody>();
    if (sw::Camera* cam = sw::Camera::main()) {
        _camera = cam;
        cam->fieldOfView = _gameFOV;
        _defaultFieldOfView = cam->fieldOfView;
        _camHandler = dynamic_cast<sw::Component*>(FindImplementation<IFlightCamera>(cam->gameObject()));
    }
    if (sw::AudioSource* src = _audioSource.Get()) src->set_clip(FindClip(_whoosh));
}

void FlyingObject::OnDestroy() {
    // The handlers are bound to this object, so they must be gone before it is.
    UnsubscribeInput();
    // The match destroys a spent weapon's component, and a restart destroys the
    // whole level mid-flight: never leave the game slowed down behind us.
    if (_changedTime) {
        sw::Time.timeScale = 1.0f;
        sw::Time.fixedDeltaTime = kNormalFixedDeltaTime;
    }
}

void FlyingObject::SubscribeInput() {
    InputManagerTest* input = InputManagerTest::Instance();
    // The flag keeps a second Launch from subscribing the handlers twice. Without an input manager
    // it stays false, so a later call can still subscribe.
    if (!input || _inputSubscribed) return;
    input->MouseDown.Subscribe(this, &FlyingObject::MouseButtonDown);
    input->MouseHeld.Subscribe(this, &FlyingObject::MouseButtonHeld);
    input->MouseUp.Subscribe(this, &FlyingObject::MouseButtonUp);
    _inputSubscribed = true;
}

void FlyingObject::UnsubscribeInput() {
    if (!_inputSubscribed) return;
    // Cleared before the manager is looked up: if the manager is already gone, there is nothing
    // left to detach from.
    _inputSubscribed = false;
    InputManagerTest* input = InputManagerTest::Instance();
    if (!input) return;
    input->MouseDown.Unsubscribe(this, &FlyingObject::MouseButtonDown);
    input->MouseHeld.Unsubscribe(this, &FlyingObject::MouseButtonHeld);
    input->MouseUp.Unsubscribe(this, &FlyingObject::MouseButtonUp);
}

// ---------------------------------------------------------------- operations

void FlyingObject::Launch() {
    if (sw::AudioSource* src = _audioSource.Get()) {
        src->set_pitch(1.0f);
        src->Play();
        if (const sw::AudioClip* howl = FindClip(_windHowl)) src->PlayOneShot(howl, 0.6f);
    }
    _isFlying = true;
    // Kept because JuiceKill sets _flyingSpeed to zero and needs the launch value to build its
    // target speed.
    _startingFlyingSpeed = _flyingSpeed;
    if (sw::Rigidbody* rb = Body()) rb->set_useGravity(false);
    _isControllable = true;
    SubscribeInput();
}

void FlyingObject::HaltVelocity() {
    _halted = true;
    SetVelocity(sw::Vec3::zero);
}

void FlyingObject::ResumeFlight() {
    if (!_halted) return;
    _halted = false;
    if (_isFlying) SetVelocity(transform()->forward() * (_flyingSpeed + _flyingSpeedBonus));
}

void FlyingObject::MeshRendererEnabled(bool v) {
    if (sw::ParticleSystem* ps = _weaponParticleEffect.Get()) {
        if (v)
            ps->Play();
        else
            ps->Stop();
    }
    for (sw::MeshRenderer* mr : gameObject()->GetComponentsInChildren<sw::MeshRenderer>(true))
        mr->set_enabled(v);
}

void FlyingObject::MassColliderDisable() {
    for (sw::Collider* c : gameObject()->GetComponentsInChildren<sw::Collider>(true)) c->set_enabled(false);
}

// End of flight, shared by every ending.
void FlyingObject::CollisionStuff() {
    CancelInvoke();
    if (IFlightCamera* cam = CamHandler()) cam->ParticleSystemEnabled(false);
    _isControllable = false;
    if (sw::Rigidbody* rb = Body()) rb->set_useGravity(true);
    if (IMatch* match = TheMatch()) match->DisablePlayArea();
    _canKill = false;
    UnsubscribeInput();
}

void FlyingObject::OnCollisionEnter(const sw::Collision& collision) {
    CollisionEntered(collision);
}

void FlyingObject::CollisionEntered(const sw::Collision& collision) {
    // The impact sounds for every collision, target hits included.
    const float volume = sw::Random::Range(0.9f, 1.0f);
    const float pitch = sw::Random::Range(0.8f, 1.2f);
    OneShotSounds::PlaySFX(_impact, volume, pitch);

    const sw::GameObject* other = collision.gameObject;
    if (other) {
        // Target zones and (for a shield breaker) shields handle the hit themselves.
        if (other->GetComponent<TargetZoneBase>()) return;
        // Without the shield breaker, a shield falls through to the code below and ends the flight
        // as a miss, like any wall or floor.
        if (_shieldBreaker && other->GetComponent<ShieldBase>()) return;
    }

    if (sw::AudioSource* src = _audioSource.Get()) src->Stop();
    _isFlying = false;
    CollisionStuff();
    // A collision may carry no contact points; the weapon's own position then places the effect.
    const sw::Vector3 at =
        collision.contactCount() > 0 ? collision.GetContact(0).point : transform()->position();
    SpawnEffect(at, ImpactType::Ground);
    // Raised last, once the flight flags are cleared, so a listener may treat the weapon as spent.
    Collided.Raise(false);
}

void FlyingObject::HitTargetZone(TargetZoneBase* zone) {
    if (!zone) return;
    SpawnEffect(transform()->position(), ImpactType::Flesh);
    _canKill = false;
    Invoke(
        "ReEnableLethality", [this] { ReEnableLethality(); }, 0.1f);

    const bool friendly = zone->IsFriendly();
    const IMatch* match = TheMatch();
    const bool lastKill = match && match->TargetsRemaining() == 1;
    if (lastKill || friendly) {
        // Stuck in the zone.
        transform()->SetParent(zone->transform(), true);
        transform()->set_position(zone->transform()->position());
        if (sw::Rigidbody* rb = Body()) rb->set_isKinematic(true);
        if (!_wackyCollision) MassColliderDisable();
        _isFlying = false;
        if (sw::Rigidbody* rb = Body()) rb->set_useGravity(true);
        CollisionStuff();
        if (sw::AudioSource* src = _audioSource.Get()) src->Stop();
    } else {
        JuiceKill(1.0f);
    }
    Collided.Raise(!friendly);
}

void FlyingObject::JuiceKill(float duration) {
    // Snaps back to the steered heading, discarding any turn the impact gave the root, because the
    // tween below accelerates along forward().
    transform()->set_localEulerAngles(_rotationCurrent);
    // Holds FixedUpdate's time scaling at its present value until the tween completes.
    _ignoreTimeLerping = true;
    // The tween climbs from this zero. With a launch speed of 10 and no bonus, InCubic gives 1.25
    // at half time and 10 at the end.
    _flyingSpeed = 0.0f;
    SetVelocity(sw::Vec3::zero);

    // Real time: the re-acceleration takes `duration` seconds whatever the slow motion.
    sw::Tweens::To([this] { return _flyingSpeed; }, [this](float v) { _flyingSpeed = v; },
                   _startingFlyingSpeed + _flyingSpeedBonus, duration)
        .SetEase(sw::Ease::InCubic)
        .SetUpdate(true)
        .SetTarget(this)
        .OnUpdate([this] { SetVelocity(transform()->forward() * _flyingSpeed); })
        .OnComplete([this] { _ignoreTimeLerping = false; });

    if (sw::Camera* cam = _camera.Get()) {
        const float back = _defaultFieldOfView;
        // The kick out takes 0.2 s and the return gets the remainder, so `duration` must be longer
        // than 0.2. With 1.0 and the default values: 65 to 90 in 0.2 s, then back to 65 in 0.8 s.
        const float rest = duration - 0.2f;
        // The second tween starts later, when the camera may be gone, so the callback holds a Ref
        // and checks it. It captures plain values instead of `this`, so it does not need the
        // weapon either.
        sw::Ref<sw::Camera> camRef(cam);
        TweenFieldOfView(cam, _gameFOV + _fovKillRecoil, 0.2f).OnComplete([camRef, back, rest] {
            if (sw::Camera* c = camRef.Get()) TweenFieldOfView(c, back, rest);
        });
    }
}

void FlyingObject::ExplodedTargetZone() {
    sw::Log::Debug("Blew up an enemy");
    const IMatch* match = TheMatch();
    if (match && match->TargetsRemaining() == 1) {
        _isFlying = false;
        if (sw::Rigidbody* rb = Body()) rb->set_useGravity(true);
        CollisionStuff();
    }
    Collided.Raise(true);
}

void FlyingObject::WentOutOfBounds() {
    sw::Log::Error("Went out of bounds");
    // The throw is over: no more forced velocity, spin or slow motion for a
    // weapon flying on outside the arena.
    if (sw::AudioSource* src = _audioSource.Get()) src->Stop();
    _isFlying = false;
    CollisionStuff();
    Collided.Raise(false);
}

// ---------------------------------------------------------------- steering

void FlyingObject::MouseButtonDown(sw::Vector2 startViewPortPosition) {
    _touchStart = startViewPortPosition;
    if (IFlightCamera* cam = CamHandler()) cam->ParticleSystemEnabled(false);
    _zRotationLast = _zRotationCurrent;
}

void FlyingObject::MouseButtonHeld(sw::Vector2 currentViewportPosition) {
    const sw::Vector2 d = currentViewportPosition - _touchStart;
    _zRotationCurrent = sw::Mathf::Clamp(_zRotationLast - d.x * _zRotationStrength, -90.0f, 90.0f);
    // The offset is added to the heading saved at the last release, so drags accumulate. From
    // zero, a drag of (0.5, 0.1) gives pitch -9 and yaw 45, and with strength 25 a bank of -12.5.
    // The bank stays out of this vector and goes to its own pivot in FixedUpdate.
    _rotationCurrent = sw::Vector3(-90.0f * d.y, 90.0f * d.x, 0.0f) + _rotationLast;
    transform()->set_localEulerAngles(_rotationCurrent);
    if (_isFlying && _timeLerpIncrement <= 1.0f) _timeLerpIncrement += sw::Time.fixedDeltaTime * _lerpSpeed;
}

void FlyingObject::MouseButtonUp(sw::Vector2 /*vec*/) {
    if (!_isControllable) return;
    SetVelocity(transform()->forward() * (_flyingSpeed + _flyingSpeedBonus));
    _rotationLast = _rotationCurrent;
    if (IFlightCamera* cam = CamHandler()) cam->ParticleSystemEnabled(true);
}

void FlyingObject::FixedUpdate() {
    const float dt = sw::Time.fixedDeltaTime;
    sw::Transform* bank = zRotator.Get();
    if (sw::Input::pointer().isDown && _isFlying) {
        SetVelocity(transform()->forward() * (_flyingSpeed + _flyingSpeedBonus));
        if (bank)
            bank->set_localRotation(sw::Quaternion::Slerp(
                bank->localRotation(), sw::Quaternion::Euler(0.0f, 0.0f, _zRotationCurrent), dt * 100.0f));
        // The limit is tested before the step is added, so the value can end slightly above 1, or
        // below 0 in the other branch. Clamp01 below absorbs that.
        if (_timeLerpIncrement <= 1.0f) _timeLerpIncrement += dt * _lerpSpeed;
    } else {
        const float f = dt * _zRotationRevertSpeed;
        if (bank)
            bank->set_localRotation(
                sw::Quaternion::Slerp(bank->localRotation(), sw::Quaternion::identity(), f));
        _zRotationCurrent = sw::Mathf::Lerp(_zRotationCurrent, 0.0f, f);
        // Also runs once _isFlying is false, which is how time returns to normal after a flight
        // that ended in slow motion.
        if (_timeLerpIncrement >= 0.0f) _timeLerpIncrement -= dt * _lerpSpeed;
    }

    if (_isFlying) {
        if (sw::Transform* spin = xRotator.Get()) spin->Rotate(sw::Vec3::right, _rotationSpeed * 100.0f * dt);
        // Cancels any spin physics adds, so the heading comes from steering alone.
        if (sw::Rigidbody* rb = Body()) rb->set_angularVelocity(sw::Vec3::zero);
    }

    if (!_ignoreTimeLerping) {
        const float fraction =
            sw::Mathf::Lerp(1.0f, _slowTimeScaleFraction, sw::Mathf::Clamp01(_timeLerpIncrement));
        _currentTimeScaleFraction = fraction;
        if (sw::AudioSource* src = _audioSource.Get())
            src->set_pitch(sw::Mathf::Clamp(1.0f / fraction, 0.4f, 1.5f));
        // Scale and step shrink together, which keeps the number of physics steps per real second
        // constant. Halfway, at increment 0.5, the default fraction is 3: scale 0.33, step 0.0067.
        // At 1 it is 5: scale 0.2, step 0.004. These globals are rewritten on every step outside a
        // juice kill, so a value set elsewhere does not last.
        sw::Time.timeScale = 1.0f / fraction;
        sw::Time.fixedDeltaTime = kNormalFixedDeltaTime / fraction;
        // Tells OnDestroy whether there is slowed time to undo.
        _changedTime = fraction != 1.0f;
    }
}

}  // namespace game
