// Target characters: the enemies (and the friendlies that must not be hit) of
// a level. Each character's body parts carry target zones (`Target`, on a
// collider of a bone). A lethal flying weapon touching a zone, or the blast of
// an explosive barrel reaching one, kills the zone's character: it turns into
// a ragdoll, plays its death sound, loses its outline and its shield, stops
// patrolling, hides its indicator and stops counting as a target.
//
//   TargetCharacter  on the character's root
//   Target           on each zone collider; `_targetCharacter` names the root
//   Shield           on a carried shield (a kinematic body below the character)
//   Tiger            on the tiger variant, which dies with its own clip
//
// The dead character's zones move to the "IgnoreWeapon" layer and lose their
// Target, so later throws neither stop at nor count the body again; a dead
// owner's shield moves to layer 11. The physics settings make both pass
// through the weapon layer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/flight/target_contract.h"

namespace sw {
class Animation;
class Collider;
class Outline;
class Rigidbody;
}  // namespace sw

namespace game {

class FlyingObject;
class RagdollController;
class Shield;

class TargetCharacter : public TargetCharacterBase {
public:
    bool IsFriendly() const override { return _isFriendly; }
    void SetIsFriendly(bool v) { _isFriendly = v; }
    bool IsAlive() const override { return _isAlive; }
    void SetIsAlive(bool v) { _isAlive = v; }
    bool IsPlayer() const { return _isPlayer; }
    bool IsPlayersOwn() const override { return _isPlayer; }
    bool IsTiger() const { return _isTiger; }
    RagdollController* Ragdoll() const;
    game::Shield* GetShield() const;
    sw::Outline* HighlightEffect() const;
    float OutlineWidthDefault() const { return _outlineWidthDefault; }
    const std::string& DeathClip() const { return _death; }

    // Kills the character; does nothing once it is dead.
    void DisableTarget();
    // Pulses the outline width (for authored event bindings).
    void PunchOutline(float punchedMagnitude, float time, float delay);

    void Awake() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<RagdollController> _ragdoll;
    sw::Ref<game::Shield> _shield;
    sw::Ref<sw::Outline> _highlightEffect;
    float _outlineWidthDefault = 0.0f;
    bool _isFriendly = false;
    bool _isPlayer = false;
    bool _isTiger = false;
    bool _isAlive = true;
    std::string _death;  // clip name in the sound library
};

class Target : public TargetZoneBase {
public:
    bool IsFriendly() const override { return _isFriendly; }
    void SetIsFriendly(bool v) { _isFriendly = v; }
    TargetCharacterBase* Character() const override;
    TargetCharacter* GetTargetCharacter() const { return _targetCharacter.Get(); }

    // Called by an explosive barrel for every zone inside its blast;
    // `flyingObject` is the weapon that set it off (may be null).
    void GetExploded(FlyingObject* flyingObject, sw::Vector3 explosionSource, float radius, float force);

    void Awake() override;
    void OnCollisionEnter(const sw::Collision& collision) override;
    void Reflect(sw::Reflector& r) override;

private:
    bool _isFriendly = false;
    sw::Ref<TargetCharacter> _targetCharacter;
};

class Shield : public ShieldBase {
public:
    bool IsBreakable() const { return _isBreakable; }
    float ImpactForce() const { return impactForce; }
    sw::Rigidbody* Body() const;

    void Drop(bool ownerDied);
    void LaunchShield();

    void Start() override;
    void OnCollisionEnter(const sw::Collision& collision) override;
    void Reflect(sw::Reflector& r) override;

private:
    bool _isBreakable = true;
    mutable sw::Ref<sw::Rigidbody> rb;
    float impactForce = 3.0f;
};

class Tiger : public sw::Component {
public:
    void Die();
    void ChangeAnimation(const std::string& animationName);

    void Start() override;

private:
    sw::Ref<sw::Animation> animationComponent;
};

// Adds an explosion impulse of `force` from `source` (radius `radius`, upward
// modifier 0.1) to every target zone with a body within `radius` of `source`.
void BlastTargetZones(const sw::Vector3& source, float radius, float force);

}  // namespace game
