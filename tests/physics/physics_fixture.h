// A headless world with physics, the project's layer settings, one physics
// step per frame, and a component that records every message it receives.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "tests/support/test_world.h"

namespace sw::testing {

// One callback flattened into plain values. The names are copied as strings, so a test can still
// compare them after the objects are gone; the pointers are raw and keep nothing alive. The fields
// after collider are filled for collisions only and keep their defaults for triggers.
struct Received {
    std::string receiver;  // the object whose component got the call
    std::string what;      // "CollisionEnter", "TriggerExit", ...
    std::string other;     // Collision.gameObject, or the other collider's object for triggers
    Collider* collider = nullptr;  // Collision.collider, or the trigger argument
    Collider* thisCollider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Vector3 impulse{0.0f};
    Vector3 normal{0.0f};  // first contact's
    int contacts = 0;
};

// Records into a shared journal; optional hooks run after recording.
class Listener : public Component {
public:
    // Not owned. While it is null nothing is recorded, but the two hooks below still run.
    std::vector<Received>* journal = nullptr;
    std::function<void(const Collision&)> onCollisionEnter;
    std::function<void(Collider*)> onTriggerEnter;

    // The entry is written before the hook runs, so whatever the hook does to the scene, the call
    // that caused it is already in the journal.
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter", c);
        if (onCollisionEnter) onCollisionEnter(c);
    }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }
    void OnTriggerEnter(Collider* o) override {
        Note("TriggerEnter", o);
        if (onTriggerEnter) onTriggerEnter(o);
    }
    void OnTriggerStay(Collider* o) override { Note("TriggerStay", o); }
    void OnTriggerExit(Collider* o) override { Note("TriggerExit", o); }

private:
    void Note(const char* what, const Collision& c) {
        if (!journal) return;
        Received r{name(), what, c.gameObject ? c.gameObject->name() : "", c.collider};
        r.rigidbody = c.rigidbody;
        r.impulse = c.impulse;
        r.contacts = c.contactCount();
        // A collision may arrive without contacts; thisCollider and normal then stay null and zero
        // instead of reading contacts[0] of an empty list.
        if (r.contacts > 0) {
            r.thisCollider = c.contacts[0].thisCollider;
            r.normal = c.contacts[0].normal;
        }
        journal->push_back(r);
    }
    void Note(const char* what, Collider* o) {
        if (journal) journal->push_back({name(), what, o ? o->gameObject()->name() : "", o});
    }
};

class PhysicsTest : public TestWorld {
protected:
    PhysicsTest() {
        physics = world().AddSystem<PhysicsSystem>();
        // With a frame as long as the fixed step, stepping the world n frames advances physics n
        // steps, so tests can count in frames.
        world().headlessDelta = Time.fixedDeltaTime;  // one physics step per frame
        // The settings are shared by the whole process, so they go back to their defaults before
        // the project's file is loaded. A failed load is reported with EXPECT because ASSERT
        // macros cannot be used in a constructor.
        Physics::ResetSettings();
        EXPECT_TRUE(LoadPhysicsSettings(ContentPath("physics.json")));
    }
    ~PhysicsTest() override { Physics::ResetSettings(); }

    static std::string ContentPath(const std::string& file) {
        const char* dir = std::getenv("SW_CONTENT_DIR");
        return std::string(dir ? dir : "content") + "/" + file;
    }

    GameObject* Box(const std::string& n, const Vector3& pos, const Vector3& size = Vector3(1.0f),
                    Transform* parent = nullptr) {
        GameObject* go = Create(n, parent);
        // The world position is set after parenting, so pos is in world space even when a parent
        // is given.
        go->transform()->set_position(pos);
        go->AddComponent<BoxCollider>()->set_size(size);
        return go;
    }
    GameObject* Ball(const std::string& n, const Vector3& pos, float radius = 0.5f) {
        GameObject* go = Create(n);
        go->transform()->set_position(pos);
        go->AddComponent<SphereCollider>()->set_radius(radius);
        return go;
    }
    static Rigidbody* Body(GameObject* go, bool kinematic = false, bool gravity = true) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->set_isKinematic(kinematic);
        rb->set_useGravity(gravity);
        return rb;
    }
    Listener* Listen(GameObject* go) {
        auto* l = go->AddComponent<Listener>();
        // Listeners made here share one journal, so it also keeps the order of calls between
        // different objects.
        l->journal = &journal;
        return l;
    }
    int Count(const std::string& receiver, const std::string& what) const {
        int n = 0;
        for (const auto& r : journal)
            if (r.receiver == receiver && r.what == what) ++n;
        return n;
    }
    // Returns copies in the order they were recorded. Receivers are matched by name, so two
    // objects with the same name are merged.
    std::vector<Received> Of(const std::string& receiver, const std::string& what) const {
        std::vector<Received> out;
        for (const auto& r : journal)
            if (r.receiver == receiver && r.what == what) out.push_back(r);
        return out;
    }

    PhysicsSystem* physics = nullptr;
    std::vector<Received> journal;
};

}  // namespace sw::testing
