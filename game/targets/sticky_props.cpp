#include "game/targets/sticky_props.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/tween/shortcuts.h"
#include "game/flight/thrown_object.h"
#include "game/targets/ragdoll_controller.h"

namespace game {

namespace {

// Seven significant digits without trailing zeros: 0.1f gives "0.1".
std::string FloatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

std::string VectorText(const sw::Vector3& v) {
    char buf[96];
    // snprintf cuts the text at 95 characters, so extremely large components shorten the log line
    // instead of overrunning the buffer.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- CanStickToObject

void CanStickToObject::Reflect(sw::Reflector& r) {
    r("_rigidbody", _rigidbody);
    r("_stickyPoint", _stickyPoint);
}

void CanStickToObject::OnCollisionEnter(const sw::Collision& collision) {
    TryStick(collision);
}

// The collision only opens the attempt, and only if the object hit or one of its ancestors is a
// hittable character. What the prop hangs from is the collider the ray finds, which need not be
// the one it collided with.
void CanStickToObject::TryStick(const sw::Collision& collision) {
    if (!FindInSelfOrAncestors<IHittableCharacter>(collision.gameObject)) return;
    sw::Transform* point = _stickyPoint.Get();
    if (!point) return;
    if (!sw::Physics::Raycast(point->position(), point->forward(), _hitInfo, 2.0f, 1 << kWeaponLayer)) return;
    sw::Collider* hitCollider = _hitInfo.collider.Get();
    sw::Transform* prop = transform();
    // The prop's forward axis ends up pointing out of the surface, along the normal.
    // StickyObjectFaked uses the negated normal and so faces into it.
    sw::DORotateQuaternion(prop, sw::Quaternion::LookRotation(_hitInfo.normal), 0.6f)
        .SetEase(sw::Ease::OutElastic);
    point->set_position(_hitInfo.point);
    // Read after the point has moved: the point's first child moves with it and marks where the
    // prop's own origin goes. Without a child the prop keeps its position.
    if (point->childCount() > 0) prop->set_position(point->GetChild(0)->position());
    if (hitCollider) prop->SetParent(hitCollider->transform(), true);
    if (sw::Rigidbody* rb = _rigidbody.Get()) rb->set_isKinematic(true);
}

// ---------------------------------------------------------------- StickyObjectFaked

void StickyObjectFaked::Reflect(sw::Reflector& r) {
    r("parentCollider", parentCollider);
    r("parentBody", parentBody);
}

// A negative index means that no layer has this name; then no object is accepted.
bool StickyObjectFaked::IsCorrectLayer(int layer) {
    const int hittable = sw::LayerMask::NameToLayer("Hittable");
    return hittable >= 0 && layer == hittable;
}

RagdollController* StickyObjectFaked::RigidbodyController() const {
    return rigidbodyController.Get();
}

void StickyObjectFaked::PositionObject(sw::GameObject* hitObject, sw::Collider* c) {
    if (!hitObject || !IsCorrectLayer(hitObject->layer()) || hasAlreadyCollided) return;
    // Set as soon as a hit is accepted, so the one hit is used up even if the ray below finds no
    // surface. The character is knocked down and told of the hit in that case too.
    hasAlreadyCollided = true;

    sw::Transform* root = transform();
    // Climbs at most two parents and stops early at the top of the hierarchy. The ray starts at
    // the object reached, but points along this component's own forward axis.
    for (int up = 0; up < 2 && root->parent(); ++up) root = root->parent();
    const sw::Vector3 origin = root->position();
    const sw::Vector3 direction = transform()->forward();

    sw::GameObject* hitCharacter = c ? c->gameObject() : hitObject;
    rigidbodyController = hitCharacter->GetComponentInParent<RagdollController>();
    if (RagdollController* ragdoll = rigidbodyController.Get()) ragdoll->SetToRagdollTemporary();

    // Only a surface on the "Hittable" layer takes the prop.
    const int hittable = sw::LayerMask::NameToLayer("Hittable");
    sw::RaycastHit hit;
    if (hittable >= 0 && sw::Physics::Raycast(origin, direction, hit, kStickReach, 1 << hittable)) {
        sw::Collider* surface = hit.collider.Get();
        if (surface && IsCorrectLayer(surface->gameObject()->layer())) {
            sw::DORotateQuaternion(root, sw::Quaternion::LookRotation(-hit.normal), 0.6f)
                .SetEase(sw::Ease::OutElastic);
            root->set_position(hit.point);
            root->SetParent(surface->transform(), true);
            // The stuck prop stops colliding and simulating, so it does not push against the
            // character it now hangs from.
            if (sw::Collider* own = parentCollider.Get()) own->set_enabled(false);
            if (sw::Rigidbody* body = parentBody.Get()) body->set_isKinematic(true);
        }
    }

    ICustomerCharacter* customer = FindInSelfOrAncestors<ICustomerCharacter>(hitCharacter);
    // The interface is not itself a component, so a cast is needed to keep it in a component
    // reference; with no customer found it yields null.
    customerCharacter = dynamic_cast<sw::Component*>(customer);
    if (customer) customer->OnHit(root->gameObject());
}

// ---------------------------------------------------------------- StickyObjectWithHinge

void StickyObjectWithHinge::Reflect(sw::Reflector& r) {
    r("parent", parent);
}

void StickyObjectWithHinge::OnCollisionEnter(const sw::Collision& collision) {
    sw::GameObject* other = collision.gameObject;
    if (hasCollided || !other || !other->CompareTag("Character")) return;
    const sw::Vector3 contact =
        collision.contactCount() > 0 ? collision.GetContact(0).point : other->transform()->position();
    // Angle between the prop's forward axis and the line to the contact. A contact 1 unit ahead
    // and 0.36 to the side is at about 20 degrees and can stick; one straight ahead is at 0 and
    // cannot. The sign of the z impulse does not matter, only a size above 0.4.
    const float angle = sw::Vec3::Angle(contact - transform()->position(), transform()->forward());
    const float iz = collision.impulse.z;
    if (angle > 10.0f && angle < 35.0f && std::fabs(iz) > 0.4f && !isStuck) StickToCharacter(other);
    sw::Log::Debug("Angle: " + FloatText(angle));
    sw::Log::Debug("impulse: " + VectorText(collision.impulse));
    // The first collision with a character decides: if its angle or impulse fails, later
    // collisions are ignored and only the trigger can still attach the prop.
    hasCollided = true;
}

void StickyObjectWithHinge::OnTriggerEnter(sw::Collider* other) {
    if (isStuck || !other || !other->gameObject()->CompareTag("Character")) return;
    StickToCharacter(other->gameObject());
}

// The joint goes on the `parent` object, not on this one. The spring's target of 0 lies inside the
// limits of -12 to 30, so spring and limits do not work against each other.
void StickyObjectWithHinge::StickToCharacter(sw::GameObject* character) {
    sw::GameObject* holder = parent.Get();
    if (!holder || !character) return;
    sw::HingeJoint* hinge = holder->AddComponent<sw::HingeJoint>();
    hinge->set_useLimits(true);
    sw::JointLimits limits;
    limits.min = -12.0f;
    limits.max = 30.0f;
    hinge->set_limits(limits);
    hinge->set_anchor(sw::Vector3(0.0f, 0.0f, 0.5f));
    hinge->set_useSpring(true);
    sw::JointSpring spring;
    spring.spring = 10.0f;
    spring.damper = 0.0f;
    spring.targetPosition = 0.0f;
    hinge->set_spring(spring);
    hinge->set_connectedBody(character->GetComponent<sw::Rigidbody>());
    joint = hinge;
    // Set only once the joint exists; a call that returned early for lack of a holder leaves the
    // prop free to stick later.
    isStuck = true;
    sw::Log::Debug("Object stuck to character");
}

// ---------------------------------------------------------------- ObjectDisabler

void ObjectDisabler::Reflect(sw::Reflector& r) {
    r("_destroyTime", _destroyTime);
}

void ObjectDisabler::Arm() {
    if (!_isVisible) _time = sw::Time.time;
    set_enabled(true);
}

void ObjectDisabler::OnBecameInvisible() {
    _isVisible = false;
    _time = sw::Time.time;
}

void ObjectDisabler::OnBecameVisible() {
    _isVisible = true;
}

void ObjectDisabler::Update() {
    // The flag starts as true, so an object that has never been reported invisible is not
    // destroyed.
    if (_isVisible) return;
    // Hidden at 10 s with the default 3 s, the object goes on the first update after 13 s. If it
    // is seen at 12 s and hidden again at 15 s, the limit becomes 18 s.
    if (sw::Time.time > _time + static_cast<double>(_destroyTime)) sw::Destroy(gameObject());
}

}  // namespace game
