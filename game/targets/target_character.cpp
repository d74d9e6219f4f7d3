#include "game/targets/target_character.h"

#include <memory>

#include "engine/anim/animation.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/services/platform_services.h"
#include "engine/tween/shortcuts.h"
#include "game/flight/flying_object.h"
#include "game/flight/thrown_object.h"
#include "game/shared/collaborators.h"
#include "game/shared/match.h"
#include "game/shared/one_shot_sounds.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/targets/character_motion.h"
#include "game/targets/ragdoll_controller.h"

namespace game {

namespace {

// Scratch for the blasts; a blast never starts another one while it runs.
std::vector<sw::Collider*>& BlastScratch() {
    // One list kept between blasts, so its storage can be reused. It is shared, so it must not be
    // used from several threads at once.
    static std::vector<sw::Collider*> scratch;
    return scratch;
}

}  // namespace

void BlastTargetZones(const sw::Vector3& source, float radius, float force) {
    std::vector<sw::Collider*>& found = BlastScratch();
    sw::Physics::OverlapSphereNonAlloc(source, radius, found);
    for (sw::Collider* c : found) {
        sw::GameObject* go = c->gameObject();
        // Bodies are pushed only where the object still has its Target component, whichever
        // character it belongs to. This is why DisableTarget may not remove the zones immediately.
        if (!go->GetComponent<Target>()) continue;
        if (sw::Rigidbody* rb = go->GetComponent<sw::Rigidbody>())
            rb->AddExplosionForce(force, source, radius, 0.1f, sw::ForceMode::Impulse);
    }
    // Leaves no collider pointers behind that could dangle before the next blast.
    found.clear();
}

// ---------------------------------------------------------------- TargetCharacter

RagdollController* TargetCharacter::Ragdoll() const {
    return _ragdoll.Get();
}
Shield* TargetCharacter::GetShield() const {
    return _shield.Get();
}
sw::Outline* TargetCharacter::HighlightEffect() const {
    return _highlightEffect.Get();
}

void TargetCharacter::Reflect(sw::Reflector& r) {
    r("_ragdoll", _ragdoll);
    r("_shield", _shield);
    r("_highlightEffect", _highlightEffect);
    r("_isFriendly", _isFriendly);
    r("_isPlayer", _isPlayer);
    r("_isTiger", _isTiger);
    r("_death", _death);
}

void TargetCharacter::Awake() {
    // Authored references win; the lookups only fill the gaps.
    if (!_ragdoll) _ragdoll = GetComponent<RagdollController>();
    if (!_highlightEffect) _highlightEffect = GetComponent<sw::Outline>();
    // Remembers the resting width before any punch changes it, as PunchOutline starts from this
    // value.
    if (sw::Outline* outline = _highlightEffect.Get()) _outlineWidthDefault = outline->OutlineWidth();
}

void TargetCharacter::DisableTarget() {
    if (!_isAlive) return;
    _isAlive = false;
    if (_isPlayer)
        if (IMatch* match = TheMatch()) match->SelfKill();
    sw::Log::Debug("Character Disabled");
    OneShotSounds::PlaySFX(_death, 1.0f, sw::Random::Range(0.8f, 1.2f));
    // A kill is felt as well as heard, behind the same effects switch.
    constexpr int kKillPulseMs = 40;
    if (!_isFriendly && !_isPlayer && PlayerPrefs::GetInt(PrefKeys::kIsSfxEnabled, 1) != 0)
        sw::Vibration::Shared().Pulse(kKillPulseMs);
    if (RagdollController* ragdoll = _ragdoll.Get()) ragdoll->SetToRagdoll();
    if (!_isFriendly)
        if (IMatch* match = TheMatch()) match->DisableIndicator(this);
    if (_isTiger)
        if (Tiger* tiger = GetComponent<Tiger>()) tiger->Die();
    if (sw::Outline* outline = _highlightEffect.Get()) outline->set_enabled(false);
    if (Shield* shield = _shield.Get()) shield->Drop(true);
    if (Patroll* patroll = GetComponent<Patroll>()) patroll->set_enabled(false);
    // A dead walker lies still (the ragdoll's blend back would otherwise walk it on).
    if (WalkingBehaviour* walking = GetComponent<WalkingBehaviour>()) walking->set_enabled(false);

    // The zones stay until the current collision handling has finished
    // (Destroy is deferred), so a blast of this very hit still finds them.
    const int ignoreWeapon = sw::LayerMask::NameToLayer("IgnoreWeapon");
    if (ignoreWeapon < 0) sw::Log::Error("The physics settings have no layer named IgnoreWeapon");
    for (Target* zone : gameObject()->GetComponentsInChildren<Target>()) {
        if (ignoreWeapon >= 0) zone->gameObject()->set_layer(ignoreWeapon);
        sw::Destroy(zone);
    }
}

void TargetCharacter::PunchOutline(float punchedMagnitude, float time, float delay) {
    sw::Outline* outline = _highlightEffect.Get();
    if (!outline) return;
    const float width = _outlineWidthDefault;
    sw::Ref<sw::Outline> target(outline);
    // A tween that changes nothing serves as the delay timer; the punch is created when it
    // completes. Being targeted at the outline, it can be stopped together with the outline's
    // other tweens.
    sw::Tweens::Float(0.0f, 1.0f, delay, [](float) {})
        .SetTarget(outline)
        .OnComplete([target, width, punchedMagnitude, time] {
            sw::Outline* o = target.Get();
            if (!o) return;
            // Shared ownership, because the getter, setter and update callbacks run long after
            // this function has returned.
            auto value = std::make_shared<sw::Vector3>(sw::Vec3::one * width);
            // The punch works on vectors, so the width is copied into all three components and
            // only x is read back. With a resting width of 2 and a magnitude of 0.5, it starts at
            // 2 with a strength of 1.
            sw::Tweens::Punch([value] { return *value; }, [value](sw::Vector3 v) { *value = v; },
                              sw::Vec3::one * (width * punchedMagnitude), time, 4, 0.5f)
                .SetTarget(o)
                .OnUpdate([target, value] {
                    if (sw::Outline* live = target.Get()) live->set_OutlineWidth(value->x);
                });
        });
}

// ---------------------------------------------------------------- Target

TargetCharacterBase* Target::Character() const {
    return _targetCharacter.Get();
}

void Target::Reflect(sw::Reflector& r) {
    r("_isFriendly", _isFriendly);
    r("_targetCharacter", _targetCharacter);
}

void Target::Awake() {
    // The zone's flag replaces the one authored on the character. With several zones the last to
    // wake decides, so they should all carry the same value.
    if (TargetCharacter* character = _targetCharacter.Get()) character->SetIsFriendly(_isFriendly);
}

void Target::OnCollisionEnter(const sw::Collision& collision) {
    sw::GameObject* other = collision.gameObject;
    if (!other) return;
    // The effect appears for any object that touches the zone; only what follows is limited to
    // weapons able to kill.
    if (IImpactEffects* vfx = Link<IImpactEffects>::Get())
        vfx->SpawnEffectAt(other->transform()->position(), ImpactType::Ground);
    FlyingObject* weapon = other->GetComponent<FlyingObject>();
    if (!weapon || !weapon->CanKill()) return;
    // The weapon is told first, while a character killed by this hit still counts as alive.
    weapon->HitTargetZone(this);
    if (TargetCharacter* character = _targetCharacter.Get()) character->DisableTarget();
    // Without contact points the blast is centred on the zone itself.
    const sw::Vector3 at =
        collision.contactCount() > 0 ? collision.GetContact(0).point : transform()->position();
    BlastTargetZones(at, 1.0f, 100.0f);
}

void Target::GetExploded(FlyingObject* flyingObject, sw::Vector3 explosionSource, float radius, float force) {
    TargetCharacter* character = _targetCharacter.Get();
    // An explosion that reaches three zones of one character counts once: the first call kills it
    // and the other two stop here.
    if (!character || !character->IsAlive()) return;
    sw::Log::Debug("Blew up a target");
    // Only zones that are not friendly are reported to the weapon, and the weapon may be null.
    if (!_isFriendly && flyingObject) flyingObject->ExplodedTargetZone();
    character->DisableTarget();
    BlastTargetZones(explosionSource, radius, force);
}

// ---------------------------------------------------------------- Shield

void Shield::Reflect(sw::Reflector& r) {
    r("_isBreakable", _isBreakable);
    r("impactForce", impactForce);
}

// Looks the body up on demand, so Drop and LaunchShield work even if they are called before Start.
sw::Rigidbody* Shield::Body() const {
    if (!rb) rb = GetComponent<sw::Rigidbody>();
    return rb.Get();
}

void Shield::Start() {
    rb = GetComponent<sw::Rigidbody>();
}

void Shield::OnCollisionEnter(const sw::Collision& collision) {
    // Any weapon knocks it off; whether the weapon flies on is the weapon's call.
    if (!_isBreakable || !collision.gameObject || collision.gameObject->layer() != kWeaponLayer) return;
    // Drop has to come before the launch: it makes the body non-kinematic, without which the
    // impulse would have no effect.
    Drop(false);
    LaunchShield();
}

void Shield::Drop(bool ownerDied) {
    // Makes later weapon contacts return early, so the shield is launched at most once. The
    // owner's death can still call Drop again.
    _isBreakable = false;
    if (sw::Rigidbody* body = Body()) body->set_isKinematic(false);
    if (ownerDied) gameObject()->set_layer(kDeadShieldLayer);
    // Detached so that the shield falls by itself and no longer follows the character's movement.
    transform()->SetParent(nullptr, true);
    sw::Destroy(gameObject(), 5.0f);
}

void Shield::LaunchShield() {
    // The random vector has a length from 0 to 1, so direction and strength both vary: with an
    // impactForce of 10, a vector of length 0.3 gives an impulse of 3.
    if (sw::Rigidbody* body = Body())
        body->AddForce(sw::Random::insideUnitSphere() * impactForce, sw::ForceMode::Impulse);
}

// ---------------------------------------------------------------- Tiger

void Tiger::Start() {
    animationComponent = GetComponent<sw::Animation>();
}

void Tiger::Die() {
    ChangeAnimation("die2");
}

void Tiger::ChangeAnimation(const std::string& animationName) {
    // Covers a death that arrives before Start has run; an object without an animation component
    // is left as it is.
    if (!animationComponent) animationComponent = GetComponent<sw::Animation>();
    sw::Animation* anim = animationComponent.Get();
    if (!anim) return;
    // Mixed in over the clips already playing; it sits a layer above them so
    // it takes the pose over as it fades in.
    if (sw::AnimationState* state = anim->GetState(animationName)) state->layer = 1;
    anim->Blend(animationName, 1.0f, 0.3f);
}

}  // namespace game
