/*
 * Spawns a display copy of a weapon and tweens it between authored scene points. SelectWeapon
 * makes the copy and keeps it in _currentObject, which the later moves and the teardown all work
 * on. A move does nothing when the copy or its target point is not set, so calls that come too
 * early are harmless.
 */
#include "game/flight/fake_weapon_controller.h"

#include "engine/physics/physics.h"
#include "engine/tween/shortcuts.h"
#include "game/flight/flying_object.h"

namespace game {

void FakeWeaponController::Reflect(sw::Reflector& r) {
    r("_offScreenPoint", _offScreenPoint);
    r("_holdingPoint", _holdingPoint);
    r("_windUpPoint", _windUpPoint);
    r("_currentObject", _currentObject);
}

void FakeWeaponController::SelectWeapon(const sw::GameObject* weaponTemplate) {
    sw::Transform* off = _offScreenPoint.Get();
    if (!weaponTemplate || !off) return;
    sw::GameObject* copy = world().Instantiate(weaponTemplate, off->position(), off->rotation(), transform());
    if (!copy) return;
    _currentObject = copy;
    // Only the model remains: no flight, no physics body.
    if (FlyingObject* fo = copy->GetComponent<FlyingObject>()) sw::DestroyImmediate(fo);
    if (sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>()) sw::DestroyImmediate(rb);
}

void FakeWeaponController::ProduceWeapon() {
    sw::GameObject* current = _currentObject.Get();
    sw::Transform* holding = _holdingPoint.Get();
    if (!current || !holding) return;
    sw::DOMove(current->transform(), holding->position(), 0.8f).SetEase(sw::Ease::OutBack);
    // The rotation comes from the controller itself; the holding point supplies only the position.
    sw::DORotateQuaternion(current->transform(), transform()->rotation(), 0.8f);
}

void FakeWeaponController::WindUpWeapon() {
    sw::GameObject* current = _currentObject.Get();
    sw::Transform* windUp = _windUpPoint.Get();
    if (!current || !windUp) return;
    sw::DOMove(current->transform(), windUp->position(), 0.5f);
    sw::DORotateQuaternion(current->transform(), windUp->rotation(), 0.5f);
}

void FakeWeaponController::KillTweens() {
    sw::DOKill(transform());
    if (sw::GameObject* current = _currentObject.Get()) sw::DOKill(current->transform());
}

void FakeWeaponController::CleanUp() {
    // The tweens go first, so none is still writing to the copy's transform when it is destroyed
    // just below.
    KillTweens();
    if (sw::GameObject* current = _currentObject.Get()) sw::Destroy(current);
    _currentObject = nullptr;
}

}  // namespace game
