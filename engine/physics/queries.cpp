// Ray casts and sphere overlaps against the simulated colliders.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_scene.h"

namespace sw::physics_detail {
namespace {

// UseGlobal is resolved when the query runs, so a change to the global setting affects the next
// query.
bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers());
}

// Receives Bullet's hits for one ray. With all set it records each accepted hit; otherwise it
// keeps just the nearest in best and bestNormal.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    const Scene* scene = nullptr;
    Vector3 origin{0.0f};
    uint32_t mask = 0;
    bool triggers = true;
    std::vector<std::pair<float, std::pair<ColliderImpl*, btVector3>>>* all = nullptr;
    ColliderImpl* best = nullptr;
    btVector3 bestNormal{0, 0, 0};

    // Coarse filter run before the exact shape test. A body passes if any of its layer bits is in
    // the mask, so its single colliders are checked again in addSingleResult. Objects without a
    // user pointer are skipped.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* po = static_cast<const PhysObject*>(obj->getUserPointer());
        if (!po) return false;
        if (po->kind == ObjKind::Body) return (static_cast<const BodyImpl*>(po)->layerBits & mask) != 0;
        auto* c = static_cast<const ColliderImpl*>(po);
        if (c->trigger && !triggers) return false;
        return ((1u << c->layer) & mask) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet puts the child index in m_triangleIndex; -1 means no child
        // was given.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderImpl* c = scene->ResolveCollider(r.m_collisionObject, child);
        // Returning the unchanged fraction makes Bullet carry on as if there had been no hit, so a
        // filtered collider does not hide those behind it.
        if (!c || !((1u << c->layer) & mask) || (c->trigger && !triggers)) return m_closestHitFraction;
        // A ray that starts inside a collider never reports it.
        bool inside = false;
        scene->ClosestPoint(c, origin, &inside);
        if (inside) return m_closestHitFraction;
        // Only the rotation is applied, since a normal is a direction and must not be moved by the
        // object's position.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0.0f) n.normalize();
        if (all) {
            all->push_back({r.m_hitFraction, {c, n}});
            // The fraction is not lowered here; a shorter ray would lose the hits farther along.
            return m_closestHitFraction;
        }
        // The fraction starts at 1, so the test on best lets in a first hit exactly at the ray's
        // end. Lowering it afterwards lets Bullet pass over anything farther away.
        if (!best || r.m_hitFraction < m_closestHitFraction) {
            best = c;
            bestNormal = n;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
    }
};

void FillHit(ColliderImpl* c, const Vector3& point, const Vector3& normal, float distance, RaycastHit& hit) {
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    hit.collider = c->component;
    Rigidbody* rb = c->body ? c->body->component : nullptr;
    hit.rigidbody = rb;
    // A collider on a body reports the body's transform, which may belong to another object than
    // the collider's own.
    hit.transform = rb ? rb->transform() : c->component->transform();
}

}  // namespace

bool Scene::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance, int mask,
                    QueryTriggerInteraction q, std::vector<RaycastHit>* allHits) {
    const Vector3 dir = Vec3::Normalized(direction);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (dir == Vec3::zero || !(maxDistance > 0.0f)) return false;
    // An endless ray ends just past the far corner of everything simulated.
    btVector3 mn, mx;
    broadphase->getBroadphaseAabb(mn, mx);
    float reach = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the low or high side of each axis: i = 5 gives high x, low y,
        // high z.
        btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
        reach = std::max(reach, (corner - ToBt(origin)).length());
    }
    // Bullet needs a finite end point. With an infinite maxDistance and the farthest corner 50
    // away, the ray is 51 long. Hit fractions are relative to this length, so 0.5 means a distance
    // of 25.5.
    const float length = std::min(maxDistance, reach + 1.0f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);

    RayCallback cb;
    cb.scene = this;
    cb.origin = origin;
    cb.mask = static_cast<uint32_t>(mask);
    cb.triggers = HitsTriggers(q);
    std::vector<std::pair<float, std::pair<ColliderImpl*, btVector3>>> found;
    if (allHits) cb.all = &found;
    world->rayTest(from, to, cb);
    if (allHits) {
        allHits->clear();
        // Hits do not arrive in order of distance. Equal distances are ordered by id to keep the
        // result repeatable.
        std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : x.second.first->id < y.second.first->id;
        });
        for (const auto& f : found) {
            RaycastHit h;
            FillHit(f.second.first, origin + dir * (length * f.first), FromBt(f.second.second), length * f.first, h);
            allHits->push_back(h);
        }
        return !allHits->empty();
    }
    if (!cb.best) return false;
    if (hit) FillHit(cb.best, origin + dir * (length * cb.m_closestHitFraction), FromBt(cb.bestNormal),
                     length * cb.m_closestHitFraction, *hit);
    return true;
}

void Scene::OverlapSphere(const Vector3& center, float radius, int mask, QueryTriggerInteraction q,
                          std::vector<Collider*>& out) {
    out.clear();
    // A negative radius would turn the search box inside out. Zero is valid and tests a single
    // point.
    radius = std::max(0.0f, radius);
    const bool triggers = HitsTriggers(q);
    struct Gather final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* objects = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            objects->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } gather;
    // The buffer belongs to the scene and is reused between calls, so two overlap queries must not
    // run on one scene at the same time.
    scratchObjects.clear();
    gather.objects = &scratchObjects;
    const btVector3 r(radius, radius, radius);
    // The box only yields candidates, as its corners reach beyond the sphere; test() then measures
    // the real distance.
    broadphase->aabbTest(ToBt(center) - r, ToBt(center) + r, gather);
    const uint32_t m = static_cast<uint32_t>(mask);
    auto test = [&](ColliderImpl* c) {
        if (!c->shape || !((1u << c->layer) & m) || (c->trigger && !triggers)) return;
        bool inside = false;
        const Vector3 p = ClosestPoint(c, center, &inside);
        // The inside flag counts a centre deep within a collider even if the surface is farther
        // off than the radius. Squares avoid a root, and touching counts: at radius 2 and distance
        // 2, 4 <= 4 passes.
        if (inside || Vec3::SqrMagnitude(p - center) <= radius * radius) out.push_back(c->component);
    };
    for (const btCollisionObject* obj : scratchObjects) {
        auto* po = static_cast<PhysObject*>(obj->getUserPointer());
        if (!po) continue;
        if (po->kind == ObjKind::Body) {
            // One body can stand for several colliders, each judged by its own layer and shape.
            for (ColliderImpl* c : static_cast<BodyImpl*>(po)->solids) test(c);
        } else {
            test(static_cast<ColliderImpl*>(po));
        }
    }
    // Sorting by instance id makes the result independent of the broadphase's visiting order.
    std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->InstanceId() < y->InstanceId(); });
}

}  // namespace sw::physics_detail
