// Collider components, their Bullet shapes, and closest points on them.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/physics/physics_scene.h"

namespace sw {

using physics_detail::FromBt;
using physics_detail::ToBt;

// ---------------------------------------------------------------- components

Collider::~Collider() {
    // impl_ is set only while the collider is registered with a scene, so one that was already
    // disabled is not removed again.
    if (impl_) impl_->scene->RemoveCollider(this);
}

void Collider::OnEnable() {
    if (auto* sys = world().GetSystem<PhysicsSystem>()) sys->scene().AddCollider(this);
}

void Collider::OnDisable() {
    if (impl_) impl_->scene->RemoveCollider(this);
}

// An unregistered collider has nothing to check, so the call does nothing then.
void Collider::Changed() {
    if (impl_) impl_->scene->QueueCheck(impl_);
}

void Collider::Reflect(Reflector& r) {
    // The derived Reflect methods call this one first, so the check is queued before their fields
    // are written. It must not read those fields until later.
    Changed();
    r("isTrigger", isTrigger_);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object and walks up to the root. A disabled or inactive
    // Rigidbody is passed over, and the search goes on to the parents.
    for (const Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// World-space box around the shape. An unregistered collider, one without a shape, or one whose
// body is not in the world gives the default bounds.
ColliderBounds Collider::bounds() const {
    ColliderBounds b;
    if (!impl_) return b;
    physics_detail::Scene* s = impl_->scene;
    if (Physics::autoSyncTransforms) s->Sync(false, 0.0f);
    // impl_ is tested again because Sync ran in between and may have changed the registration.
    if (!impl_ || !impl_->shape) return b;
    btTransform t;
    if (!s->ColliderWorld(impl_, t)) return b;
    btVector3 mn, mx;
    impl_->shape->getAabb(t, mn, mx);
    b.center = FromBt((mn + mx) * 0.5f);
    // Extents are half sizes: from 1 to 3 on an axis gives center 2 and extent 1.
    b.extents = FromBt((mx - mn) * 0.5f);
    return b;
}

// Returns the position itself when it lies inside the collider or when there is no shape to
// measure against.
Vector3 Collider::ClosestPoint(const Vector3& position) const {
    if (!impl_) return position;
    physics_detail::Scene* s = impl_->scene;
    if (Physics::autoSyncTransforms) s->Sync(false, 0.0f);
    if (!impl_) return position;
    return s->ClosestPoint(impl_, position, nullptr);
}

void BoxCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center_);
    r("size", size_);
}

// Writes every field, including those a box does not use, so a reused description keeps nothing
// from an earlier one. The type number selects the branch in PrimitiveOf and BuildShape.
void BoxCollider::Describe(ShapeDesc& out) const {
    out.type = 0;
    out.center = center_;
    out.size = size_;
    out.radius = 0.0f;
    out.height = 0.0f;
    out.direction = 1;
    out.trigger = isTrigger_;
    out.points.clear();
}

void SphereCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center_);
    r("radius", radius_);
}

void SphereCollider::Describe(ShapeDesc& out) const {
    out.type = 1;
    out.center = center_;
    out.size = Vector3(0.0f);
    out.radius = radius_;
    out.height = 0.0f;
    out.direction = 1;
    out.trigger = isTrigger_;
    out.points.clear();
}

void CapsuleCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center_);
    r("radius", radius_);
    r("height", height_);
    r("direction", direction_);
}

void CapsuleCollider::Describe(ShapeDesc& out) const {
    out.type = 2;
    out.center = center_;
    out.size = Vector3(0.0f);
    out.radius = radius_;
    out.height = height_;
    // The direction later indexes the scale vector, so it must stay within 0 to 2 (x, y, z).
    out.direction = std::clamp(direction_, 0, 2);
    out.trigger = isTrigger_;
    out.points.clear();
}

void MeshCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("convex", convex_);
    r("points", points_);
}

void MeshCollider::Describe(ShapeDesc& out) const {
    out.type = 3;
    // A mesh has no center of its own; any offset is already part of its points.
    out.center = Vector3(0.0f);
    out.size = Vector3(0.0f);
    out.radius = 0.0f;
    out.height = 0.0f;
    out.direction = 1;
    out.trigger = isTrigger_;
    out.points = points_;
}

void MeshCollider::OnEnable() {
    // Runs before the base OnEnable, so the points are in place when the collider is registered.
    // Points already present are kept, also when the collider is enabled again.
    if (points_.empty() && pointsFromMesh) pointsFromMesh(*gameObject(), points_);
    if (!convex_) {
        Log::Warning("MeshCollider on '" + name() +
                     "' is not convex; only convex mesh colliders are simulated, so it acts as its convex hull");
    }
    if (points_.empty()) Log::Warning("MeshCollider on '" + name() + "' has no points; it collides with nothing");
    Collider::OnEnable();
}

// ---------------------------------------------------------------- shapes

namespace physics_detail {

namespace {

// A box, sphere or capsule of a collider at a world scale.
struct Primitive {
    int type = -1;  // 0 box, 1 sphere, 2 capsule
    btVector3 halfExtents{0, 0, 0};
    float margin = 0.0f;
    float radius = 0.0f;
    float cylinder = 0.0f;  // capsule: length of the straight part
    int axis = 1;
    // Smallest half extent of a box, or the radius of a sphere or capsule.
    float innerRadius = 0.0f;
};

// False when `d` is not a primitive or is degenerate at `scale` (no shape).
bool PrimitiveOf(const Collider::ShapeDesc& d, const Vector3& scale, Primitive& out) {
    // A mirrored object has negative scale, but sizes must stay positive.
    const Vector3 s = glm::abs(scale);
    out.type = d.type;
    switch (d.type) {
        case 0: {
            const Vector3 he = glm::abs(d.size) * s * 0.5f;
            const float mn = std::min({he.x, he.y, he.z});
            // One flat side is enough to leave the box without a shape.
            if (!(mn > 0.0f)) return false;
            out.halfExtents = ToBt(he);
            // The margin shrinks with thin boxes so it never takes up more than a fifth of the
            // smallest half extent. A box 0.1 thick has mn = 0.05 and gets 0.01; a unit box has mn
            // = 0.5 and gets the cap of 0.04.
            out.margin = std::min(0.04f, 0.2f * mn);
            out.innerRadius = mn;
            return true;
        }
        case 1:
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 2, 3) becomes 1.5.
            out.radius = std::fabs(d.radius) * std::max({s.x, s.y, s.z});
            out.innerRadius = out.radius;
            return out.radius > 0.0f;
        case 2: {
            out.axis = d.direction;
            const int axis = d.direction;
            // The larger scale of the two axes across the capsule sets its radius; the scale along
            // its axis affects only the height.
            const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            out.radius = std::fabs(d.radius) * across;
            if (!(out.radius > 0.0f)) return false;
            // The described height includes both round caps, while Bullet wants only the straight
            // part. Height 2 and radius 0.5 leave 1; height 0.8 would leave -0.2 and is raised to
            // 0, which makes a ball.
            out.cylinder = std::max(0.0f, std::fabs(d.height) * s[axis] - 2.0f * out.radius);
            out.innerRadius = out.radius;
            return true;
        }
        default:
            return false;
    }
}

// Constructs the shape into `place` (the storage of a shape of the same kind) or anew.
btCollisionShape* Construct(const Primitive& p, void* place) {
    auto make = [place]<class T, class... A>(std::type_identity<T>, A... args) -> T* {
        // With a place given, no memory is allocated and the existing owner keeps owning the
        // storage.
        return place ? new (place) T(args...) : new T(args...);
    };
    switch (p.type) {
        case 0: {
            btBoxShape* box = make(std::type_identity<btBoxShape>(), p.halfExtents);
            // For a box Bullet takes the margin out of the inner dimensions, so the outer size
            // stays as described.
            box->setMargin(p.margin);
            return box;
        }
        case 1: return make(std::type_identity<btSphereShape>(), p.radius);
        default:
            if (p.axis == 0) return make(std::type_identity<btCapsuleShapeX>(), p.radius, p.cylinder);
            if (p.axis == 1) return make(std::type_identity<btCapsuleShape>(), p.radius, p.cylinder);
            return make(std::type_identity<btCapsuleShapeZ>(), p.radius, p.cylinder);
    }
}

}  // namespace

bool Scene::ReshapeInPlace(ColliderImpl* c, const Vector3& scale) {
    Primitive prim;
    // Everything is checked before the old shape is destroyed, so a false return leaves it intact.
    // Hulls end here too, as PrimitiveOf refuses them. The caller must make sure that the
    // description still has the type the shape was built from, since the storage fits only that
    // kind.
    if (!c->shape || !PrimitiveOf(c->desc, scale, prim)) return false;
    // The same constructor on the same storage: exactly the shape BuildShape
    // would make, at the same address, so the body and its pairs keep pointing at it.
    btCollisionShape* shape = c->shape.get();
    // The new object starts without a user pointer, so the old one is saved and put back.
    void* user = shape->getUserPointer();
    std::destroy_at(shape);
    Construct(prim, shape)->setUserPointer(user);
    c->innerRadius = prim.innerRadius;
    c->builtScale = scale;
    return true;
}

// Replaces the shape, so the caller must not leave Bullet pointing at the old one. A degenerate or
// empty description leaves no shape and an inner radius of 0, but the scale is still recorded.
void Scene::BuildShape(ColliderImpl* c, const Vector3& scale) {
    c->shape.reset();
    c->innerRadius = 0.0f;
    c->builtScale = scale;
    const Collider::ShapeDesc& d = c->desc;
    switch (d.type) {
        case 0:
        case 1:
        case 2: {
            Primitive prim;
            if (!PrimitiveOf(d, scale, prim)) break;
            c->shape.reset(Construct(prim, nullptr));
            c->innerRadius = prim.innerRadius;
            break;
        }
        default: {
            if (d.points.empty()) break;
            std::vector<float> coords;
            coords.reserve(d.points.size() * 3);
            for (const Vector3& p : d.points) {
                // The scale is baked into the points, because the collider's transform carries
                // only position and rotation.
                Vector3 q = p * scale;
                coords.push_back(q.x);
                coords.push_back(q.y);
                coords.push_back(q.z);
            }
            btConvexHullComputer hull;
            // Reduces the cloud to its corner points; the two zeros ask for no shrinking. Points
            // inside the hull are not added to the shape.
            hull.compute(coords.data(), 3 * static_cast<int>(sizeof(float)), static_cast<int>(d.points.size()), 0.0f,
                         0.0f);
            if (hull.vertices.size() == 0) break;
            auto shape = std::make_unique<btConvexHullShape>();
            btVector3 mn(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), mx = -mn;
            for (int i = 0; i < hull.vertices.size(); ++i) {
                // The false skips the bounding box update per point; it is done once after the
                // loop.
                shape->addPoint(hull.vertices[i], false);
                mn.setMin(hull.vertices[i]);
                mx.setMax(hull.vertices[i]);
            }
            shape->recalcLocalAabb();
            shape->setMargin(0.01f);
            btVector3 ext = (mx - mn) * 0.5f;
            // Half the thinnest side of the hull's box, so points lying in one axis-aligned plane
            // give 0.
            c->innerRadius = std::max(0.0f, std::min({ext.x(), ext.y(), ext.z()}));
            c->shape = std::move(shape);
            break;
        }
    }
    if (c->shape) c->shape->setUserPointer(c);
}

// A collider with its own Bullet object uses that object's transform. Otherwise it is part of a
// body, and the result is false unless the body is in the world and the collider has a child
// index.
bool Scene::ColliderWorld(const ColliderImpl* c, btTransform& out) const {
    if (c->object) {
        out = c->object->getWorldTransform();
        return true;
    }
    const BodyImpl* b = c->body;
    if (!b || !b->rb || !b->inWorld || c->childIndex < 0) return false;
    if (b->compound)
        out = b->rb->getWorldTransform() * b->compound->getChildTransform(c->childIndex);
    else
        out = b->rb->getWorldTransform();
    return true;
}

// Goes back from a Bullet object to the collider. The user pointer leads either straight to a
// collider or to a body, whose solids stand in the same order as its compound's children. Without
// a compound the child index is ignored.
ColliderImpl* Scene::ResolveCollider(const btCollisionObject* obj, int childIndex) const {
    auto* po = static_cast<PhysObject*>(obj->getUserPointer());
    if (!po) return nullptr;
    if (po->kind != ObjKind::Body) return static_cast<ColliderImpl*>(po);
    auto* b = static_cast<BodyImpl*>(po);
    if (b->solids.empty()) return nullptr;
    if (!b->compound) return b->solids[0];
    if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return nullptr;
    return b->solids[static_cast<size_t>(childIndex)];
}

Vector3 Scene::ClosestPoint(const ColliderImpl* c, const Vector3& p, bool* inside) const {
    // Stays false on the early returns, so a caller can tell a missing answer from a point that is
    // really inside, although both return p.
    if (inside) *inside = false;
    btTransform t;
    if (!c->shape || !ColliderWorld(c, t)) return p;
    const btVector3 wp = ToBt(p);
    // The transform has no scale, so distances in local space equal those in the world.
    const btVector3 lp = t.invXform(wp);
    btVector3 q = lp;
    bool in = false;
    switch (c->shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // The margin is included, so this is the surface that the description asked for.
            btVector3 he = static_cast<const btBoxShape*>(c->shape.get())->getHalfExtentsWithMargin();
            q.setValue(btClamped(lp.x(), -he.x(), he.x()), btClamped(lp.y(), -he.y(), he.y()),
                       btClamped(lp.z(), -he.z(), he.z()));
            in = q == lp;
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            btScalar r = static_cast<const btSphereShape*>(c->shape.get())->getRadius();
            btScalar len = lp.length();
            in = len <= r;
            // Reached only when len exceeds r, so len is not zero. With r = 1 and len = 4 the
            // point is scaled by 0.25 onto the surface.
            if (!in) q = lp * (r / len);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(c->shape.get());
            int up = cap->getUpAxis();
            // The half height covers the straight part only. The point is first clamped to that
            // segment, and the rest is then a sphere test around the nearest segment point.
            btScalar hh = cap->getHalfHeight(), r = cap->getRadius();
            btVector3 seg(0, 0, 0);
            seg[up] = btClamped(lp[up], -hh, hh);
            btVector3 dvec = lp - seg;
            btScalar len = dvec.length();
            in = len <= r;
            if (!in) q = seg + dvec * (r / len);
            break;
        }
        default: {
            btGjkEpaSolver2::sResults res;
            // Takes the world-space point as a sphere of radius 0. Its witness point is in world
            // space as well, so it is returned directly instead of going through t again.
            btScalar dist = btGjkEpaSolver2::SignedDistance(wp, 0.0f, static_cast<const btConvexShape*>(c->shape.get()),
                                                            t, res);
            if (dist <= 0.0f) {
                in = true;
                break;
            }
            if (dist < SIMD_INFINITY) return FromBt(res.witnesses[0]);
            return p;  // GJK gave up: no answer
        }
    }
    if (inside) *inside = in;
    if (in) return p;
    return FromBt(t * q);
}

}  // namespace physics_detail
}  // namespace sw
