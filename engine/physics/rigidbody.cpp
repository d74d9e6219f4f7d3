// The Rigidbody component: authored settings, velocities, forces and moves.
// Everything is gathered on the component and applied at the next step, so a
// body created this frame can be pushed before it was ever simulated.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_scene.h"

namespace sw {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Guards each read of live body state: a null wrapper, a wrapper without a body, or a body outside
// the world makes the getters fall back to values kept on the component or its transform.
bool Simulated(const physics_detail::BodyImpl* b) { return b && b->rb && b->inWorld; }
}  // namespace

Rigidbody::~Rigidbody() {
    if (impl_) impl_->scene->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    if (auto* sys = world().GetSystem<PhysicsSystem>()) sys->scene().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (impl_) impl_->scene->RemoveBody(this);
}

void Rigidbody::Reflect(Reflector& r) {
    settingsChanged_ = true;  // the fields may be written through r
    r("mass", mass_);
    r("drag", drag_);
    r("angularDrag", angularDrag_);
    r("useGravity", useGravity_);
    r("isKinematic", isKinematic_);
    r("collisionDetectionMode", collisionDetectionMode_);
    r("constraints", constraints_);
    r("sleepThreshold", sleepThreshold_);
}

void Rigidbody::set_mass(float m) {
    // The negated test also catches NaN, for which m > 0 is false; m <= 0 would let it through.
    if (!(m > 0.0f)) {
        Log::Warning("Rigidbody on '" + name() + "': mass must be positive; using 1e-7");
        m = 1e-7f;
    }
    mass_ = m;
    settingsChanged_ = true;
}

void Rigidbody::set_isKinematic(bool v) {
    isKinematic_ = v;
    settingsChanged_ = true;
}

// Only the FreezeRotation bits are set or cleared, so other constraints survive both calls.
void Rigidbody::set_freezeRotation(bool v) {
    settingsChanged_ = true;
    if (v)
        constraints_ |= RigidbodyConstraints::FreezeRotation;
    else
        constraints_ &= ~RigidbodyConstraints::FreezeRotation;
}

Vector3 Rigidbody::velocity() const {
    // A value written through set_velocity is returned until velocitySet_ is cleared, because the
    // setter does not touch the live body. Both kinematic flags are tested since isKinematic_ can
    // change before impl_ follows.
    if (!velocitySet_ && !isKinematic_ && Simulated(impl_) && !impl_->kinematic)
        return FromBt(impl_->rb->getLinearVelocity());
    return velocity_;
}

void Rigidbody::set_velocity(const Vector3& v) {
    velocity_ = v;
    velocitySet_ = true;
}

Vector3 Rigidbody::angularVelocity() const {
    if (!angularVelocitySet_ && !isKinematic_ && Simulated(impl_) && !impl_->kinematic)
        return FromBt(impl_->rb->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::set_angularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    angularVelocitySet_ = true;
}

Vector3 Rigidbody::position() const {
    // A requested move is reported at once, ahead of the simulated pose; the transform serves only
    // when there is neither.
    if (Simulated(impl_) && !hasMovePosition_) return FromBt(impl_->scene->ObjectWorld(impl_).getOrigin());
    return hasMovePosition_ ? movePosition_ : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    if (Simulated(impl_) && !hasMoveRotation_) return FromBt(impl_->scene->ObjectWorld(impl_).getRotation());
    return hasMoveRotation_ ? moveRotation_ : transform()->rotation();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (Simulated(impl_)) return FromBt(impl_->rb->getCenterOfMassPosition());
    // With no simulated body the object's origin stands in, which makes centerOfMass() the local
    // origin.
    return transform()->position();
}

Vector3 Rigidbody::centerOfMass() const { return transform()->InverseTransformPoint(worldCenterOfMass()); }

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Linear velocity plus spin cross arm: at rest with spin (0,0,2), a point (1,0,0) from the
    // centre moves at (0,2,0).
    return velocity() + Vec3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    // Pushes on a kinematic body are dropped, not saved for when it becomes dynamic. For other
    // bodies each mode has its own sum, so repeated calls add up and the mode stays known.
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: acceleration_ += f; break;
        case ForceMode::Impulse: impulse_ += f; break;
        case ForceMode::VelocityChange: velocityChange_ += f; break;
    }
    hasForces_ = true;
}

// rotation() includes a pending MoveRotation, so the local force is turned by the requested
// orientation.
void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Acceleration: angularAcceleration_ += t; break;
        case ForceMode::Impulse: torqueImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
    }
    hasForces_ = true;
}

void Rigidbody::AddRelativeTorque(const Vector3& t, ForceMode mode) { AddTorque(rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    if (isKinematic_) return;
    AddForce(f, mode);
    // The arm runs from the centre of mass: arm (1,0,0) and force (0,3,0) give torque (0,0,3),
    // while a force aimed through the centre gives none.
    AddTorque(Vec3::Cross(p - worldCenterOfMass(), f), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (isKinematic_ || !isActiveAndEnabled()) return;
    if (impl_ && Physics::autoSyncTransforms) impl_->scene->Sync(false, 0.0f);
    // The application point: the collider surface nearest the blast, else the centre of mass.
    Vector3 point = worldCenterOfMass();
    if (impl_) {
        bool found = false, insideAny = false;
        float best = Mathf::Infinity;
        Vector3 bestPoint{0.0f};
        // Squared distances are enough to rank the candidates. A blast inside any solid ends the
        // search and keeps the centre of mass as the application point.
        for (const physics_detail::ColliderImpl* c : impl_->solids) {
            if (!c->shape) continue;
            bool inside = false;
            Vector3 q = impl_->scene->ClosestPoint(c, explosionPosition, &inside);
            if (inside) {
                insideAny = true;
                break;
            }
            float d = Vec3::SqrMagnitude(q - explosionPosition);
            if (d < best) {
                best = d;
                bestPoint = q;
                found = true;
            }
        }
        if (found && !insideAny) point = bestPoint;
    }
    const float distance = Vec3::Distance(point, explosionPosition);
    if (explosionRadius > 0.0f && distance > explosionRadius) return;
    // Falloff is linear: force 100, radius 10 and distance 4 give 60, and the edge gives 0. A
    // radius of zero or less means full force at any distance.
    const float magnitude =
        explosionRadius > 0.0f ? explosionForce * (1.0f - distance / explosionRadius) : explosionForce;
    // The lowered origin bends only the direction; distance and falloff used the true position.
    // Blast (0,0,0), point (3,0,0) and modifier 4 give direction (0.6, 0.8, 0).
    const Vector3 origin = explosionPosition - Vec3::up * upwardsModifier;
    const Vector3 dir = Vec3::Normalized(point - origin);
    if (dir == Vec3::zero || magnitude == 0.0f) return;
    AddForceAtPosition(dir * magnitude, point, mode);
}

void Rigidbody::MovePosition(const Vector3& p) {
    movePosition_ = p;
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    moveRotation_ = q.normalized();
    hasMoveRotation_ = true;
}

void Rigidbody::Sleep() {
    // The zeros are stored as pending writes, so velocity() reads zero immediately. A later
    // WakeUp() replaces the sleep request but does not bring the old velocities back.
    velocity_ = Vec3::zero;
    angularVelocity_ = Vec3::zero;
    velocitySet_ = angularVelocitySet_ = true;
    sleepRequest_ = 1;
}

void Rigidbody::WakeUp() { sleepRequest_ = 2; }

bool Rigidbody::IsSleeping() const {
    // A pending request (1 sleep, 2 wake) answers before the body's own state does; kinematic and
    // unsimulated bodies otherwise count as awake.
    if (sleepRequest_ == 1) return true;
    if (sleepRequest_ == 2 || !Simulated(impl_) || impl_->kinematic) return false;
    return impl_->rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace sw
