// Props that react to what they hit (or what hits them). Each reaction is a
// small component the prop author places; they combine freely on one prop.
//
//   CanHitOther          on a hitting object: tells a hit character (IHittableCharacter)
//                        and, on the prop's first collision only, every collision
//                        listener (IListenForCollision) in the prop's own hierarchy
//   ListenForCollision   raises an authored event (other object, other collider) for one
//                        chosen kind of contact: trigger or collision; enter, stay or exit
//   MakeIntoShardsOnHit  frees its Shard pieces as physics bodies
//   ReplaceObjectOnHit   swaps the prop for its broken version
//
// Sticking props and the off-screen cleanup are in sticky_props.h.
//
// Authored events: a CollisionEvent holds bindings of an object and one of
// the bindable methods (CollisionEvent::Register). In content:
//   "method": {"bindings": [{"target": "#Tip", "method": "StickyObjectFaked.PositionObject"}]}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"

namespace sw {
class Collider;
class Rigidbody;
}  // namespace sw

namespace game {

// A character that reacts to being hit by a prop (the spectators).
class IHittableCharacter {
public:
    virtual ~IHittableCharacter() = default;
    virtual void OnHit(sw::GameObject* byObject) = 0;
};

// A spectator as the faked sticky prop sees it; the crowd's CustomerCharacter
// implements it (besides IHittableCharacter).
class ICustomerCharacter {
public:
    virtual ~ICustomerCharacter() = default;
    virtual void OnHit(sw::GameObject* byObject) = 0;
};

class IListenForCollision {
public:
    virtual ~IListenForCollision() = default;
    virtual void OnHitOther(sw::GameObject* hitObject, sw::Collider* other) = 0;
};

// The first implementation of I on `go` or one of its ancestors.
template <class I>
I* FindInSelfOrAncestors(const sw::GameObject* go) {
    for (const sw::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject()->components())
            if (I* i = dynamic_cast<I*>(c.get())) return i;
    return nullptr;
}

enum class CollisionMode { OnTrigger = 0, OnCollision = 1 };
enum class CollisionState { OnEnter = 0, OnStay = 1, OnExit = 2 };

// A call made by an authored collision event, in the style of the UI's click bindings:
//   {"target": "#Spear/Tip", "method": "StickyObjectFaked.PositionObject"}
// The method is "<component type>.<name>" as registered with CollisionEvent::Register;
// the first component of that type (or one derived from it) on the target runs it.
struct CollisionEventBinding {
    sw::Ref<sw::GameObject> target;
    std::string method;
    void Reflect(sw::Reflector& r) {
        r("target", target);
        r("method", method);
    }
};

class CollisionEvent {
public:
    // Runs the method on the target object; false when the object has no component for it.
    using Method = bool (*)(sw::GameObject* target, sw::GameObject* hitObject, sw::Collider* other);

    std::vector<CollisionEventBinding> bindings;
    // Receivers added in code.
    sw::Event<sw::GameObject*, sw::Collider*> listeners;

    bool HasReceivers() const { return !bindings.empty() || listeners.HasListeners(); }
    // Calls every binding whose target is alive, then the code listeners.
    void Invoke(sw::GameObject* hitObject, sw::Collider* other) const;

    // Makes `T::*M` bindable as "<name>" ("StickyObjectFaked.PositionObject").
    template <class T, void (T::*M)(sw::GameObject*, sw::Collider*)>
    static void Register(const char* name) {
        Add(
            name,
            [](sw::GameObject* target, sw::GameObject* g, sw::Collider* o) {
                T* t = target ? target->GetComponent<T>() : nullptr;
                if (!t) return false;
                (t->*M)(g, o);
                return true;
            },
            [](const sw::GameObject* target) { return target && target->GetComponent<T>() != nullptr; });
    }
    static Method Find(std::string_view name);
    // Whether `target` has a component that the method of that name runs on.
    static bool CanRun(std::string_view name, const sw::GameObject* target);

    void Reflect(sw::Reflector& r) { r("bindings", bindings); }

private:
    static void Add(const char* name, Method m, bool (*has)(const sw::GameObject*));
};

class CanHitOther : public sw::Component {
public:
    void HandleHitOnCharacter(const sw::Collision& collision);
    void HandleHitOnMisc(const sw::Collision& collision);
    bool HasCollided() const { return hasCollided; }
    bool HasCollidedWithCharacter() const { return _hasCollidedWithCharacter; }

    void OnCollisionEnter(const sw::Collision& collision) override;
    void Reflect(sw::Reflector& r) override;

private:
    bool _allowMultipleHits = false;
    bool hasCollided = false;
    bool _hasCollidedWithCharacter = false;
};

class ListenForCollision : public sw::Component {
public:
    CollisionEvent method;

    void OnTriggerEnter(sw::Collider* other) override;
    void OnTriggerStay(sw::Collider* other) override;
    void OnTriggerExit(sw::Collider* other) override;
    void OnCollisionEnter(const sw::Collision& collision) override;
    void OnCollisionStay(const sw::Collision& collision) override;
    void OnCollisionExit(const sw::Collision& collision) override;
    void Reflect(sw::Reflector& r) override;

private:
    void Raise(CollisionMode mode, CollisionState state, sw::GameObject* go, sw::Collider* c);
    CollisionMode mode = CollisionMode::OnTrigger;
    CollisionState state = CollisionState::OnEnter;
};

class Shard : public sw::Component {
public:
    sw::Collider* Collider() const;
    void SetCollider(sw::Collider* c);
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Collider> coll;
};

class MakeIntoShardsOnHit : public sw::Component, public IListenForCollision {
public:
    void OnHitOther(sw::GameObject* hitObject, sw::Collider* other) override;
};

class ReplaceObjectOnHit : public sw::Component, public IListenForCollision {
public:
    bool HasReplaceableObject() const { return static_cast<bool>(ReplaceWithObject); }
    void Replace(sw::GameObject* parent);
    void OnHitOther(sw::GameObject* hitObject, sw::Collider* other) override;
    void Reflect(sw::Reflector& r) override;

    sw::Ref<sw::GameObject> ReplaceWithObject;
    bool KeepParentVelocity = true;
    bool OnlyOnCharacterHit = true;
};

}  // namespace game

SW_REFLECT_ENUM(game::CollisionMode, {"OnTrigger", (int)game::CollisionMode::OnTrigger},
                {"OnCollision", (int)game::CollisionMode::OnCollision});
SW_REFLECT_ENUM(game::CollisionState, {"OnEnter", (int)game::CollisionState::OnEnter},
                {"OnStay", (int)game::CollisionState::OnStay}, {"OnExit", (int)game::CollisionState::OnExit});
