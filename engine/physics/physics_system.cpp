// The world system that owns the simulation, and the static Physics API that
// reaches the current world's system.
#include "engine/core/log.h"
#include "engine/physics/physics_scene.h"

namespace sw {

namespace {

// Whatever hook was set before ours, kept so that OnLayerChanged can pass the call on.
void (*g_previousLayerHook)(GameObject*) = nullptr;

// Finds the system through the object's own world, not World::Current(), so a change in a world
// that is not current still reaches the right scene.
void OnLayerChanged(GameObject* go) {
    if (auto* sys = go->world().GetSystem<PhysicsSystem>()) sys->scene().LayerChanged(go);
    if (g_previousLayerHook) g_previousLayerHook(go);
}

void InstallLayerHook() {
    // Without this check a second PhysicsSystem would save OnLayerChanged as its own previous
    // hook, and the next layer change would recurse without end.
    if (GameObject::onLayerChanged == &OnLayerChanged) return;
    g_previousLayerHook = GameObject::onLayerChanged;
    GameObject::onLayerChanged = &OnLayerChanged;
}

// Returns null when there is no current world or it has no PhysicsSystem, so callers have to test
// the result. The error is logged only once per process.
PhysicsSystem* CurrentSystem() {
    World* w = World::Current();
    PhysicsSystem* sys = w ? w->GetSystem<PhysicsSystem>() : nullptr;
    if (!sys) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            Log::Error("Physics query without a PhysicsSystem: call world.AddSystem<PhysicsSystem>() first");
        }
    }
    return sys;
}

}  // namespace

// Runs from each PhysicsSystem constructor, so a second system registers the same names and types
// again.
void RegisterPhysicsComponents() {
    ComponentTypes::Register<Rigidbody>("Rigidbody");
    ComponentTypes::Register<BoxCollider>("BoxCollider");
    ComponentTypes::Register<SphereCollider>("SphereCollider");
    ComponentTypes::Register<CapsuleCollider>("CapsuleCollider");
    ComponentTypes::Register<MeshCollider>("MeshCollider");
    ComponentTypes::Register<HingeJoint>("HingeJoint");
    ComponentTypes::Register<SpringJoint>("SpringJoint");
    ComponentTypes::Register<CharacterJoint>("CharacterJoint");
}

PhysicsSystem::PhysicsSystem() : scene_(std::make_unique<physics_detail::Scene>()) {
    RegisterPhysicsComponents();
    InstallLayerHook();
}

// Defined here because deleting the scene through its unique_ptr needs the complete Scene type,
// which physics_scene.h provides.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::FixedStep(float dt) { scene_->Step(dt); }

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                            int layerMask, QueryTriggerInteraction q) {
    // With autoSyncTransforms off, the query sees the scene as the last step or sync left it, and
    // the caller has to call SyncTransforms to bring in newer moves.
    if (Physics::autoSyncTransforms) scene_->Sync(false, 0.0f);
    return scene_->Raycast(origin, direction, hit, maxDistance, layerMask, q, nullptr);
}

void PhysicsSystem::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                               QueryTriggerInteraction q, std::vector<RaycastHit>& out) {
    if (Physics::autoSyncTransforms) scene_->Sync(false, 0.0f);
    // Scene::Raycast returns on a zero direction or a non-positive distance before it clears the
    // list, so without this line old hits would remain in out.
    out.clear();
    // Passing the list instead of a hit pointer selects the mode that collects every accepted hit.
    scene_->Raycast(origin, direction, nullptr, maxDistance, layerMask, q, &out);
}

void PhysicsSystem::OverlapSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction q,
                                  std::vector<Collider*>& out) {
    if (Physics::autoSyncTransforms) scene_->Sync(false, 0.0f);
    scene_->OverlapSphere(position, radius, layerMask, q, out);
}

void PhysicsSystem::SyncTransforms() { scene_->Sync(false, 0.0f); }

PhysicsSystem::Stats PhysicsSystem::stats() const {
    Stats s;
    s.bodies = static_cast<int>(scene_->bodies.size());
    s.colliders = static_cast<int>(scene_->colliders.size());
    s.joints = static_cast<int>(scene_->joints.size());
    s.contactPairs = static_cast<int>(scene_->previousOrder.size());
    s.messages = scene_->lastMessageCount;
    return s;
}

// ---------------------------------------------------------------- static API

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    PhysicsSystem* sys = CurrentSystem();
    return sys && sys->Raycast(origin, direction, nullptr, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
    // Reset first, so a miss or an absent system leaves a default hit and not the values of an
    // earlier cast.
    hit = RaycastHit{};
    PhysicsSystem* sys = CurrentSystem();
    return sys && sys->Raycast(origin, direction, &hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    if (PhysicsSystem* sys = CurrentSystem()) sys->RaycastAll(origin, direction, maxDistance, layerMask, q, out);
    return out;
}

// Convenience form that allocates a new vector per call; OverlapSphereNonAlloc does the work.
std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    OverlapSphereNonAlloc(position, radius, out, layerMask, q);
    return out;
}

// Fills the caller's vector, whose capacity can be reused from call to call, and returns the
// number found.
int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::vector<Collider*>& results,
                                   int layerMask, QueryTriggerInteraction q) {
    // Cleared before the system is looked up, so an absent system gives 0 and an empty list, not
    // stale colliders.
    results.clear();
    if (PhysicsSystem* sys = CurrentSystem()) sys->OverlapSphere(position, radius, layerMask, q, results);
    return static_cast<int>(results.size());
}

void Physics::SyncTransforms() {
    if (PhysicsSystem* sys = CurrentSystem()) sys->SyncTransforms();
}

}  // namespace sw
