// The thrown weapon. One is made for every attempt from the worn weapon's
// template, waits hidden at the level's launch placement, and is launched by
// the match. In flight it flies straight at a constant speed without gravity;
// while the finger is down it turns with the finger's offset from where it
// touched, banks, and the game slides into slow motion (time scale and physics
// step shrink together towards one fifth); when the finger lifts, time speeds
// up again. A kill that leaves targets brakes it to a stop and re-accelerates
// it through the body with a field-of-view kick (the juice kill); a miss, a
// friendly hit, leaving the play area or the last kill ends the flight. Every
// kill and miss is reported through Collided(success).
//
// Template layout: the root carries this component, a Rigidbody and an
// AudioSource; below it the bank pivot (zRotator) with the spin pivot
// (xRotator) and the model, and a holder whose children are the collider
// parts (layer 10, each with a ThrownObject pointing back here).
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/tween/tween.h"
#include "game/flight/target_contract.h"

namespace sw {
class AudioSource;
class Camera;
class ParticleSystem;
class Rigidbody;
}  // namespace sw

namespace game {

class IFlightCamera;

class FlyingObject : public sw::Component {
public:
    // Physics step and time scale of normal play.
    static constexpr float kNormalFixedDeltaTime = 0.02f;

    // ---- properties ----
    float FlyingSpeed() const { return _flyingSpeed; }
    void SetFlyingSpeed(float v) { _flyingSpeed = v; }
    bool CanKill() const { return _canKill; }
    void SetCanKill(bool v) { _canKill = v; }
    bool ShieldBreaker() const { return _shieldBreaker; }
    void SetShieldBreaker(bool v) { _shieldBreaker = v; }
    bool Isflying() const { return _isFlying; }
    bool IsControllable() const { return _isControllable; }
    float FlyingSpeedBonus() const { return _flyingSpeedBonus; }
    // The match sets the stat bonus at creation: raw / 100.
    void SetFlyingSpeedBonus(float raw) { _flyingSpeedBonus = raw / 100.0f; }

    // The weapon's body (the authored one, else the one on this object).
    sw::Rigidbody* Body() const;

    // ---- operations ----
    void Launch();
    // Stops the weapon where it is and keeps it there (a held finger steers
    // it round but does not move it) until ResumeFlight.
    void HaltVelocity();
    // Flies on along the weapon's heading at its speed.
    void ResumeFlight();
    bool IsHalted() const { return _halted; }
    void MeshRendererEnabled(bool v);
    // Disables every collider below the weapon (the weapon's own too).
    void MassColliderDisable();
    void HitTargetZone(TargetZoneBase* zone);
    void ExplodedTargetZone();
    void JuiceKill(float duration);
    void WentOutOfBounds();
    // The weapon's collision handling; collider parts forward theirs here.
    void CollisionEntered(const sw::Collision& collision);

    // ---- input (subscribed from launch to the end of the flight) ----
    void MouseButtonDown(sw::Vector2 startViewPortPosition);
    void MouseButtonHeld(sw::Vector2 currentViewportPosition);
    void MouseButtonUp(sw::Vector2 vec);

    // true: a kill credited to the weapon; false: a miss.
    sw::Event<bool> Collided;

    // ---- read-outs for the match, the camera and tests ----
    float TimeLerpIncrement() const { return _timeLerpIncrement; }
    float CurrentTimeScaleFraction() const { return _currentTimeScaleFraction; }
    bool IgnoreTimeLerping() const { return _ignoreTimeLerping; }
    float StartingFlyingSpeed() const { return _startingFlyingSpeed; }
    const sw::Vector3& RotationCurrent() const { return _rotationCurrent; }
    const sw::Vector3& RotationLast() const { return _rotationLast; }
    float ZRotationCurrent() const { return _zRotationCurrent; }
    float ZRotationLast() const { return _zRotationLast; }
    const sw::Vector2& TouchStart() const { return _touchStart; }
    float DefaultFieldOfView() const { return _defaultFieldOfView; }
    float GameFOV() const { return _gameFOV; }
    sw::Transform* ZRotator() const { return zRotator.Get(); }
    sw::Transform* XRotator() const { return xRotator.Get(); }
    sw::AudioSource* Audio() const;

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const sw::Collision& collision) override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void CollisionStuff();
    void ReEnableLethality() { _canKill = true; }
    void SubscribeInput();
    void UnsubscribeInput();
    void SetVelocity(const sw::Vector3& v) const;
    IFlightCamera* CamHandler() const;

    // authored
    float _flyingSpeed = 10.0f;
    float _zRotationStrength = 25.0f;
    float _zRotationRevertSpeed = 5.0f;
    float _rotationSpeed = 0.0f;
    float _slowTimeScaleFraction = 5.0f;
    float _lerpSpeed = 4.0f;
    float _gameFOV = 65.0f;
    float _fovKillRecoil = 25.0f;
    bool _shieldBreaker = false;
    bool _wackyCollision = false;
    sw::Ref<sw::Transform> zRotator;
    sw::Ref<sw::Transform> xRotator;
    sw::Ref<sw::ParticleSystem> _weaponParticleEffect;
    // Clip names in the sound library.
    std::string _whoosh;
    std::string _windHowl;
    std::string _impact;
    sw::Ref<sw::AudioSource> _audioSource;
    sw::Ref<sw::Rigidbody> _rb;

    // run time
    float _flyingSpeedBonus = 0.0f;
    float _startingFlyingSpeed = 0.0f;
    bool _isFlying = false;
    bool _halted = false;
    bool _isControllable = false;
    bool _canKill = true;
    bool _ignoreTimeLerping = false;
    float _timeLerpIncrement = 0.0f;
    float _currentTimeScaleFraction = 1.0f;
    sw::Vector2 _touchStart{0.0f};
    sw::Vector3 _rotationCurrent{0.0f};
    sw::Vector3 _rotationLast{0.0f};
    float _zRotationCurrent = 0.0f;
    float _zRotationLast = 0.0f;
    sw::Ref<sw::Camera> _camera;
    sw::Ref<sw::Component> _camHandler;  // an IFlightCamera on the main camera's object
    float _defaultFieldOfView = 65.0f;
    bool _inputSubscribed = false;
    bool _changedTime = false;
};

}  // namespace game
