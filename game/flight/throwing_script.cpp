/*
 * Lets the player hold a physics prop under the pointer and flick it away. AttachHeldObject
 * instantiates the selected template and ties it to the holder's spring joint; Update then moves
 * the holder to the touched world point, and the spring pulls the prop along. Release, called from
 * Update once the pointer is up, cuts the spring and turns the last pointer movement into a force.
 */
#include "game/flight/throwing_script.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/shortcuts.h"

namespace game {

void ThrowingScript::Reflect(sw::Reflector& r) {
    r("_holdingPoint", _holdingPoint);
    r("_throwables", _throwables);
    r("currentThrowableTemplate", currentThrowableTemplate);
    r("_thrownObjectContainer", _thrownObjectContainer);
    r("_dragValue", _dragValue);
    r("_forceBoost", _forceBoost);
    r("_forceBoostX", _forceBoostX);
}

void ThrowingScript::Configure(const Authoring& a) {
    _holdingPoint = a.holdingPoint;
    // Emptied first, so configuring again replaces the list instead of extending it.
    _throwables.clear();
    for (const sw::GameObject* t : a.throwables) _throwables.emplace_back(t);
    _thrownObjectContainer = a.container;
    _dragValue = a.dragValue;
    _forceBoost = a.forceBoost;
    _forceBoostX = a.forceBoostX;
}

void ThrowingScript::Start() {
    _mainCam = sw::Camera::main();
    sw::Time.targetFrameRate = 60;
}

void ThrowingScript::OnDestroy() {
    sw::DOKill(transform());
}

sw::Ray ThrowingScript::PointerRay() const {
    const sw::Vector2 screen = sw::Input::pointer().screenPosition;
    if (sw::Camera* cam = _mainCam.Get()) return cam->ScreenPointToRay(sw::Vector3(screen, 0.0f));
    return {};
}

void ThrowingScript::Update() {
    if (_mainCam) {
        sw::RaycastHit hit;
        // The hit record's point stays at the origin when nothing is hit.
        sw::Physics::Raycast(PointerRay(), hit, 10.0f, 1 << kTouchLayer);
        _inWorldTouchPosition = hit.point;
    }
    if (_holdingObject)
        if (sw::GameObject* holder = _holdingPoint.Get())
            holder->transform()->set_position(_inWorldTouchPosition);
    // Must run before _lastPosition is overwritten below: Release measures the flick as the
    // pointer's movement since the previous frame, which would otherwise be zero.
    if (!sw::Input::pointer().isDown) Release();
    _lastPosition = sw::Vector3(sw::Input::pointer().screenPosition, 0.0f);
}

void ThrowingScript::AttachHeldObject() {
    sw::GameObject* holder = _holdingPoint.Get();
    const sw::GameObject* prop = currentThrowableTemplate.Get();
    if (!holder || !prop) return;
    sw::RaycastHit hit;
    sw::Physics::Raycast(PointerRay(), hit);
    holder->transform()->set_position(hit.point);
    sw::GameObject* container = _thrownObjectContainer.Get();
    sw::GameObject* copy = world().Instantiate(prop, hit.point, prop->transform()->localRotation(),
                                               container ? container->transform() : nullptr);
    if (!copy) return;
    _currentHeldObject = copy;
    sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>();
    _objectRigidBody = rb;
    if (auto* spring = holder->GetComponent<sw::SpringJoint>()) spring->set_connectedBody(rb);
    if (rb) {
        // A zero threshold keeps the body from falling asleep while held still, and the high drag
        // damps its swing on the spring. Release replaces all three values.
        rb->set_sleepThreshold(0.0f);
        rb->set_drag(10.0f);
        rb->set_angularDrag(1.0f);
    }
    // Set only after the copy exists, so a failed attach leaves nothing for Release to let go.
    _holdingObject = true;
}

void ThrowingScript::Release() {
    if (!_holdingObject) return;
    // Cleared first, so the call Update makes on every frame with the pointer up throws only once.
    _holdingObject = false;
    if (sw::GameObject* holder = _holdingPoint.Get())
        if (auto* spring = holder->GetComponent<sw::SpringJoint>()) spring->set_connectedBody(nullptr);
    sw::Rigidbody* rb = _objectRigidBody.Get();
    if (!rb) return;
    rb->set_drag(_dragValue);
    rb->set_angularDrag(0.05f);
    rb->set_sleepThreshold(0.005f);
    const sw::Vector3 delta = sw::Vector3(sw::Input::pointer().screenPosition, 0.0f) - _lastPosition;
    // Sideways and upward force follow the flick; forward force comes from its upward part,
    // limited to 30 pixels. A delta of (10, 40) gives x = 10 * _forceBoostX, y = 20 and z = 15 *
    // _forceBoost. A downward flick gets no forward force.
    rb->AddForce(sw::Vector3(delta.x * _forceBoostX, delta.y * 0.5f,
                             _forceBoost * 0.5f * sw::Mathf::Clamp(delta.y, 0.0f, 30.0f)));
}

void ThrowingScript::SetCurrentObjectType(ThrownObjectType type) {
    const int k = static_cast<int>(type);
    // Types count from 1, so type 2 picks _throwables[1]. A value outside the list leaves the
    // current template unchanged.
    if (k < 1 || k > static_cast<int>(_throwables.size())) return;
    currentThrowableTemplate = _throwables[static_cast<size_t>(k - 1)];
}

void ThrowingScript::ClearThrownObjects() {
    sw::GameObject* container = _thrownObjectContainer.Get();
    if (!container) return;
    // Reaches only props made while a container was set; the others have no parent here.
    for (sw::Transform* child : container->transform()->children()) sw::Destroy(child->gameObject());
}

}  // namespace game
