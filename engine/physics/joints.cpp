// Joint components and their Bullet constraints. Hinges and the ragdoll joint
// are Bullet constraints; the hinge spring and the spring joint are driven by
// our own implicit springs (stable for any stiffness at any step).
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_scene.h"

namespace sw {

using physics_detail::FromBt;
using physics_detail::ToBt;

// ---------------------------------------------------------------- components

Joint::~Joint() {
    // impl_ is non-null exactly while a scene holds this joint. RemoveJoint clears it, so after a
    // normal OnDisable this does nothing.
    if (impl_) impl_->scene->RemoveJoint(this);
}

void Joint::Awake() {
    // SyncJoints finds the joint's own body with the same GetComponent call, and without one the
    // joint would wait forever in its not-ready branch.
    if (!gameObject()->GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
}

void Joint::OnEnable() {
    // If the world has no PhysicsSystem at this moment, nothing is registered and impl_ stays
    // null, which the other methods here treat as "not simulated".
    if (auto* sys = world().GetSystem<PhysicsSystem>()) sys->scene().AddJoint(this);
}

void Joint::OnDisable() {
    if (impl_) impl_->scene->RemoveJoint(this);
}

void Joint::Changed() {
    // The flag takes SyncJoints off its fast path, so the fields are compared again. An
    // unregistered joint needs no flag, since AddJoint captures everything from scratch.
    if (impl_) impl_->dirty = true;
}

void Joint::Reflect(Reflector& r) {
    // The reflector receives the fields themselves and may write them without a setter. Marking
    // before the writes is enough, because the flag is read only at the next SyncJoints.
    Changed();
    r("connectedBody", connectedBody_);
    r("anchor", anchor_);
    r("connectedAnchor", connectedAnchor_);
    r("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor_);
    r("axis", axis_);
    r("enableCollision", enableCollision_);
}

void HingeJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("useLimits", useLimits_);
    r("limits", limits_);
    r("useSpring", useSpring_);
    r("spring", spring_);
    r("useMotor", useMotor_);
    r("motor", motor_);
}

void SpringJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("spring", spring_);
    r("damper", damper_);
    r("minDistance", minDistance_);
    r("maxDistance", maxDistance_);
    r("tolerance", tolerance_);
}

void CharacterJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("swingAxis", swingAxis_);
    r("lowTwistLimit", lowTwistLimit_);
    r("highTwistLimit", highTwistLimit_);
    r("swing1Limit", swing1Limit_);
    r("swing2Limit", swing2Limit_);
}

namespace {
// Null while the joint is disabled or its constraint is not built yet. The cast is unchecked, so
// pass only the impl of a hinge.
btHingeConstraint* HingeOf(const physics_detail::JointImpl* j) {
    return j && j->constraint ? static_cast<btHingeConstraint*>(j->constraint.get()) : nullptr;
}
btVector3 HingeAxisWorld(btHingeConstraint* h) {
    // Column 2 is the frame's z, the hinge axis. The A frame is relative to body A, so A's
    // rotation takes it to world space.
    return h->getRigidBodyA().getWorldTransform().getBasis() * h->getAFrame().getBasis().getColumn(2);
}
}  // namespace

float HingeJoint::angle() const {
    btHingeConstraint* h = HingeOf(impl_);
    return h ? h->getHingeAngle() * Mathf::Rad2Deg : 0.0f;
}

float HingeJoint::velocity() const {
    btHingeConstraint* h = HingeOf(impl_);
    if (!h) return 0.0f;
    const btVector3 axis = HingeAxisWorld(h);
    // A minus B, the same sign as getHingeAngle with this constraint setup. For a joint to the
    // world, B is Bullet's fixed body, which does not turn.
    const btScalar w = (h->getRigidBodyA().getAngularVelocity() - h->getRigidBodyB().getAngularVelocity()).dot(axis);
    return w * Mathf::Rad2Deg;
}

// ---------------------------------------------------------------- scene side

namespace physics_detail {

namespace {

// Whatever is neither hinge nor spring counts as Character, and the scene then casts to
// CharacterJoint unchecked. A new joint class needs its own test here.
JointType TypeOf(const Joint* j) {
    if (dynamic_cast<const HingeJoint*>(j)) return JointType::Hinge;
    if (dynamic_cast<const SpringJoint*>(j)) return JointType::Spring;
    return JointType::Character;
}

Vector3 SwingAxisOf(const Joint* j) {
    auto* cj = dynamic_cast<const CharacterJoint*>(j);
    return cj ? cj->swingAxis() : Vec3::zero;
}

// The joint frame in the joint object's local frame. Hinges turn about the
// frame's z (Bullet's hinge axis); the ragdoll joint twists about x and swings
// about z (swing 1, the swing axis) and y (swing 2).
Quaternion FrameOf(const Joint* j, JointType type) {
    Vector3 axis = Vec3::Normalized(j->axis());
    // A zero axis has no direction, so it falls back to x and the frame stays a valid rotation.
    if (axis == Vec3::zero) axis = Vec3::right;
    if (type == JointType::Hinge) return Quaternion::FromToRotation(Vec3::forward, axis);
    if (type == JointType::Spring) return Quaternion::identity();
    Vector3 swing = SwingAxisOf(j);
    // Removes the part of the swing axis that lies along the twist axis, leaving the two
    // perpendicular. With axis (1,0,0), a swing of (1,1,0) becomes (0,1,0).
    swing = swing - axis * Vec3::Dot(swing, axis);
    // The swing axis was zero or parallel to the twist axis, so some perpendicular is chosen
    // instead. Up serves unless the axis is nearly vertical, where that cross product would shrink
    // towards zero.
    if (Vec3::SqrMagnitude(swing) < 1e-8f) {
        swing = Vec3::Cross(axis, std::fabs(axis.y) < 0.9f ? Vec3::up : Vec3::right);
    }
    const Vector3 z = Vec3::Normalized(swing);
    // The order z cross x gives a right-handed basis. Swapping the operands would make the matrix
    // a mirror, which no quaternion can represent.
    const Vector3 y = Vec3::Cross(z, axis);
    return Quaternion::FromMatrix(glm::mat3(axis, y, z));
}

}  // namespace

// The scene owns the JointImpl through a raw pointer until RemoveJoint deletes it. Capturing here
// makes the pose at enable time the rest pose; it needs only transforms, so the bodies may be
// simulated later.
void Scene::AddJoint(Joint* j) {
    if (j->impl_) return;
    auto* impl = new JointImpl;
    impl->component = j;
    impl->scene = this;
    impl->type = TypeOf(j);
    impl->id = j->InstanceId();
    j->impl_ = impl;
    joints.push_back(impl);
    Capture(impl);
}

void Scene::RemoveJoint(Joint* j) {
    JointImpl* impl = j->impl_;
    if (!impl) return;
    // Must come before the delete: the Bullet world holds a plain pointer to the constraint that
    // impl owns.
    DropConstraint(impl);
    joints.erase(std::remove(joints.begin(), joints.end(), impl), joints.end());
    j->impl_ = nullptr;
    delete impl;
}

void Scene::Capture(JointImpl* j) {
    // The old constraint was built from frames that are about to change. SyncJoints builds the new
    // one in the same pass, once both bodies are ready.
    DropConstraint(j);
    Joint* c = j->component;
    const JointType type = j->type;
    Transform* ta = c->transform();
    Rigidbody* cb = c->connectedBody_.Get();
    const Quaternion frame = FrameOf(c, type);
    const Vector3 anchorWorld = ta->TransformPoint(c->anchor_);
    const Quaternion frameWorld = ta->rotation() * frame;
    if (cb) {
        Transform* tb = cb->transform();
        // Written back to the component, so connectedAnchor() returns the computed value. Both
        // anchors then coincide in the captured pose; with the option off, the authored anchor is
        // kept as it is.
        if (c->autoConfigureConnectedAnchor_) c->connectedAnchor_ = tb->InverseTransformPoint(anchorWorld);
        // The joint frame as seen from B. Both frames have the same world rotation at this moment,
        // which is what makes the current pose angle zero.
        j->frameInB = (Quaternion::Inverse(tb->rotation()) * frameWorld).normalized();
    } else {
        if (c->autoConfigureConnectedAnchor_) c->connectedAnchor_ = anchorWorld;
        j->frameInB = frameWorld.normalized();
    }
    j->frameInA = frame;
    j->captured = true;
    j->capturedBody = cb;
    // After a connected body is gone, the stored reference and the component's can both read null
    // and compare equal. This flag still lets SyncJoints notice the loss.
    j->capturedWithBody = cb != nullptr;
    j->capAnchor = c->anchor_;
    j->capConnectedAnchor = c->connectedAnchor_;
    j->capAxis = c->axis_;
    j->capSwingAxis = SwingAxisOf(c);
    j->capAuto = c->autoConfigureConnectedAnchor_;
    j->capCollision = c->enableCollision_;
    // The twist limits are remembered with the capture because their middle is built into frame B.
    // The swing limits are not, so ApplyJointParams can update those in place.
    if (type == JointType::Character) {
        auto* cj = static_cast<CharacterJoint*>(c);
        j->pLow = cj->lowTwistLimit_;
        j->pHigh = cj->highTwistLimit_;
    }
}

void Scene::DropConstraint(JointImpl* j) {
    if (j->constraint) {
        // Unregister first, then destroy, or the world would keep a dangling pointer.
        world->removeConstraint(j->constraint.get());
        j->constraint.reset();
        if (!tearingDown) {
            // Let the two bodies find each other again, and fall if they were held.
            if (j->disabledCollisions) Readd(j->a);
            for (BodyImpl* b : {j->a, j->b})
                if (b && b->inWorld) b->rb->activate(true);
        }
    }
    // Done even when there was no constraint, so no stale body pointers remain. Clearing
    // paramsValid makes the next build push every parameter again.
    j->disabledCollisions = false;
    j->a = j->b = nullptr;
    j->paramsValid = false;
}

void Scene::JointFrames(const JointImpl* j, btTransform& frameA, btTransform& frameB) const {
    const Joint* c = j->component;
    const BodyImpl* a = j->a;
    const BodyImpl* b = j->b;
    // Bullet bodies carry no scale, so it is multiplied into the anchor: (0, 0.5, 0) on an object
    // scaled by 2 becomes (0, 1, 0).
    const btTransform frameAObj(ToBt(j->frameInA), ToBt(c->anchor_ * a->walked.scale));
    // Components measure from the object's origin, Bullet from the centre of mass. If
    // comFromObject is a plain shift of (0, 1, 0), an anchor at the origin ends up at (0, -1, 0).
    frameA = a->comFromObject.inverse() * frameAObj;
    if (b)
        frameB = b->comFromObject.inverse() * btTransform(ToBt(j->frameInB), ToBt(c->connectedAnchor_ * b->walked.scale));
    else
        frameB = btTransform(ToBt(j->frameInB), ToBt(c->connectedAnchor_));
    if (j->type == JointType::Character) {
        const auto* cj = static_cast<const CharacterJoint*>(c);
        // Bullet's twist limit is symmetric: turn B's frame to the middle of [low, high].
        const float mid = 0.5f * (cj->lowTwistLimit_.limit + cj->highTwistLimit_.limit) * Mathf::Deg2Rad;
        // The default limits -20 and 70 have their middle at 25 degrees. ApplyJointParams adds a
        // half-width of 45, giving back 25 - 45 = -20 and 25 + 45 = 70.
        frameB = frameB * btTransform(btQuaternion(btVector3(1, 0, 0), mid));
    }
}

// Expects j->a and j->b to be set, their bodies to be in the world and no constraint to exist.
// Limits and motor are left to ApplyJointParams, which the caller must then run with force.
void Scene::BuildConstraint(JointImpl* j) {
    Joint* c = j->component;
    const JointType type = j->type;
    BodyImpl* a = j->a;
    BodyImpl* b = j->b;
    btRigidBody& ra = *a->rb;
    // The fixed body sits at the world origin, which is why JointFrames leaves frame B in world
    // space when there is no connected body.
    btRigidBody& rb = b ? *b->rb : btTypedConstraint::getFixedBody();
    btTransform frameA, frameB;
    JointFrames(j, frameA, frameB);

    switch (type) {
        case JointType::Hinge:
            j->constraint = std::make_unique<btHingeConstraint>(ra, rb, frameA, frameB, false);
            break;
        case JointType::Character:
            j->constraint = std::make_unique<btConeTwistConstraint>(ra, rb, frameA, frameB);
            break;
        case JointType::Spring: {
            // Carries only the "no collision between the two bodies" rule; the spring is ours.
            auto p2p = std::make_unique<btPoint2PointConstraint>(ra, rb, frameA.getOrigin(), frameB.getOrigin());
            // The solver skips a disabled constraint, but the collision filter set by
            // addConstraint still applies.
            p2p->setEnabled(false);
            j->constraint = std::move(p2p);
            break;
        }
    }
    const bool disable = !c->enableCollision_ && b != nullptr;
    world->addConstraint(j->constraint.get(), disable);
    j->disabledCollisions = disable;
    if (disable) Readd(a);  // drop a contact the two may already have
    // The serials record which builds of the bodies the frames were computed for, so SyncJoints
    // can tell when they are out of date.
    j->aBuild = a->buildSerial;
    j->bBuild = b ? b->buildSerial : 0;
    j->paramsValid = false;
    // A sleeping body would not respond to the new constraint.
    a->rb->activate(true);
    if (b) b->rb->activate(true);
}

void Scene::ApplyJointParams(JointImpl* j, float dt, bool force) {
    Joint* c = j->component;
    if (j->type == JointType::Hinge) {
        auto* hj = static_cast<HingeJoint*>(c);
        auto* h = static_cast<btHingeConstraint*>(j->constraint.get());
        if (force || hj->useLimits_ != j->pUseLimits || !(hj->limits_ == j->pLimits)) {
            // Bullet treats a lower limit above the upper one as no limit, hence 1 and -1 to free
            // the hinge.
            if (hj->useLimits_)
                h->setLimit(hj->limits_.min * Mathf::Deg2Rad, hj->limits_.max * Mathf::Deg2Rad, 0.9f, 0.3f, 1.0f);
            else
                h->setLimit(1.0f, -1.0f);
            j->pUseLimits = hj->useLimits_;
            j->pLimits = hj->limits_;
        }
        // Bullet wants the largest impulse per step, not a torque: a force of 10 at a dt of 0.02
        // gives 0.2. This depends on dt, so a running motor is set again each step.
        if (hj->useMotor_)
            h->enableAngularMotor(true, hj->motor_.targetVelocity * Mathf::Deg2Rad, std::max(0.0f, hj->motor_.force) * dt);
        else if (force || j->pUseMotor)
            h->enableAngularMotor(false, 0.0f, 0.0f);
        j->pUseMotor = hj->useMotor_;
        j->hasSpring = hj->useSpring_;
        // A sleeping body would ignore its motor. With a target of zero the motor only brakes, so
        // the body may stay asleep.
        if (hj->useMotor_ && hj->motor_.targetVelocity != 0.0f) h->getRigidBodyA().activate();
    } else if (j->type == JointType::Character) {
        auto* cj = static_cast<CharacterJoint*>(c);
        auto* ct = static_cast<btConeTwistConstraint*>(j->constraint.get());
        // Twist limits are not compared here, although span uses them: changing one makes
        // SyncJoints recapture and rebuild, which arrives with force set.
        if (force || !(cj->swing1Limit_ == j->pSwing1) || !(cj->swing2Limit_ == j->pSwing2)) {
            const float span = 0.5f * (cj->highTwistLimit_.limit - cj->lowTwistLimit_.limit) * Mathf::Deg2Rad;
            // Reversed twist limits, say low 70 and high -20, give a span of -45, which is clamped
            // to 0.
            ct->setLimit(std::fabs(cj->swing1Limit_.limit) * Mathf::Deg2Rad,
                         std::fabs(cj->swing2Limit_.limit) * Mathf::Deg2Rad, std::max(0.0f, span));
            j->pSwing1 = cj->swing1Limit_;
            j->pSwing2 = cj->swing2Limit_;
        }
    }
    if (j->type == JointType::Spring) j->hasSpring = true;
    j->paramsValid = true;
}

// Brings each constraint in line with its component and bodies, cheapest case first: unchanged
// joints are skipped, changed fields recapture, rebuilt bodies only get new frames. A constraint
// implies a non-null j->a, which the fast path relies on.
void Scene::SyncJoints(float dt) {
    for (JointImpl* j : joints) {
        // Nothing changed since the constraint was built: only a running motor needs the step.
        if (!j->dirty && j->constraint && j->a->inWorld && j->a->buildSerial == j->aBuild &&
            (!j->b || (j->b->inWorld && j->b->buildSerial == j->bBuild))) {
            if (j->pUseMotor) ApplyJointParams(j, dt, false);
            continue;
        }
        // Cleared before the work; the branches that cannot finish set it again, so the joint is
        // retried at the next step.
        j->dirty = false;
        Joint* c = j->component;
        Rigidbody* cb = c->connectedBody_.Get();
        const auto* cj = j->type == JointType::Character ? static_cast<const CharacterJoint*>(c) : nullptr;
        // The connected anchor is compared only when it is authored, as Capture itself writes it
        // otherwise. Any difference here, even in enableCollision, also makes the current pose the
        // new rest pose.
        bool recapture = !j->captured || cb != j->capturedBody.Get() || (j->capturedWithBody && !cb) ||
                         c->anchor_ != j->capAnchor || c->axis_ != j->capAxis ||
                         (cj && cj->swingAxis_ != j->capSwingAxis) || c->autoConfigureConnectedAnchor_ != j->capAuto ||
                         (!c->autoConfigureConnectedAnchor_ && c->connectedAnchor_ != j->capConnectedAnchor) ||
                         c->enableCollision_ != j->capCollision;
        if (cj) recapture = recapture || !(cj->lowTwistLimit_ == j->pLow) || !(cj->highTwistLimit_ == j->pHigh);
        if (recapture) Capture(j);

        Rigidbody* own = j->ownBody.Get();
        if (!own) {
            own = c->gameObject()->GetComponent<Rigidbody>();
            j->ownBody = own;
        }
        BodyImpl* a = own ? own->impl_ : nullptr;
        BodyImpl* b = cb ? cb->impl_ : nullptr;
        // The error is logged once per registration, but the joint stays dirty, so it starts
        // working as soon as it is given another body.
        if (a && a == b) {
            if (!j->errorLogged) Log::Error("Joint on '" + c->name() + "' is connected to its own body; it does nothing");
            j->errorLogged = true;
            DropConstraint(j);
            j->dirty = true;
            continue;
        }
        // A connected body that is set but not simulated makes the joint wait. It must not be
        // taken for null, which would tie the joint to the world.
        const bool ready = a && a->inWorld && (!cb || (b && b->inWorld));
        if (!ready) {
            DropConstraint(j);
            j->dirty = true;  // look again next step
            continue;
        }
        if (j->constraint && (j->a != a || j->b != b)) DropConstraint(j);
        // This path updates the frames without calling Capture, so the rest pose survives a change
        // of collider or size.
        if (j->constraint && (j->aBuild != a->buildSerial || (b && j->bBuild != b->buildSerial))) {
            // The same bodies, rebuilt or resized: the constraint takes their new frames.
            btTransform frameA, frameB;
            JointFrames(j, frameA, frameB);
            if (j->type == JointType::Hinge)
                static_cast<btHingeConstraint*>(j->constraint.get())->setFrames(frameA, frameB);
            else if (j->type == JointType::Character)
                static_cast<btConeTwistConstraint*>(j->constraint.get())->setFrames(frameA, frameB);
            else {
                auto* p2p = static_cast<btPoint2PointConstraint*>(j->constraint.get());
                p2p->setPivotA(frameA.getOrigin());
                p2p->setPivotB(frameB.getOrigin());
            }
            j->aBuild = a->buildSerial;
            j->bBuild = b ? b->buildSerial : 0;
            j->paramsValid = false;
        }
        bool built = false;
        if (!j->constraint) {
            // BuildConstraint and JointFrames read the bodies from j, so they are stored first.
            j->a = a;
            j->b = b;
            BuildConstraint(j);
            built = true;
        }
        ApplyJointParams(j, dt, built || !j->paramsValid);
    }
    // Runs after the loop so that it sees only current constraints, and covers joints that took
    // the fast path, since springs need a fresh impulse each step.
    ApplySprings(dt);
}

void Scene::ApplySprings(float dt) {
    if (dt <= 0.0f) return;
    for (JointImpl* j : joints) {
        if (!j->hasSpring || !j->constraint || !j->a) continue;
        Joint* c = j->component;
        btRigidBody* ra = j->a->rb.get();
        btRigidBody* rb = j->b ? j->b->rb.get() : nullptr;
        if (j->type == JointType::Hinge) {
            auto* hj = static_cast<HingeJoint*>(c);
            if (!hj->useSpring_) continue;
            auto* h = static_cast<btHingeConstraint*>(j->constraint.get());
            const btVector3 axis = HingeAxisWorld(h);
            float target = hj->spring_.targetPosition * Mathf::Deg2Rad;
            // Keeps the spring from pushing against a stop it cannot pass. The limits are sorted
            // because std::clamp is undefined when the lower bound exceeds the upper.
            if (hj->useLimits_)
                target = std::clamp(target, std::min(hj->limits_.min, hj->limits_.max) * Mathf::Deg2Rad,
                                    std::max(hj->limits_.min, hj->limits_.max) * Mathf::Deg2Rad);
            const float angle = h->getHingeAngle();
            // Inverse inertia about the hinge axis, summed over both bodies. An immovable body
            // adds zero; if the sum is zero nothing can turn, and the division below must be
            // avoided.
            float invI = axis.dot(ra->getInvInertiaTensorWorld() * axis);
            if (rb) invI += axis.dot(rb->getInvInertiaTensorWorld() * axis);
            if (invI <= 0.0f) continue;
            const float w = (ra->getAngularVelocity() - (rb ? rb->getAngularVelocity() : btVector3(0, 0, 0))).dot(axis);
            // Negative values would let the denominator below reach zero or change sign; clamped,
            // it is at least 1.
            const float k = std::max(0.0f, hj->spring_.spring), d = std::max(0.0f, hj->spring_.damper);
            // Implicit Euler on the relative rotation: w' = (w + dt k (target - angle) invI) / (1 + dt d invI + dt^2 k invI).
            // Other torques (gravity through the bodies) shift the rest angle by that denominator, a few
            // per cent for soft springs; hinge springs here hold light props.
            const float wNew = (w + dt * k * (target - angle) * invI) / (1.0f + dt * d * invI + dt * dt * k * invI);
            // With k 10, d 0, invI 1, dt 0.1, w 0 and an angle 1 radian past the target, wNew is
            // -1 / 1.1 = -0.91, and so is the impulse. However large k gets, one step never turns
            // past the target.
            const float impulse = (wNew - w) / invI;
            if (impulse == 0.0f) continue;
            ra->applyTorqueImpulse(axis * impulse);
            ra->activate();
            if (rb) {
                rb->applyTorqueImpulse(-axis * impulse);
                rb->activate();
            }
        } else {
            auto* sj = static_cast<SpringJoint*>(c);
            // The same scaled anchors as in JointFrames, taken to world space from the bodies'
            // current poses.
            const btVector3 pa = ObjectWorld(j->a) * ToBt(c->anchor_ * j->a->walked.scale);
            const btVector3 pb = j->b ? ObjectWorld(j->b) * ToBt(c->connectedAnchor_ * j->b->walked.scale)
                                      : ToBt(c->connectedAnchor_);
            btVector3 delta = pb - pa;
            const float dist = delta.length();
            // Signed error, zero inside the allowed range. With min 1 and max 2, a distance of 3
            // gives 1, 1.5 gives 0 and 0.5 gives -0.5.
            float stretch = 0.0f;
            if (dist > sj->maxDistance_)
                stretch = dist - std::max(0.0f, sj->maxDistance_);
            else if (dist < sj->minDistance_)
                stretch = dist - sj->minDistance_;
            // Coincident anchors have no direction to push along, and dividing by dist would fail.
            if (stretch == 0.0f || dist < 1e-6f) continue;
            const btVector3 n = delta / dist;
            const btVector3 relA = pa - ra->getCenterOfMassPosition();
            const btVector3 relB = rb ? pb - rb->getCenterOfMassPosition() : btVector3(0, 0, 0);
            // Inverse mass felt at the anchor along n: the linear part plus the rotation caused by
            // pulling off-centre. It turns the wanted velocity change into an impulse.
            float invM = ra->getInvMass() + (relA.cross(n)).dot(ra->getInvInertiaTensorWorld() * relA.cross(n));
            if (rb) invM += rb->getInvMass() + (relB.cross(n)).dot(rb->getInvInertiaTensorWorld() * relB.cross(n));
            if (invM <= 0.0f) continue;
            const btVector3 va = ra->getVelocityInLocalPoint(relA);
            const btVector3 vb = rb ? rb->getVelocityInLocalPoint(relB) : btVector3(0, 0, 0);
            // Growth rate of the distance, including what gravity adds during the step, so a
            // hanging weight settles exactly m g / k below its anchor.
            auto gravityOf = [](const btRigidBody* body) {
                return body && !body->isStaticOrKinematicObject() ? body->getGravity() : btVector3(0, 0, 0);
            };
            const float v = (vb - va).dot(n) + (gravityOf(rb) - gravityOf(ra)).dot(n) * dt;
            const float k = std::max(0.0f, sj->spring_), d = std::max(0.0f, sj->damper_);
            // Implicit Euler on the stretch: v' = (v - dt k x invM) / (1 + dt d invM + dt^2 k invM).
            const float vNew = (v - dt * k * stretch * invM) / (1.0f + dt * d * invM + dt * dt * k * invM);
            // With stretch 0.5, k 10, d 0, invM 1, dt 0.1 and v 0, vNew is -0.5 / 1.1 = -0.45. The
            // negative impulse moves A along n and B against it, closing the gap.
            const float impulse = (vNew - v) / invM;  // along n on B, against n on A
            if (impulse == 0.0f) continue;
            ra->applyImpulse(-n * impulse, relA);
            ra->activate();
            if (rb) {
                rb->applyImpulse(n * impulse, relB);
                rb->activate();
            }
        }
    }
}

}  // namespace physics_detail
}  // namespace sw
