// A collider part of something thrown. On the weapon each part sits two levels
// below the weapon's root, on the weapon layer, and forwards its collisions and
// target-zone hits to the weapon's FlyingObject; on props it only carries the
// kind of the thing (for force fields). A part without a weapon reference
// ignores both.
#pragma once

#include "engine/core/core.h"
#include "engine/core/reflect.h"

namespace game {

class FlyingObject;
class TargetZoneBase;

enum class ThrownObjectType { Any = 0, Axe = 1, Sword = 2, Spear = 3, Hammer = 4 };

// The weapon layer: every collider part of a flying weapon lies on it.
inline constexpr int kWeaponLayer = 10;
// The layer of a dead owner's shield.
inline constexpr int kDeadShieldLayer = 11;

class ThrownObject : public sw::Component {
public:
    ThrownObjectType GetThrownObjectType() const { return _thrownObjectType; }
    void SetThrownObjectType(ThrownObjectType t) { _thrownObjectType = t; }
    FlyingObject* FlyingObjectRef() const;
    void SetFlyingObjectRef(FlyingObject* f);

    void HitTargetZone(TargetZoneBase* zone);
    void OnCollisionEnter(const sw::Collision& collision) override;

    // The flying weapon a collider part belongs to: the part carries a
    // ThrownObject and its object's grandparent carries the FlyingObject.
    static FlyingObject* WeaponOfPart(const sw::GameObject* part);

    void Reflect(sw::Reflector& r) override;

private:
    ThrownObjectType _thrownObjectType = ThrownObjectType::Any;
    sw::Ref<FlyingObject> _flyingObjectRef;
};

}  // namespace game

SW_REFLECT_ENUM(game::ThrownObjectType, {"Any", (int)game::ThrownObjectType::Any},
                {"Axe", (int)game::ThrownObjectType::Axe}, {"Sword", (int)game::ThrownObjectType::Sword},
                {"Spear", (int)game::ThrownObjectType::Spear},
                {"Hammer", (int)game::ThrownObjectType::Hammer});
