// The world: one scene of game objects, the frame loop and its clocks, the
// delayed calls, routines and end-of-frame destroys. Engine systems (physics,
// tweens, input, animation, rendering) plug into the frame as WorldSystems.
//
// One frame (docs/architecture.md):
//   1. systems' BeginFrame (platform events -> input state)
//   2. fixed steps while the accumulator holds fixedDeltaTime:
//        FixedUpdate of every component, systems' FixedStep (physics + messages)
//   3. Start of every component that has not started; Update
//   4. due delayed calls, due routines, systems' AfterUpdate (tweens)
//   5. systems' Animate, Start of components created since step 3, LateUpdate
//   6. end of frame: deferred destroys, systems' EndFrame (visibility, render)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/time.h"

namespace sw {

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void AfterUpdate(float /*dt*/, float /*unscaledDt*/) {}
    virtual void Animate(float /*dt*/) {}
    virtual void EndFrame() {}
    // An object is about to be deleted (after OnDestroy ran).
    virtual void ObjectDestroyed(GameObject* /*obj*/) {}
    virtual void ApplicationPause(bool /*paused*/) {}
    // Once at load in a run that draws, before the renderer's warm-up: a system that
    // draws joins the renderer now, so the warm-up makes what its first frame would.
    virtual void PrepareToDraw() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();

    // ---- objects ----
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // An inert object outside the scene, used as an object template.
    GameObject* CreateTemplate(std::string name, Transform* parent = nullptr);
    // Deep copy of a hierarchy (template or live) with every component's reflected
    // fields; references inside it point into the copy, references outside are kept.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    template <class T>
    T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
        GameObject* copy = Instantiate(originalComponent->gameObject(), parent);
        return copy ? copy->template GetComponent<T>() : nullptr;
    }

    // Deferred to the end of the frame (or `seconds` of game time from now).
    void Destroy(Object* obj, float seconds = 0.0f);
    // At once; for tools, tests and loaders.
    void DestroyImmediate(Object* obj);

    const std::vector<GameObject*>& roots() const { return roots_; }
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // ---- frame ----
    // Runs one frame with the given real delta.
    void Frame(double realDelta);
    // Headless stepping at a fixed real delta (default 1/60 s).
    void Step(int frames = 1);
    void StepSeconds(double realSeconds);
    double headlessDelta = 1.0 / 60.0;

    // Platform messages.
    void ApplicationPause(bool paused);
    // Every system's PrepareToDraw, in the order added.
    void PrepareSystemsToDraw();
    void ApplicationQuit();

    // ---- systems ----
    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = s.get();
        systems_.push_back(std::move(s));
        systemsByType_[std::type_index(typeid(T))] = raw;
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        auto it = systemsByType_.find(std::type_index(typeid(T)));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Called before each frame's systems run (tests inject input here).
    std::function<void()> beforeFrame;

    // ---- bookkeeping used by components ----
    void AddInvoke(Component* owner, std::string_view name, std::function<void()> fn, float delay, float repeat);
    void CancelInvokes(const Component* owner, std::string_view name, bool all);
    bool HasInvoke(const Component* owner, std::string_view name, bool any) const;
    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component* owner);
    void StopRoutinesOfObject(const GameObject* obj);
    size_t RoutineCount() const;
    size_t InvokeCount() const { return invokes_.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void RegisterCallbacks(Component* c);
    void UnregisterCallbacks(Component* c);
    void QueueStart(Component* c);
    void RunStarts();
    void RunUpdateList(int list);
    void RunInvokes();
    void RunRoutines(bool fixedStep);
    void AdvanceRoutine(RoutineId id, bool fixedStep);
    void SweepRoutines();
    void RunTimedDestroys();
    void FlushDestroys();
    void CompactLists();
    void DestroyNow(GameObject* obj);
    void DestroyComponentNow(Component* c);
    static std::vector<Ref<Component>> ComponentSnapshot(const GameObject* g);
    void ActivateHierarchy(GameObject* obj);
    void DeactivateHierarchy(GameObject* obj);
    void Awaken(GameObject* obj);
    void AddRoot(GameObject* obj);
    void RemoveRoot(GameObject* obj);
    GameObject* InstantiateImpl(const GameObject* original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation);
    GameObject* CloneHierarchy(const GameObject* src, Transform* parent, RefRemap& remap, bool asTemplate);

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::unordered_map<std::type_index, WorldSystem*> systemsByType_;
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> templates_;  // template roots, owned here
    std::vector<Component*> lists_[3];   // Update, FixedUpdate, LateUpdate
    bool listsDirty_ = false;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Object>> destroyQueue_;
    struct TimedDestroy {
        Ref<Object> target;
        double at;
    };
    std::vector<TimedDestroy> timedDestroys_;
    struct Invocation {
        Ref<Component> owner;
        std::string name;
        std::function<void()> fn;
        double due;
        float repeat;
        uint64_t seq;
        bool cancelled;
    };
    std::vector<Invocation> invokes_;
    uint64_t invokeSeq_ = 0;
    struct RoutineEntry {
        RoutineId id;
        Ref<Component> owner;
        Routine::Handle handle;
        bool stopped;
    };
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    bool runningRoutines_ = false;
    double fixedAccumulator_ = 0.0;
    bool inFrame_ = false;
    bool tearingDown_ = false;
};

// Shorthands on the current world, as the game's components call them.
inline void Destroy(Object* obj, float seconds = 0.0f) {
    if (obj) World::Current()->Destroy(obj, seconds);
}
inline void DestroyImmediate(Object* obj) {
    if (obj) World::Current()->DestroyImmediate(obj);
}
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
    return World::Current()->Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject* original, const Vector3& pos, const Quaternion& rot,
                               Transform* parent = nullptr) {
    return World::Current()->Instantiate(original, pos, rot, parent);
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (GameObject* r : roots_)
        if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* r : roots_)
        for (T* t : r->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

}  // namespace sw
