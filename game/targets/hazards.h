// Level scenery that acts on the thrown weapon:
//   ExplosiveBarrel     a trigger: the flying weapon passing into it sets it off; the
//                       blast kills the target characters it reaches and throws
//                       physics objects about, leaving debris
//   ForceField          a trigger that pulls thrown objects of one type towards its
//                       centre and pushes them on while they move forward; only the
//                       field that became current last acts
//   OutOfBoundsHandler  on the level's play-area volume: a flying weapon leaving it
//                       ends the throw
// A flying weapon is recognised by a collider part on the weapon layer that
// carries a ThrownObject, with the FlyingObject two levels above it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/flight/thrown_object.h"

namespace sw {
class Collider;
}

namespace game {

class FlyingObject;

// Development aids on the keyboard (Space sets every barrel off, M punches a
// turntable, S shoots a spork); off where no keyboard exists.
struct KeyboardAids {
#if defined(__ANDROID__) || defined(SW_TARGET_IOS)
    static inline bool enabled = false;
#else
    static inline bool enabled = true;
#endif
};

class ExplosiveBarrel : public sw::Component {
public:
    void Explode();
    bool HasExploded() const { return _exploded; }
    FlyingObject* WeaponReference() const;

    void OnTriggerEnter(sw::Collider* other) override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    float _explosiveForce = 50.0f;
    float _explosiveRadius = 4.0f;
    sw::Ref<sw::GameObject> _debris;
    sw::Ref<FlyingObject> _weaponReference;
    std::string _explosionSFX;  // clip name in the sound library
    bool _exploded = false;
};

class ForceField : public sw::Component {
public:
    static ForceField* CurrentForceField() { return _currentForceField.Get(); }
    ThrownObjectType TargetType() const { return _targetType; }
    void SetTargetType(ThrownObjectType t) { _targetType = t; }
    bool IsOneAtATime() const { return _isOneAtATime; }

    void Start() override;
    void OnTriggerEnter(sw::Collider* other) override;
    void OnTriggerStay(sw::Collider* other) override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    static inline sw::Ref<ForceField> _currentForceField;
    float _force = 0.0f;
    bool _isOneAtATime = true;
    float _forwardForce = 0.0f;
    ThrownObjectType _targetType = ThrownObjectType::Any;
};

class OutOfBoundsHandler : public sw::Component {
public:
    void Awake() override;
    void OnTriggerExit(sw::Collider* other) override;
};

}  // namespace game
