/*
 * Passes a collider part's hits on to its weapon through a weak reference that is read anew on
 * each call, so hits after the weapon is gone do nothing.
 */
#include "game/flight/thrown_object.h"

#include "game/flight/flying_object.h"

namespace game {

FlyingObject* ThrownObject::FlyingObjectRef() const {
    return _flyingObjectRef.Get();
}
void ThrownObject::SetFlyingObjectRef(FlyingObject* f) {
    _flyingObjectRef = f;
}

void ThrownObject::HitTargetZone(TargetZoneBase* zone) {
    if (FlyingObject* fo = _flyingObjectRef.Get()) fo->HitTargetZone(zone);
}

void ThrownObject::OnCollisionEnter(const sw::Collision& collision) {
    if (FlyingObject* fo = _flyingObjectRef.Get()) fo->CollisionEntered(collision);
}

FlyingObject* ThrownObject::WeaponOfPart(const sw::GameObject* part) {
    if (!part || !part->GetComponent<ThrownObject>()) return nullptr;
    // Looks exactly two levels up and no further: in root/group/part the part finds the root,
    // while a part with fewer than two ancestors gives null.
    const sw::Transform* parent = part->transform()->parent();
    const sw::Transform* grandparent = parent ? parent->parent() : nullptr;
    return grandparent ? grandparent->gameObject()->GetComponent<FlyingObject>() : nullptr;
}

void ThrownObject::Reflect(sw::Reflector& r) {
    r("_thrownObjectType", _thrownObjectType);
    r("_flyingObjectRef", _flyingObjectRef);
}

}  // namespace game
