#include "game/targets/hit_reactions.h"

#include "engine/physics/physics.h"
#include "game/targets/sticky_props.h"

namespace game {

namespace {

// One row of the method table: call runs the method, while has only tests whether a target could
// run it.
struct BindableMethod {
    std::string name;
    CollisionEvent::Method call;
    bool (*has)(const sw::GameObject*);
};

std::vector<BindableMethod>& Methods() {
    // Created on first use, so methods can be registered during static initialisation, whatever
    // order the source files are initialised in.
    static std::vector<BindableMethod> methods;
    return methods;
}

// Every implementation of I on an active object of `root`'s hierarchy, as
// handles: listeners may change the hierarchy while they are told.
template <class I>
std::vector<sw::Ref<sw::Component>> Implementations(const sw::GameObject* root) {
    std::vector<sw::Ref<sw::Component>> out;
    for (sw::Component* c : root->GetComponentsInChildren<sw::Component>())
        if (dynamic_cast<I*>(c)) out.emplace_back(c);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- CollisionEvent

void CollisionEvent::Add(const char* name, Method m, bool (*has)(const sw::GameObject*)) {
    // Registering a name again overwrites its row, so names stay unique and the lookups can stop
    // at the first match.
    for (BindableMethod& b : Methods())
        if (b.name == name) {
            b.call = m;
            b.has = has;
            return;
        }
    Methods().push_back({name, m, has});
}

CollisionEvent::Method CollisionEvent::Find(std::string_view name) {
    for (const BindableMethod& b : Methods())
        if (b.name == name) return b.call;
    return nullptr;
}

// An unknown name and a target without the component both give false; nothing is called.
bool CollisionEvent::CanRun(std::string_view name, const sw::GameObject* target) {
    for (const BindableMethod& b : Methods())
        if (b.name == name) return b.has(target);
    return false;
}

void CollisionEvent::Invoke(sw::GameObject* hitObject, sw::Collider* other) const {
    for (const CollisionEventBinding& b : bindings) {
        sw::GameObject* target = b.target.Get();
        if (!target) continue;
        // A name that is not registered is skipped without a message, and so is the false a method
        // returns when its component is missing.
        if (Method m = Find(b.method)) m(target, hitObject, other);
    }
    listeners.Raise(hitObject, other);
}

// ---------------------------------------------------------------- CanHitOther

void CanHitOther::Reflect(sw::Reflector& r) {
    r("_allowMultipleHits", _allowMultipleHits);
}

void CanHitOther::OnCollisionEnter(const sw::Collision& collision) {
    // The character comes first because a listener such as ReplaceObjectOnHit may destroy this
    // prop.
    HandleHitOnCharacter(collision);
    HandleHitOnMisc(collision);
}

void CanHitOther::HandleHitOnCharacter(const sw::Collision& collision) {
    IHittableCharacter* character = FindInSelfOrAncestors<IHittableCharacter>(collision.gameObject);
    // Without _allowMultipleHits the flag covers all characters together: after hitting one
    // spectator, the prop no longer reports a hit on a second one.
    if (!character || (_hasCollidedWithCharacter && !_allowMultipleHits)) return;
    _hasCollidedWithCharacter = true;
    character->OnHit(gameObject());
}

void CanHitOther::HandleHitOnMisc(const sw::Collision& collision) {
    // Whatever is touched first uses up the listeners. A prop that hits the floor and then a
    // spectator tells them only about the floor, though the spectator still gets OnHit.
    if (!hasCollided) {
        for (const auto& ref : Implementations<IListenForCollision>(gameObject()))
            if (auto* listener = dynamic_cast<IListenForCollision*>(ref.Get()))
                listener->OnHitOther(collision.gameObject, collision.collider);
    }
    // Set after the loop, so HasCollided() is still false while the listeners run on the first
    // collision.
    hasCollided = true;
}

// ---------------------------------------------------------------- ListenForCollision

void ListenForCollision::Reflect(sw::Reflector& r) {
    r("mode", mode);
    r("state", state);
    r("method", method);
}

void ListenForCollision::Raise(CollisionMode m, CollisionState s, sw::GameObject* go, sw::Collider* c) {
    // Both settings must match, so one component serves a single kind of contact; reacting to
    // enter and exit takes two.
    if (mode != m || state != s) return;
    method.Invoke(go, c);
}

void ListenForCollision::OnTriggerEnter(sw::Collider* other) {
    if (other) Raise(CollisionMode::OnTrigger, CollisionState::OnEnter, other->gameObject(), other);
}
void ListenForCollision::OnTriggerStay(sw::Collider* other) {
    if (other) Raise(CollisionMode::OnTrigger, CollisionState::OnStay, other->gameObject(), other);
}
void ListenForCollision::OnTriggerExit(sw::Collider* other) {
    if (other) Raise(CollisionMode::OnTrigger, CollisionState::OnExit, other->gameObject(), other);
}
void ListenForCollision::OnCollisionEnter(const sw::Collision& c) {
    Raise(CollisionMode::OnCollision, CollisionState::OnEnter, c.gameObject, c.collider);
}
void ListenForCollision::OnCollisionStay(const sw::Collision& c) {
    Raise(CollisionMode::OnCollision, CollisionState::OnStay, c.gameObject, c.collider);
}
void ListenForCollision::OnCollisionExit(const sw::Collision& c) {
    Raise(CollisionMode::OnCollision, CollisionState::OnExit, c.gameObject, c.collider);
}

// ---------------------------------------------------------------- shards

sw::Collider* Shard::Collider() const {
    return coll.Get();
}
void Shard::SetCollider(sw::Collider* c) {
    coll = c;
}
void Shard::Reflect(sw::Reflector& r) {
    r("coll", coll);
}

void MakeIntoShardsOnHit::OnHitOther(sw::GameObject* /*hitObject*/, sw::Collider* /*other*/) {
    std::vector<sw::Ref<Shard>> shards;
    for (Shard* s : gameObject()->GetComponentsInChildren<Shard>()) shards.emplace_back(s);
    for (const auto& ref : shards) {
        Shard* shard = ref.Get();
        if (!shard) continue;
        sw::GameObject* go = shard->gameObject();
        sw::Rigidbody* rb = go->GetComponent<sw::Rigidbody>();
        if (!rb) rb = go->AddComponent<sw::Rigidbody>();
        rb->set_collisionDetectionMode(sw::CollisionDetectionMode::Continuous);
        if (sw::Collider* c = shard->Collider()) {
            c->set_enabled(true);
        } else {
            go->AddComponent<sw::MeshCollider>()->set_convex(true);
        }
        // Debris clean-up starts with the break: the intact prop stays while nobody looks.
        if (ObjectDisabler* cleanUp = go->GetComponent<ObjectDisabler>(); cleanUp && !cleanUp->enabled())
            cleanUp->Arm();
    }
}

// ---------------------------------------------------------------- ReplaceObjectOnHit

void ReplaceObjectOnHit::Reflect(sw::Reflector& r) {
    r("ReplaceWithObject", ReplaceWithObject);
    r("KeepParentVelocity", KeepParentVelocity);
    r("OnlyOnCharacterHit", OnlyOnCharacterHit);
}

void ReplaceObjectOnHit::OnHitOther(sw::GameObject* hitObject, sw::Collider* /*other*/) {
    // The hit collider may sit on a limb, so the character is searched for upwards from the hit
    // object.
    if (!OnlyOnCharacterHit || FindInSelfOrAncestors<IHittableCharacter>(hitObject)) Replace(gameObject());
}

void ReplaceObjectOnHit::Replace(sw::GameObject* parent) {
    const sw::GameObject* replacement = ReplaceWithObject.Get();
    if (!replacement || !parent) return;
    sw::Transform* from = parent->transform();
    sw::GameObject* copy = world().Instantiate(replacement, from->position(), from->localRotation());
    // The prop is destroyed only once its copy exists; if nothing was created, it stays in place.
    if (!copy) return;
    if (KeepParentVelocity) {
        const sw::Rigidbody* body = parent->GetComponent<sw::Rigidbody>();
        const sw::Vector3 v = body ? body->velocity() : sw::Vec3::zero;
        // Only bodies on the copy's direct children take the velocity, so the pieces must sit
        // right below its root. If the prop has no body, they are set to zero.
        for (sw::Transform* child : copy->transform()->children())
            if (sw::Rigidbody* rb = child->gameObject()->GetComponent<sw::Rigidbody>()) rb->set_velocity(v);
    }
    sw::Destroy(parent);
}

}  // namespace game
