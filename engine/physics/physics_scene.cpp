// Registration of bodies and colliders, the lazy compound rebuild, and the
// per-step sync between transforms and Bullet.
#include "engine/physics/physics_scene.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace sw::physics_detail {

namespace {

// Default material: friction combines by product in Bullet, so each side gets
// sqrt(0.6) to meet at 0.6 for two ordinary surfaces; no bounce.
constexpr float kFriction = 0.7745967f;
// Measured per step in world units. SyncPoses compares squared lengths with it, so a kinematic
// move of exactly 1.0 still sweeps and anything longer teleports.
constexpr float kTeleportDistance = 1.0f;

// Compound children of different layers: the matrix decides per child pair.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    // Both pointers are read back as ColliderImpl, so whatever sets a child shape's user pointer
    // must store that type. A shape without one is let through. Layers 3 and 5, for example, are
    // passed on as the masks 8 and 32.
    auto* a = static_cast<const ColliderImpl*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderImpl*>(s1->getUserPointer());
    if (!a || !b) return true;
    return LayersCollide(1u << a->layer, 1u << b->layer);
}

// Gives the weights by which BuildBody shares a compound's mass among its children. They are
// normalised there, so only the ratios between the results matter.
float VolumeOf(const btCollisionShape* s) {
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 he = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            return 8.0f * he.x() * he.y() * he.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape*>(s)->getRadius();
            // 4.18879 is 4/3 pi, so a radius of 0.5 gives about 0.524.
            return 4.18879f * r * r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            // Bullet's half height covers the cylinder without its caps, so h is the cylinder's
            // length and the two caps add one whole sphere. Radius 0.5 with half height 0.5 gives
            // 0.785 + 0.524 = 1.309.
            float r = c->getRadius(), h = 2.0f * c->getHalfHeight();
            return SIMD_PI * r * r * h + 4.18879f * r * r * r;
        }
        // Other shapes, such as hulls and meshes, count as half of their bounding box: a rough
        // weight that needs no look at the geometry. Extents of 2 x 2 x 2 give 4.
        default: {
            btVector3 mn, mx;
            s->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 e = mx - mn;
            return 0.5f * e.x() * e.y() * e.z();
        }
    }
}

btTransform ToBt(const Pose& p) { return btTransform(physics_detail::ToBt(p.rotation), physics_detail::ToBt(p.position)); }

}  // namespace

// A Rigidbody that isn't registered has no impl_ and is passed over, so a collider below it
// attaches to the next registered body further up, or becomes static if there is none.
BodyImpl* Scene::BodyOf(const Transform* t) {
    for (const auto& comp : t->gameObject()->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
            if (rb->impl_) return rb->impl_;
    return nullptr;
}

// ---------------------------------------------------------------- chains

bool WalkChain(std::span<Transform* const> chain, const Transform* end, const Vector3& point, Pose& out) {
    const size_t n = chain.size();
    if (n > 0 && chain[n - 1]->parent() != end) return false;
    Pose acc;
    for (size_t i = n; i-- > 0;) {
        if (i + 1 < n && chain[i]->parent() != chain[i + 1]) return false;
        acc = i + 1 == n ? ComposeFirst(chain[i]) : ComposeLocal(acc, chain[i]);
    }
    out = acc;
    out.rotation = acc.raw.normalized();
    if (point != Vec3::zero) out.position = acc.position + acc.raw * (acc.scale * point);
    return true;
}

Pose ComposeFirst(const Transform* t) {
    // ComposeLocal(Pose(), t) without the products by the identity: they give back every
    // finite value, only turning a position's -0 into +0 (as adding the parent's zero does).
    Pose out;
    out.position = t->localPosition() + Vector3(0.0f);
    out.raw = t->localRotation();
    out.scale = t->localScale();
    return out;
}

Pose ComposeLocal(const Pose& parent, const Transform* t) {
    // Leaves `rotation` to the caller: only the end of a walk needs it normalised.
    Pose out;
    // Scale is applied before rotation, and rotation before translation. A parent at x = 1 with
    // scale 2 and no rotation puts a child with local x = 3 at 1 + 2 * 3 = 7. Scales multiply per
    // component, so no shear is ever represented.
    out.position = parent.position + parent.raw * (parent.scale * t->localPosition());
    out.raw = parent.raw * t->localRotation();
    out.scale = parent.scale * t->localScale();
    return out;
}

// Collects `from` first and stops before `end`; a null `end` takes everything up to the root. When
// `from` is `end` the chain is empty, which is how a collider on the body's own object looks.
void TakeChain(Transform* from, const Transform* end, std::vector<Transform*>& chain) {
    chain.clear();
    for (Transform* t = from; t && t != end; t = t->parent()) chain.push_back(t);
}

namespace {
// Every collider of the body still hangs where the last rebuild found it.
bool CollidersAttached(const BodyImpl* b) {
    // A collider with an empty chain sits on the body's own object and has no link that could
    // break, so it is skipped. The walked pose is thrown away; only the link checks count.
    const Transform* bt = b->component->transform();
    Pose unused;
    for (const std::vector<ColliderImpl*>* list : {&b->solids, &b->triggers})
        for (const ColliderImpl* c : *list)
            if (!c->chain.empty() && !WalkChain(c->chain, bt, Vector3(0.0f), unused)) return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- Bullet hooks

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    // Bullet calls this after the constraint solver and before positions advance, so drag also
    // acts on the velocities the contacts produced. ApplyPending refreshes the drag values ahead
    // of each step.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        auto* b = static_cast<BodyImpl*>(body->getUserPointer());
        if (!b) continue;
        // A drag of 0.5 with a step of 0.02 keeps 0.99 of the velocity. The clamp at zero stops a
        // body whose drag times step exceeds 1; without it the velocity would change sign.
        if (b->drag > 0.0f) body->setLinearVelocity(body->getLinearVelocity() * btMax(0.0f, 1.0f - b->drag * timeStep));
        if (b->angularDrag > 0.0f)
            body->setAngularVelocity(body->getAngularVelocity() * btMax(0.0f, 1.0f - b->angularDrag * timeStep));
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

// A body may fall asleep while its mass-normalised kinetic energy
// E = 0.5 (v^2 + sum_i I_i w_i^2 / m) (w in the body's principal axes) stays
// below its sleep threshold. Bullet tests the two speeds apart, so each step
// its thresholds are opened or shut by the energy before its own bookkeeping
// (the 0.4 s countdown, waking) runs.
void DynamicsWorld::updateActivationState(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        auto* b = static_cast<const BodyImpl*>(body->getUserPointer());
        if (!b) continue;
        const btScalar invMass = body->getInvMass();
        const btVector3 w = body->getAngularVelocity() * body->getWorldTransform().getBasis();  // local axes
        const btVector3& invI = body->getInvInertiaDiagLocal();
        btScalar rot = 0;
        for (int k = 0; k < 3; ++k)
            if (invI[k] > 0) rot += w[k] * w[k] / invI[k];
        const btScalar energy = 0.5f * (body->getLinearVelocity().length2() + rot * invMass);
        const bool below = b->sleepThreshold > 0.0f && energy < b->sleepThreshold;
        // length2 < t^2 holds for any finite speed with BT_LARGE_FLOAT and never with 0.
        const btScalar t = below ? btScalar(BT_LARGE_FLOAT) : btScalar(0);
        body->setSleepingThresholds(t, t);
    }
    btDiscreteDynamicsWorld::updateActivationState(timeStep);
}

namespace {
// One view of the two kinds of object in the world, a body or a lone collider, so that the pair
// filter can treat both sides alike.
struct Side {
    const BodyImpl* body = nullptr;
    bool trigger = false;
    uint32_t layers = 0;
};
Side SideOf(const PhysObject* o) {
    Side s;
    if (o->kind == ObjKind::Body) {
        s.body = static_cast<const BodyImpl*>(o);
        // A body answers for the layers of all its shaped solids at once, while a collider object
        // has exactly one bit.
        s.layers = s.body->layerBits;
    } else {
        auto* c = static_cast<const ColliderImpl*>(o);
        s.body = c->body;
        s.trigger = c->trigger;
        s.layers = 1u << c->layer;
    }
    return s;
}
}  // namespace

// Bullet asks this when two bounds start to overlap and then keeps the pair. A change to anything
// read here (layer, kinematic state, owner) therefore takes effect only once the object leaves and
// re-enters the world, which is what the `readd` flags are for.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    auto* o0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
    auto* p0 = static_cast<const PhysObject*>(o0->getUserPointer());
    auto* p1 = static_cast<const PhysObject*>(o1->getUserPointer());
    if (!p0 || !p1) return false;
    const Side a = SideOf(p0), b = SideOf(p1);
    if (!a.body && !b.body) return false;            // two static colliders never meet
    if (a.body && a.body == b.body) return false;     // a body's own colliders
    const bool anyTrigger = a.trigger || b.trigger;
    // Triggers skip these tests: a kinematic body's trigger still registers a static collider, and
    // a joint that turns collision off between two bodies does not silence their triggers.
    if (!anyTrigger) {
        const bool dynA = a.body && !a.body->kinematic, dynB = b.body && !b.body->kinematic;
        if (!dynA && !dynB) return false;  // collisions need a dynamic body
        if (a.body && b.body && !o0->checkCollideWith(o1)) return false;  // jointed, collision off
    }
    // For a compound this passes as soon as the combined masks may collide, even if only one
    // child's layer qualifies. ChildPairAllowed then sorts out the individual children.
    return LayersCollide(a.layers, b.layers);
}

// ---------------------------------------------------------------- scene

Scene::Scene() {
    // The world keeps raw pointers to these parts, so they must exist before it and outlive it;
    // the destructor releases them in the opposite order.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // Bullet then refreshes the bounds of active objects only. Static colliders sleep, so code
    // that moves or resizes one has to call updateSingleAabb itself.
    world->setForceUpdateAllAabbs(false);
    appliedGravity = Physics::gravity();
    world->setGravity(physics_detail::ToBt(appliedGravity));
    // These two callbacks are Bullet globals, shared by every world in the process. That works
    // because ChildPairAllowed uses nothing but the two shapes.
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    // Bodies below the sleep threshold fall asleep after 0.4 s, as in the reference engine.
    gDeactivationTime = 0.4f;
    RegisterScene(this);
}

Scene::~Scene() {
    UnregisterScene(this);
    tearingDown = true;
    // Joints go first, since their constraints refer to rigid bodies that must still exist while
    // the constraints are taken out.
    for (JointImpl* j : joints) {
        DropConstraint(j);
        j->component->impl_ = nullptr;
        delete j;
    }
    joints.clear();
    // Everything leaves the world before anything is deleted, and each component's impl_ is
    // cleared so that a component outliving the scene holds no dangling pointer.
    for (ColliderImpl* c : colliders) {
        RemoveFromWorld(c);
        c->component->impl_ = nullptr;
    }
    for (BodyImpl* b : bodies) {
        RemoveFromWorld(b);
        b->component->impl_ = nullptr;
    }
    for (BodyImpl* b : bodies) delete b;
    for (ColliderImpl* c : colliders) delete c;
    bodies.clear();
    colliders.clear();
    // The world's destructor still uses the broadphase and the dispatcher, so it has to go before
    // them.
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

void Scene::AddBody(Rigidbody* c) {
    if (c->impl_) return;
    auto* b = new BodyImpl;
    b->component = c;
    b->transform = c->transform();
    b->scene = this;
    b->id = c->InstanceId();
    b->serial = nextSerial++;
    b->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, b->empty.get(), btVector3(1, 1, 1));
    ci.m_friction = kFriction;
    ci.m_restitution = 0.0f;
    b->rb = std::make_unique<btRigidBody>(ci);
    b->rb->setUserPointer(b);
    b->ref = c;
    c->impl_ = b;
    bodies.push_back(b);
    topologyDirty = true;
}

void Scene::RemoveBody(Rigidbody* c) {
    BodyImpl* b = c->impl_;
    if (!b) return;
    for (JointImpl* j : joints)
        if (j->a == b || j->b == b) DropConstraint(j);
    if (b->inWorld && !b->solids.empty()) {
        const btCollisionObject* own = b->rb.get();
        WakeTouching(std::span(&own, 1));
    }
    RemoveFromWorld(b);
    for (ColliderImpl* cc : b->solids) {
        cc->body = nullptr;
        cc->childIndex = -1;
    }
    for (ColliderImpl* cc : b->triggers) {
        RemoveFromWorld(cc);
        cc->object.reset();
        cc->body = nullptr;
    }
    for (BodyImpl* other : bodies)
        if (other->parentBody == b) other->parentBody = nullptr;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), b), bodies.end());
    bodyOrder.erase(std::remove(bodyOrder.begin(), bodyOrder.end(), b), bodyOrder.end());
    c->impl_ = nullptr;
    delete b;
    topologyDirty = true;
}

// Records the description but builds no shape: the scale, and whether a body owns the collider,
// are only worked out in Rebuild.
void Scene::AddCollider(Collider* c) {
    if (c->impl_) return;
    auto* impl = new ColliderImpl;
    impl->component = c;
    impl->ref = c;
    impl->scene = this;
    impl->id = c->InstanceId();
    impl->serial = nextSerial++;
    c->Describe(impl->desc);
    impl->trigger = impl->desc.trigger;
    impl->layer = ValidLayer(c->gameObject()->layer());
    impl->shapeDirty = true;
    c->impl_ = impl;
    colliders.push_back(impl);
    topologyDirty = true;
}

void Scene::RemoveCollider(Collider* c) {
    ColliderImpl* impl = c->impl_;
    if (!impl) return;
    if (const btCollisionObject* own = TouchingObject(impl)) WakeTouching(std::span(&own, 1));
    DetachCollider(impl);
    colliders.erase(std::remove(colliders.begin(), colliders.end(), impl), colliders.end());
    statics.erase(std::remove(statics.begin(), statics.end(), impl), statics.end());
    if (impl->queued) descCheck.erase(std::remove(descCheck.begin(), descCheck.end(), impl), descCheck.end());
    c->impl_ = nullptr;
    delete impl;
    topologyDirty = true;
}

void Scene::QueueCheck(ColliderImpl* c) {
    if (c->queued) return;
    c->queued = true;
    descCheck.push_back(c);
}

void Scene::LayerChanged(GameObject* go) {
    for (const auto& comp : go->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->impl_) {
            ColliderImpl* impl = c->impl_;
            int l = ValidLayer(go->layer());
            if (l == impl->layer) continue;
            impl->layer = l;
            if (const btCollisionObject* own = TouchingObject(impl)) WakeTouching(std::span(&own, 1));
            if (impl->body && !impl->object) {
                impl->body->readd = readdPending = true;
                impl->body->layerBits = 0;
                for (ColliderImpl* s : impl->body->solids)
                    if (s->shape) impl->body->layerBits |= 1u << s->layer;
            } else {
                impl->readd = readdPending = true;
            }
        }
}

void Scene::LayersRefiltered(uint32_t layerBits) {
    for (BodyImpl* b : bodies)
        if (b->layerBits & layerBits) {
            b->readd = readdPending = true;
            b->rb->activate(true);
        }
    for (ColliderImpl* c : colliders)
        if (c->object && ((1u << c->layer) & layerBits)) {
            c->readd = readdPending = true;
            if (const btCollisionObject* own = TouchingObject(c)) WakeTouching(std::span(&own, 1));
        }
}

void Scene::WakeTouching() {
    if (wakeAround.empty()) return;
    std::sort(wakeAround.begin(), wakeAround.end());
    WakeTouching(wakeAround);
    wakeAround.clear();
}

void Scene::WakeTouching(std::span<const btCollisionObject* const> objects) {
    auto wake = [](const btCollisionObject* o) {
        auto* po = static_cast<PhysObject*>(o->getUserPointer());
        if (po && po->kind == ObjKind::Body && static_cast<BodyImpl*>(po)->inWorld)
            static_cast<BodyImpl*>(po)->rb->activate(true);
    };
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (std::binary_search(objects.begin(), objects.end(), o0) || std::binary_search(objects.begin(), objects.end(), o1)) {
            wake(o0);
            wake(o1);
        }
    }
}

const btCollisionObject* Scene::TouchingObject(const ColliderImpl* c) const {
    if (c->object) return c->inWorld ? c->object.get() : nullptr;
    if (c->body && !c->trigger && c->body->inWorld) return c->body->rb.get();
    return nullptr;
}

void Scene::Adopt() {
    if (adopted) return;
    World* w = World::Current();
    // Until this scene belongs to the current world's physics system `adopted` stays false, so the
    // next Sync tries again.
    if (!w || w->GetSystem<PhysicsSystem>() == nullptr || &w->GetSystem<PhysicsSystem>()->scene() != this) return;
    adopted = true;
    // Picks up components that were enabled before the scene could hear about them. Those already
    // registered are ignored by AddBody and AddCollider.
    for (GameObject* r : w->roots()) {
        for (Rigidbody* rb : r->GetComponentsInChildren<Rigidbody>())
            if (rb->isActiveAndEnabled()) AddBody(rb);
        for (Collider* c : r->GetComponentsInChildren<Collider>())
            if (c->isActiveAndEnabled()) AddCollider(c);
        for (Joint* j : r->GetComponentsInChildren<Joint>())
            if (j->isActiveAndEnabled()) AddJoint(j);
    }
}

// ---------------------------------------------------------------- world membership

void Scene::RemoveFromWorld(BodyImpl* b) {
    if (!b->inWorld) return;
    world->removeRigidBody(b->rb.get());
    b->inWorld = false;
}

void Scene::AddToWorld(BodyImpl* b) {
    if (b->inWorld) return;
    world->addRigidBody(b->rb.get(), 1, -1);
    b->inWorld = true;
    listenersDirty = true;
}

void Scene::RemoveFromWorld(ColliderImpl* c) {
    if (!c->inWorld || !c->object) return;
    world->removeCollisionObject(c->object.get());
    c->inWorld = false;
}

void Scene::AddToWorld(ColliderImpl* c) {
    if (c->inWorld || !c->object) return;
    world->addCollisionObject(c->object.get(), 1, -1);
    c->inWorld = true;
    listenersDirty = true;
    if (!c->body) world->updateSingleAabb(c->object.get());
}

btTransform Scene::ObjectWorld(const BodyImpl* b) const {
    const btTransform& com = b->rb->getWorldTransform();
    // Most bodies' centre of mass only sits off their object, unturned: nothing to compose but the shift.
    if (b->comShiftOnly) return btTransform(com.getBasis(), com(b->objectFromCom.getOrigin()));
    return com * b->objectFromCom;
}

// Takes a collider out of its body or the world but keeps its shape, so that it can be placed
// again without a new build. It reads c->trigger to find the list the collider is in, so the flag
// must still have its old value here.
void Scene::DetachCollider(ColliderImpl* c) {
    if (BodyImpl* b = c->body) {
        if (!c->trigger) {
            // A solid child: the body's shape refers to it, so take the body out until it is rebuilt.
            RemoveFromWorld(b);
            // The rigid body is switched to the empty shape before the compound is freed, so it
            // never points at a destroyed shape.
            b->rb->setCollisionShape(b->empty.get());
            b->compound.reset();
            b->solids.erase(std::remove(b->solids.begin(), b->solids.end(), c), b->solids.end());
            for (ColliderImpl* s : b->solids) s->childIndex = -1;
        } else {
            // A trigger that follows the body (its object may not be built yet).
            RemoveFromWorld(c);
            c->object.reset();
            b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), c), b->triggers.end());
        }
        b->shapeDirty = true;
        topologyDirty = true;
    } else if (c->object) {
        RemoveFromWorld(c);
        c->object.reset();
    }
    c->body = nullptr;
    c->childIndex = -1;
    c->kind = ObjKind::Static;
}

// Needs c->shape to be built and c->body to be set, as the kind follows from the owner. The caller
// sets the transform and adds the object to the world.
void Scene::MakeObject(ColliderImpl* c) {
    c->kind = c->body ? ObjKind::AttachedTrigger : ObjKind::Static;
    c->object = std::make_unique<btCollisionObject>();
    c->object->setCollisionShape(c->shape.get());
    // Cast to the base before it becomes a void pointer, because PairFilter reads it back as a
    // PhysObject.
    c->object->setUserPointer(static_cast<PhysObject*>(c));
    c->object->setFriction(kFriction);
    c->object->setRestitution(0.0f);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c->object->setCollisionFlags(flags);
    // Static solids sleep (nothing to update); triggers stay awake so sleeping bodies still register.
    c->object->forceActivationState(c->trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

void Scene::PlaceCollider(ColliderImpl* c, BodyImpl* owner) {
    c->body = owner;
    c->childIndex = -1;
    if (owner) {
        // Solids join the body's shape; triggers get their object when the body is built.
        c->kind = ObjKind::Static;
        (c->trigger ? owner->triggers : owner->solids).push_back(c);
        owner->shapeDirty = true;
        return;
    }
    // A collider without a shape, for instance one scaled to nothing, gets no object. Rebuild
    // keeps it in `statics`, so SyncPoses notices when it gains a size.
    if (!c->shape) return;
    MakeObject(c);
    // For a collider without a body, `walked` holds the world pose with the centre included, so
    // the caller must have walked the chain first.
    c->local = ToBt(c->walked);
    c->object->setWorldTransform(c->local);
    AddToWorld(c);
}

// Leaving and re-entering drops the body's cached pairs, so that they are filtered again with its
// present state.
void Scene::Readd(BodyImpl* b) {
    if (!b || !b->inWorld) return;
    RemoveFromWorld(b);
    AddToWorld(b);
}

// ---------------------------------------------------------------- rebuild

void Scene::Rebuild() {
    WakeTouching();  // while the moved statics' contacts are still Bullet's
    topologyDirty = false;
    listenersDirty = true;
    auto byId = [](const auto* x, const auto* y) { return x->id < y->id; };
    std::sort(bodies.begin(), bodies.end(), byId);
    std::sort(colliders.begin(), colliders.end(), byId);
    std::sort(joints.begin(), joints.end(), byId);

    for (BodyImpl* b : bodies) {
        Transform* t = b->component->transform();
        TakeChain(t, nullptr, b->chain);
        b->depth = static_cast<int>(b->chain.size());
        b->parentBody = nullptr;
        b->directParent = nullptr;
        for (Transform* p = t->parent(); p; p = p->parent())
            if (BodyImpl* pb = BodyOf(p)) {
                b->parentBody = pb;
                if (p == t->parent()) b->directParent = pb;
                break;
            }
    }
    bodyOrder = bodies;
    std::stable_sort(bodyOrder.begin(), bodyOrder.end(),
                     [](const BodyImpl* x, const BodyImpl* y) { return x->depth < y->depth; });

    std::vector<Transform*> chain;
    for (ColliderImpl* c : colliders) {
        Collider* comp = c->component;
        Transform* own = comp->transform();
        BodyImpl* owner = nullptr;
        for (Transform* t = own; t; t = t->parent())
            if ((owner = BodyOf(t))) break;
        comp->Describe(scratchDesc);
        if (!(scratchDesc == c->desc)) {
            c->desc = scratchDesc;
            c->shapeDirty = true;
        }
        const bool trigger = c->desc.trigger;
        TakeChain(own, owner ? owner->component->transform() : nullptr, chain);
        const bool placed = c->body != nullptr || c->object != nullptr;
        if (owner != c->body || trigger != c->trigger || c->shapeDirty || !placed || chain != c->chain) {
            DetachCollider(c);
            c->trigger = trigger;
            c->chain = chain;
            c->layer = ValidLayer(comp->gameObject()->layer());
            if (!owner) {
                Pose w;
                WalkChain(c->chain, nullptr, c->desc.center, w);
                c->walked = w;
                if (c->shapeDirty || !(w.scale == c->builtScale) || !c->shape) BuildShape(c, w.scale);
            } else if (c->shapeDirty) {
                c->shape.reset();  // built with the body's scale in BuildBody
                c->builtScale = Vector3(0.0f);
            }
            c->shapeDirty = false;
            PlaceCollider(c, owner);
        }
    }
    for (BodyImpl* b : bodyOrder) {
        if (b->shapeDirty) BuildBody(b);
        b->nestedColliders = false;
        for (const std::vector<ColliderImpl*>* list : {&b->solids, &b->triggers})
            for (const ColliderImpl* c : *list) b->nestedColliders = b->nestedColliders || !c->chain.empty();
    }
    statics.clear();
    for (ColliderImpl* c : colliders)
        if (!c->body && (c->object || !c->shape)) statics.push_back(c);
}

// Rebuilds a body's shape, mass frame and triggers and puts it back into the world. SyncPoses
// passes the pose it has just walked; otherwise the chain is walked here.
void Scene::BuildBody(BodyImpl* b, const Pose* walkedNow) {
    RemoveFromWorld(b);
    btRigidBody* rb = b->rb.get();
    rb->setCollisionShape(b->empty.get());
    b->compound.reset();

    Pose bodyPose;
    if (walkedNow)
        bodyPose = *walkedNow;
    else
        WalkChain(b->chain, nullptr, Vector3(0.0f), bodyPose);
    const Vector3 bscale = bodyPose.scale;
    auto byId = [](const ColliderImpl* x, const ColliderImpl* y) { return x->id < y->id; };
    std::sort(b->solids.begin(), b->solids.end(), byId);
    std::sort(b->triggers.begin(), b->triggers.end(), byId);
    const Transform* bt = b->component->transform();

    // Finds a collider's pose in the body's frame. Chains stop below the body, so the body's scale
    // is applied separately: with body scale 2, a collider at x = 1 lands at x = 2. The shape is
    // rebuilt only when the combined scale differs.
    auto placeLocal = [&](ColliderImpl* c) {
        Pose rel;
        WalkChain(c->chain, bt, c->desc.center, rel);
        c->walked = rel;
        c->local = btTransform(physics_detail::ToBt(rel.rotation), physics_detail::ToBt(bscale * rel.position));
        const Vector3 scale = bscale * rel.scale;
        if (!c->shape || !(scale == c->builtScale)) {
            BuildShape(c, scale);
            // The object still points at the shape that was just replaced, so it takes the new
            // one, or goes away if the new size leaves no shape.
            if (c->object) {
                RemoveFromWorld(c);
                if (c->shape)
                    c->object->setCollisionShape(c->shape.get());
                else
                    c->object.reset();
            }
        }
        if (c->trigger && c->shape && !c->object) MakeObject(c);
    };

    std::vector<ColliderImpl*> children;
    for (ColliderImpl* c : b->solids) {
        placeLocal(c);
        c->childIndex = -1;
        if (c->shape) children.push_back(c);
    }
    // Children with shapes first, in id order: their index is the compound child index.
    std::stable_partition(b->solids.begin(), b->solids.end(), [](const ColliderImpl* c) { return c->shape != nullptr; });

    b->layerBits = 0;
    btCollisionShape* shape = b->empty.get();
    // A single child is used directly, without a compound. The centre of mass is then the shape's
    // own origin, so comFromObject is simply the child's local pose.
    if (children.size() == 1) {
        ColliderImpl* c = children[0];
        c->childIndex = 0;
        shape = c->shape.get();
        b->comFromObject = c->local;
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(1.0f, inertia);
        // Inertia is kept for a mass of 1. ApplyBodySettings multiplies it by the real mass, so a
        // mass change needs no new shape calculation.
        b->unitInertia = inertia;
    } else if (children.size() > 1) {
        // With more than 8 children Bullet builds a tree over their bounds instead of testing them
        // one after another.
        b->compound = std::make_unique<btCompoundShape>(children.size() > 8, static_cast<int>(children.size()));
        std::vector<btScalar> masses;
        float total = 0.0f;
        for (ColliderImpl* c : children) {
            c->childIndex = b->compound->getNumChildShapes();
            b->compound->addChildShape(c->local, c->shape.get());
            masses.push_back(VolumeOf(c->shape.get()));
            total += masses.back();
        }
        // The shares add up to 1, so the resulting inertia is again for unit mass. Volumes 8 and 2
        // become 0.8 and 0.2; if the total is zero all children weigh the same.
        for (btScalar& m : masses) m = total > 0.0f ? m / total : 1.0f / static_cast<float>(masses.size());
        btTransform principal;
        btVector3 inertia;
        b->compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
        // Bullet expects a body's origin at the centre of mass with axes along the principal axes,
        // so the children are moved into that frame. Bounds are recomputed once afterwards and not
        // per child.
        const btTransform inv = principal.inverse();
        for (ColliderImpl* c : children) b->compound->updateChildTransform(c->childIndex, inv * c->local, false);
        b->compound->recalculateLocalAabb();
        b->comFromObject = principal;
        b->unitInertia = inertia;
        shape = b->compound.get();
    } else {
        // A body without shaped colliders still moves: it turns about its object's origin with
        // unit inertia.
        b->comFromObject.setIdentity();
        b->unitInertia = btVector3(1, 1, 1);
    }
    for (ColliderImpl* c : children) b->layerBits |= 1u << c->layer;
    SettleBody(b, shape, bodyPose);

    // Triggers come after SettleBody, because their world poses derive from the rigid body's
    // transform and comFromObject. They enter the world only once placed.
    for (ColliderImpl* c : b->triggers) placeLocal(c);
    AddToWorld(b);
    UpdateTriggerPoses(b);
    for (ColliderImpl* c : b->triggers) AddToWorld(c);
    b->shapeDirty = false;
    b->readd = false;
    // A new count tells the joints that their frames in this body are out of date.
    ++b->buildSerial;
}

void Scene::ApplyBodySettings(BodyImpl* b, bool force) {
    Rigidbody* c = b->component;
    btRigidBody* rb = b->rb.get();
    const bool kin = c->isKinematic_;
    const float mass = std::max(c->mass_, 1e-7f);
    const bool kinChanged = kin != b->kinematic;
    bool massChanged = force || kinChanged || mass != b->mass;
    if (massChanged) {
        if (kin) {
            rb->setMassProps(0.0f, btVector3(0, 0, 0));
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->forceActivationState(DISABLE_DEACTIVATION);
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            if (kinChanged && !force) {
                c->velocity_ = Vec3::zero;
                c->angularVelocity_ = Vec3::zero;
                c->velocitySet_ = c->angularVelocitySet_ = false;
            }
        } else {
            rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setMassProps(mass, b->unitInertia * mass);
            rb->updateInertiaTensor();
            if (kinChanged || force) {
                rb->forceActivationState(ACTIVE_TAG);
                rb->setDeactivationTime(0.0f);
                if (kinChanged && !force) {
                    // Leaves the animation with the velocity set while kinematic (usually none).
                    rb->setLinearVelocity(physics_detail::ToBt(c->velocity_));
                    rb->setAngularVelocity(physics_detail::ToBt(c->angularVelocity_));
                }
            }
        }
        if (kinChanged && b->inWorld) b->readd = readdPending = true;
        b->kinematic = kin;
        b->mass = mass;
    }
    if (massChanged || c->useGravity_ != b->gravity) {
        if (c->useGravity_) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(physics_detail::ToBt(appliedGravity));
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        b->gravity = c->useGravity_;
    }
    if (force || c->constraints_ != b->constraints) {
        const int f = c->constraints_;
        using RC = RigidbodyConstraints;
        rb->setLinearFactor(btVector3((f & RC::FreezePositionX) ? 0.0f : 1.0f, (f & RC::FreezePositionY) ? 0.0f : 1.0f,
                                      (f & RC::FreezePositionZ) ? 0.0f : 1.0f));
        rb->setAngularFactor(btVector3((f & RC::FreezeRotationX) ? 0.0f : 1.0f, (f & RC::FreezeRotationY) ? 0.0f : 1.0f,
                                       (f & RC::FreezeRotationZ) ? 0.0f : 1.0f));
        b->constraints = f;
    }
    if (force || c->collisionDetectionMode_ != b->cdm) {
        float r = 0.0f;
        if (c->collisionDetectionMode_ != CollisionDetectionMode::Discrete && !b->compound && !b->solids.empty() &&
            b->solids[0]->shape)
            r = b->solids[0]->innerRadius;
        rb->setCcdMotionThreshold(r);
        rb->setCcdSweptSphereRadius(r * 0.9f);
        b->cdm = c->collisionDetectionMode_;
    }
    // Read every step by DynamicsWorld::updateActivationState.
    b->sleepThreshold = c->sleepThreshold_;
}

void Scene::UpdateTriggerPoses(BodyImpl* b) {
    if (b->triggers.empty()) return;
    // c->local already contains the body's scale, so a plain product of the two transforms is
    // enough.
    const btTransform obj = ObjectWorld(b);
    for (ColliderImpl* c : b->triggers)
        if (c->object) c->object->setWorldTransform(obj * c->local);
}

// ---------------------------------------------------------------- per-step sync

void Scene::Sync(bool forStep, float dt) {
    Adopt();
    if (Physics::gravity() != appliedGravity) {
        appliedGravity = Physics::gravity();
        world->setGravity(physics_detail::ToBt(appliedGravity));
        for (BodyImpl* b : bodies)
            if (b->gravity && !b->kinematic) b->rb->setGravity(physics_detail::ToBt(appliedGravity));
    }
    for (ColliderImpl* c : descCheck) {
        c->queued = false;
        c->component->Describe(scratchDesc);
        if (!(scratchDesc == c->desc)) {
            c->desc = scratchDesc;
            c->shapeDirty = true;
            topologyDirty = true;
        }
    }
    descCheck.clear();
    for (int pass = 0; pass < 4; ++pass) {
        if (topologyDirty) Rebuild();
        if (SyncPoses(forStep)) break;
    }
    WakeTouching();  // before a re-add drops the moved statics' contacts
    if (readdPending) {  // rare (a layer changed): not worth a look at every record every step
        readdPending = false;
        for (BodyImpl* b : bodies)
            if (b->readd && b->inWorld) {
                RemoveFromWorld(b);
                AddToWorld(b);
                b->readd = false;
            } else if (b->readd) {
                readdPending = true;  // once it is back in the world
            }
        for (ColliderImpl* c : colliders)
            if (c->readd) {
                if (c->inWorld) {
                    RemoveFromWorld(c);
                    AddToWorld(c);
                }
                c->readd = false;
            }
    }
    if (forStep) {
        ApplyPending(dt);
        SyncJoints(dt);
    }
}

// Resizes a body without leaving the world, so its contact pairs survive. It covers only a body in
// the world with one shaped solid and no triggers; on false the caller falls back to BuildBody.
bool Scene::ResizeInPlace(BodyImpl* b, const Pose& walkedNow) {
    if (!b->inWorld || b->compound || !b->triggers.empty() || b->solids.size() != 1) return false;
    ColliderImpl* c = b->solids[0];
    if (!c->shape || c->childIndex != 0 || b->rb->getCollisionShape() != c->shape.get()) return false;
    Pose rel;
    if (!WalkChain(c->chain, b->component->transform(), c->desc.center, rel)) return false;
    const Vector3 bscale = walkedNow.scale;
    const Vector3 scale = bscale * rel.scale;
    if (!(scale == c->builtScale) && !ReshapeInPlace(c, scale)) return false;

    // From here on what BuildBody does for a body of one collider, minus leaving the world.
    c->walked = rel;
    c->local = btTransform(physics_detail::ToBt(rel.rotation), physics_detail::ToBt(bscale * rel.position));
    b->comFromObject = c->local;
    btVector3 inertia(0, 0, 0);
    c->shape->calculateLocalInertia(1.0f, inertia);
    b->unitInertia = inertia;
    SettleBody(b, c->shape.get(), walkedNow);
    ++b->buildSerial;  // its joints take the new frames
    world->updateSingleAabb(b->rb.get());
    return true;
}

void Scene::SettleBody(BodyImpl* b, btCollisionShape* shape, const Pose& pose) {
    btRigidBody* rb = b->rb.get();
    rb->setCollisionShape(shape);
    b->objectFromCom = b->comFromObject.inverse();
    const btMatrix3x3& turn = b->objectFromCom.getBasis();
    b->comShiftOnly = turn.getRow(0) == btVector3(1, 0, 0) && turn.getRow(1) == btVector3(0, 1, 0) &&
                      turn.getRow(2) == btVector3(0, 0, 1);
    ApplyBodySettings(b, true);
    const btTransform objectWorld(physics_detail::ToBt(pose.rotation), physics_detail::ToBt(pose.position));
    rb->setCenterOfMassTransform(objectWorld * b->comFromObject);
    rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b->walked = pose;
    b->poseValid = true;
    ++b->poseSerial;
}

void Scene::RememberPose(BodyImpl* b) {
    const Transform* t = b->transform;
    b->seenPosition = t->localPosition();
    b->seenRotation = t->localRotation();
    b->seenScale = t->localScale();
    b->seenParent = t->parent();
    b->seenParentIsBody = b->seenParent && b->directParent && b->directParent->transform == b->seenParent;
    b->seenParentSerial = b->seenParentIsBody ? b->directParent->poseSerial : 0;
    if (b->seenParent && !b->seenParentIsBody) {
        b->seenParent->localToWorldMatrix();  // validates the cached pose Unmoved reads (once: it rarely moves)
        b->seenParentStamp = b->seenParent->worldStamp();
    }
}

bool Scene::Unmoved(const BodyImpl* b) const {
    const Transform* t = b->transform;
    const Quaternion& q = t->localRotation();
    if (t->parent() != b->seenParent || !(t->localPosition() == b->seenPosition) || !(t->localScale() == b->seenScale) ||
        q.x != b->seenRotation.x || q.y != b->seenRotation.y || q.z != b->seenRotation.z || q.w != b->seenRotation.w)
        return false;
    if (!b->seenParent) return true;
    if (b->seenParentIsBody)  // synced just before this one
        return b->directParent && b->directParent->syncPass == syncPassId &&
               b->directParent->poseSerial == b->seenParentSerial &&
               b->directParent->transform == b->seenParent;
    // A parent that is no body: nothing above it moved while its cached pose stays valid under the same stamp.
    return b->seenParent->worldPoseCached() && b->seenParent->worldStamp() == b->seenParentStamp;
}

bool Scene::SyncNestedColliders(BodyImpl* b, bool& moved) {
    const Transform* bt = b->transform;
    for (const bool triggers : {false, true})
        for (ColliderImpl* c : triggers ? b->triggers : b->solids) {
            if (c->chain.empty()) continue;
            Pose rel;
            if (!WalkChain(c->chain, bt, c->desc.center, rel)) {
                topologyDirty = true;
                return false;
            }
            if (rel == c->walked) continue;
            if (!triggers || !(rel.scale == c->walked.scale)) {
                // A solid is part of the body's shape, and a trigger's size is built in: rebuild.
                b->shapeDirty = true;
                topologyDirty = true;
                return false;
            }
            c->walked = rel;
            c->local = btTransform(physics_detail::ToBt(rel.rotation), physics_detail::ToBt(b->walked.scale * rel.position));
            moved = true;
        }
    return true;
}

bool Scene::SyncPoses(bool forStep) {
    ++syncPassId;
    for (BodyImpl* b : bodyOrder) {
        Rigidbody* comp = b->component;
        if (forStep && (comp->hasMovePosition_ || comp->hasMoveRotation_)) {
            Transform* t = b->transform;
            if (comp->hasMovePosition_) t->set_position(comp->movePosition_);
            if (comp->hasMoveRotation_) t->set_rotation(comp->moveRotation_);
            comp->hasMovePosition_ = comp->hasMoveRotation_ = false;
        }
        Pose p;
        const Transform* own = b->transform;
        const bool unmoved = b->poseValid && Unmoved(b);
        if (unmoved && !b->kinematic) {
            // Nothing on its chain changed since it was walked or written: a walk would give
            // b->walked's bits, so there is nothing to resize or teleport (the common case).
            if (comp->settingsChanged_) {
                comp->settingsChanged_ = false;
                ApplyBodySettings(b, false);
            }
            if (!b->inWorld) continue;
            b->syncPass = syncPassId;
            bool moved = false;
            if (b->nestedColliders && !SyncNestedColliders(b, moved)) return false;
            if (moved) UpdateTriggerPoses(b);
            continue;
        }
        if (unmoved) {
            // Nothing on its chain changed since it was walked or written: the walk would give these bits.
            p = b->walked;
        } else if (b->directParent && b->directParent->syncPass == syncPassId && b->chain.size() > 1 &&
                   own->parent() == b->chain[1]) {
            // The parent body was just walked: one more level gives the same bits as a full walk.
            p = ComposeLocal(b->directParent->walked, own);
            p.rotation = p.raw.normalized();
        } else if (!WalkChain(b->chain, nullptr, Vector3(0.0f), p)) {
            topologyDirty = true;
            return false;
        }
        if (!(p.scale == b->walked.scale)) {
            // A body that only changed size (a squash, a grow tween) is rebuilt on its own;
            // when its hierarchy may have changed as well, the whole scene is rebuilt.
            if (topologyDirty || !CollidersAttached(b)) {
                b->shapeDirty = true;
                topologyDirty = true;
                return false;
            }
            // p is this step's walk, bit for bit.
            if (!ResizeInPlace(b, p)) BuildBody(b, &p);
        }
        if (comp->settingsChanged_) {
            comp->settingsChanged_ = false;
            ApplyBodySettings(b, false);
        }
        if (!b->inWorld) continue;
        btRigidBody* rb = b->rb.get();
        bool moved = false;
        if (b->kinematic) {
            const btTransform target = ToBt(p) * b->comFromObject;
            // Kinematic bodies sweep from their last pose, pushing what is in the way; a jump of
            // more than kTeleportDistance in one step is a teleport instead (no sweep velocity).
            if ((target.getOrigin() - rb->getInterpolationWorldTransform().getOrigin()).length2() >
                kTeleportDistance * kTeleportDistance)
                rb->setInterpolationWorldTransform(target);
            rb->setWorldTransform(target);
            moved = true;
        } else if (!(p == b->walked)) {
            // The transform was moved by hand (or with its parent): teleport, keeping the velocity.
            rb->setCenterOfMassTransform(ToBt(p) * b->comFromObject);
            rb->activate(true);
            moved = true;
        }
        b->walked = p;
        b->syncPass = syncPassId;
        if (!unmoved) {
            ++b->poseSerial;
            RememberPose(b);
        }
        if (b->nestedColliders && !SyncNestedColliders(b, moved)) return false;
        if (moved) UpdateTriggerPoses(b);
    }
    for (ColliderImpl* c : statics) {
        // Nothing above it has moved since it was last found where it is: no walk.
        Transform* own = c->chain[0];
        if (own->worldPoseCached() && own->worldStamp() == c->seenStamp) continue;
        Pose w;
        if (!WalkChain(c->chain, nullptr, c->desc.center, w)) {
            topologyDirty = true;
            return false;
        }
        // One sized to nothing has no object; it is watched for its size alone.
        if (c->object ? w == c->walked : w.scale == c->builtScale) {
            own->localToWorldMatrix();  // validates the cached pose the check above reads
            c->seenStamp = own->worldStamp();
            continue;
        }
        if (!(w.scale == c->builtScale)) {
            // Resized alone (seats breathing with the crowd, a pop from nothing): only this
            // collider is built anew.
            if (!topologyDirty && !c->shapeDirty && c->object && c->inWorld &&
                c->layer == ValidLayer(c->component->gameObject()->layer()) && ReshapeInPlace(c, w.scale)) {
                // Same kind of shape at the same address: it stays in the world with its pairs.
                c->walked = w;
                c->local = ToBt(w);
                c->object->setWorldTransform(c->local);
                world->updateSingleAabb(c->object.get());
                wakeAround.push_back(c->object.get());
                continue;
            }
            if (!topologyDirty && !c->shapeDirty) {
                DetachCollider(c);
                c->walked = w;
                c->layer = ValidLayer(c->component->gameObject()->layer());
                BuildShape(c, w.scale);
                PlaceCollider(c, nullptr);
                continue;
            }
            c->shapeDirty = true;
            topologyDirty = true;
            return false;
        }
        c->walked = w;
        c->local = ToBt(w);
        c->object->setWorldTransform(c->local);
        if (c->inWorld) {
            world->updateSingleAabb(c->object.get());
            wakeAround.push_back(c->object.get());
        }
    }
    return true;
}

void Scene::ApplyPending(float dt) {
    // Bodies outside the world skip the rest of the loop, so their pending forces and velocities
    // wait until they are in it.
    for (BodyImpl* b : bodyOrder) {
        Rigidbody* c = b->component;
        btRigidBody* rb = b->rb.get();
        b->drag = c->drag_;
        b->angularDrag = c->angularDrag_;
        b->written = false;
        if (!b->inWorld) continue;
        if (c->sleepRequest_ == 2) rb->activate(true);
        if (!b->kinematic) {
            // A velocity set by the user replaces the current one first, and the accumulated
            // forces are then added on top of it.
            if (c->velocitySet_) {
                rb->setLinearVelocity(physics_detail::ToBt(c->velocity_));
                if (c->velocity_ != Vec3::zero) rb->activate(true);
                c->velocitySet_ = false;
            }
            if (c->angularVelocitySet_) {
                rb->setAngularVelocity(physics_detail::ToBt(c->angularVelocity_));
                if (c->angularVelocity_ != Vec3::zero) rb->activate(true);
                c->angularVelocitySet_ = false;
            }
            if (c->hasForces_) {
                const float m = b->mass;
                // Forces and accelerations act over the step; impulses and velocity changes act at
                // once. With mass 2 and dt 0.02, a force of 10 adds 0.1 and an impulse of 4 adds
                // 2.
                const Vector3 dv = (c->force_ / m + c->acceleration_) * dt + c->impulse_ / m + c->velocityChange_;
                const btVector3 dw = rb->getInvInertiaTensorWorld() * physics_detail::ToBt(c->torque_ * dt + c->torqueImpulse_) +
                                     physics_detail::ToBt(c->angularAcceleration_ * dt + c->angularVelocityChange_);
                rb->setLinearVelocity(rb->getLinearVelocity() + physics_detail::ToBt(dv) * rb->getLinearFactor());
                rb->setAngularVelocity(rb->getAngularVelocity() + dw * rb->getAngularFactor());
                rb->activate(true);
            }
            // A sleep request comes last, so it overrides velocities and forces given in the same
            // step.
            if (c->sleepRequest_ == 1) {
                rb->setLinearVelocity(btVector3(0, 0, 0));
                rb->setAngularVelocity(btVector3(0, 0, 0));
                rb->setActivationState(ISLAND_SLEEPING);
            }
            b->preVelocity = FromBt(rb->getLinearVelocity());
        } else {
            c->velocitySet_ = c->angularVelocitySet_ = false;
            // A kinematic body's speed is how far SyncPoses moved it in this step: 0.1 in 0.02 s
            // gives 5. After a teleport both transforms agree and the result is zero.
            const btVector3 moved = rb->getWorldTransform().getOrigin() - rb->getInterpolationWorldTransform().getOrigin();
            b->preVelocity = dt > 0.0f ? FromBt(moved / dt) : Vec3::zero;
        }
        if (c->hasForces_) {
            c->force_ = c->acceleration_ = c->impulse_ = c->velocityChange_ = Vec3::zero;
            c->torque_ = c->angularAcceleration_ = c->torqueImpulse_ = c->angularVelocityChange_ = Vec3::zero;
            c->hasForces_ = false;
        }
        c->sleepRequest_ = 0;
        // Lets Writeback still store the final pose of a body that falls asleep during this step.
        b->activeBefore = rb->isActive();
    }
}

void Scene::Writeback() {
    for (BodyImpl* b : bodyOrder) {
        if (b->kinematic || !b->inWorld) continue;
        const bool parentWritten = b->parentBody && b->parentBody->written;
        if (!b->activeBefore && !b->rb->isActive() && !parentWritten) continue;
        const btTransform obj = ObjectWorld(b);
        const Vector3 pos = FromBt(obj.getOrigin());
        const Quaternion rot = FromBt(obj.getRotation());
        Transform* t = b->transform;
        Pose parent;
        if (b->directParent && (b->directParent->written || b->directParent->syncPass == syncPassId))
            parent = b->directParent->walked;  // current: written just before, or walked this step
        else if (b->chain.size() > 1 &&
                 !WalkChain(std::span<Transform* const>(b->chain).subspan(1), nullptr, Vec3::zero, parent))
            continue;
        if (b->chain.size() > 1) {
            const Quaternion inv = Quaternion::Inverse(parent.rotation);
            Vector3 s = parent.scale;
            for (int i = 0; i < 3; ++i)
                if (s[i] == 0.0f) s[i] = 1.0f;
            t->set_localPosition((inv * (pos - parent.position)) / s);
            t->set_localRotation(inv * rot);
        } else {
            t->set_localPosition(pos);
            t->set_localRotation(rot);
        }
        b->walked = b->chain.size() > 1 ? ComposeLocal(parent, t) : ComposeFirst(t);
        b->walked.rotation = b->walked.raw.normalized();
        b->written = true;
        ++b->poseSerial;
        RememberPose(b);
        if (!b->triggers.empty()) UpdateTriggerPoses(b);
    }
}

void Scene::Step(float dt) {
    Sync(true, dt);
    // With a maximum of 0 substeps Bullet takes exactly one step of length dt and keeps no
    // leftover time.
    world->stepSimulation(dt, 0, dt);
    CollectContacts();  // first, while Bullet's manifolds are still in the cache
    Writeback();
    // Runs last, when the transforms already hold the result of this step.
    Dispatch();
}

}  // namespace sw::physics_detail
