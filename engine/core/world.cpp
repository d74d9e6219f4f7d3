#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace sw {
namespace {
World* g_current = nullptr;

// Makes `w` the current world for the duration of a call.
struct CurrentScope {
    World* previous;
    explicit CurrentScope(World* w) : previous(g_current) { g_current = w; }
    // Restoring the earlier pointer rather than null lets calls on different worlds nest.
    ~CurrentScope() { g_current = previous; }
};
}  // namespace

// Swallowing the exception lets the coroutine reach its final suspend point, so AdvanceRoutine
// sees it as done. An awaiting parent therefore carries on as if the child had ended normally.
void Routine::promise_type::unhandled_exception() { Log::Error("A routine threw an exception and was stopped"); }

// Stamps the wait with the current frame and deadline. At game time 10.0, a wait of 0.5 game
// seconds gives until = 10.5. Negative waits count as 0, and WaitOver still holds them until a
// later frame.
void detail::SetWait(Routine::promise_type& p, WaitKind kind, double seconds) {
    p.wait = kind;
    p.frame = Time.frameCount;
    p.until = (kind == WaitKind::RealSeconds ? Time.unscaledTime : Time.time) + std::max(0.0, seconds);
}

World::World() {
    // The clocks are global, so a new world starts them afresh instead of inheriting the values of
    // the one before.
    Time = TimeState{};
    g_current = this;
}

World::~World() {
    World* previous = g_current;
    // OnDisable and OnDestroy run below and may ask for the current world, so it has to be this
    // one.
    g_current = this;
    tearingDown_ = true;
    // Scene objects get their OnDisable/OnDestroy as on unload; templates get none.
    while (!roots_.empty()) DestroyNow(roots_.back());
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    for (GameObject* t : templates_) delete t;
    templates_.clear();
    invokes_.clear();
    // Systems go after the objects because DestroyNow reports each destroyed object to them.
    systems_.clear();
    // If this world was the current one, the pointer is cleared so that it doesn't dangle.
    g_current = previous == this ? nullptr : previous;
}

World* World::Current() { return g_current; }

// ---------------------------------------------------------------- objects

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    // A child created under a template becomes a template too, so a hierarchy doesn't mix
    // templates with scene objects.
    bool asTemplate = parent && parent->gameObject()->isTemplate();
    auto* go = new GameObject(this, std::move(name), asTemplate);
    if (parent) {
        go->transform_->parent_ = parent;
        go->transform_->MarkWorldDirty();
        parent->children_.push_back(go->transform_);
        go->activeInHierarchy_ = !asTemplate && parent->gameObject()->activeInHierarchy_;
    } else {
        AddRoot(go);
        go->activeInHierarchy_ = true;
    }
    return go;
}

// Root templates are recorded in templates_; nested ones are reached through their parent. Returns
// null when the parent is a scene object.
GameObject* World::CreateTemplate(std::string name, Transform* parent) {
    if (parent) {
        if (!parent->gameObject()->isTemplate()) {
            Log::Error("CreateTemplate: parent '" + parent->name() + "' is a scene object");
            return nullptr;
        }
        return CreateGameObject(std::move(name), parent);
    }
    auto* go = new GameObject(this, std::move(name), true);
    templates_.push_back(go);
    return go;
}

void World::AddRoot(GameObject* obj) { roots_.push_back(obj); }

void World::RemoveRoot(GameObject* obj) { roots_.erase(std::remove(roots_.begin(), roots_.end(), obj), roots_.end()); }

// Splits off the first path part: "Level/Door/Handle" looks for a root named "Level" and hands
// "Door/Handle" to its transform. The first root with a matching name decides the result, even if
// a later root of the same name holds the rest of the path.
GameObject* World::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_)
        if (r->name() == first) {
            if (slash == std::string_view::npos) return r;
            Transform* t = r->transform()->Find(path.substr(slash + 1));
            return t ? t->gameObject() : nullptr;
        }
    return nullptr;
}

GameObject* World::CloneHierarchy(const GameObject* src, Transform* parent, RefRemap& remap, bool) {
    auto* go = new GameObject(this, src->name_, true);
    go->tag_ = src->tag_;
    go->layer_ = src->layer_;
    go->activeSelf_ = src->activeSelf_;
    Transform* t = go->transform_;
    t->localPosition_ = src->transform_->localPosition_;
    t->localRotation_ = src->transform_->localRotation_;
    t->localScale_ = src->transform_->localScale_;
    t->MarkWorldDirty();
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
    }
    remap.map[src] = go;
    remap.map[src->transform_] = t;
    for (const auto& c : src->components_) {
        if (c.get() == src->transform_ || c->destroyed_) continue;
        const Component& original = *c;
        const ComponentTypeInfo* info = ComponentTypes::Find(std::type_index(typeid(original)));
        if (!info) {
            Log::Error(std::string("Instantiate: component type ") + c->TypeName() + " is not registered");
            continue;
        }
        std::unique_ptr<Component> copy = info->create();
        Component* raw = go->AddComponentInstance(std::move(copy), c->typeName_, info->callbacks);
        raw->enabled_ = c->enabled_;
        remap.map[c.get()] = raw;
    }
    for (Transform* child : src->transform_->children_) CloneHierarchy(child->gameObject(), t, remap, true);
    return go;
}

namespace {
// Second pass of Instantiate, run once remap is complete so that references to any cloned part
// resolve. Both loops start at 1 because index 0 is the transform, whose values CloneHierarchy has
// copied.
void CopyFields(const GameObject* src, GameObject* dst, const RefRemap& remap) {
    const auto& sc = src->components();
    const auto& dc = dst->components();
    size_t j = 1;
    for (size_t i = 1; i < sc.size() && j < dc.size(); ++i) {
        // Holds j still while i passes a component that has no copy. With source [T, A, X, B] and
        // copy [T, A, B], X doesn't map to B, so i moves on to B and the pair lines up again.
        if (remap.Map(sc[i].get()) != dc[j].get()) continue;  // skipped (destroyed or unregistered)
        FieldCollector s, d;
        sc[i]->Reflect(s);
        dc[j]->Reflect(d);
        for (size_t k = 0; k < s.fields.size() && k < d.fields.size(); ++k)
            s.fields[k].type->copy(d.fields[k].ptr, s.fields[k].ptr, remap);
        ++j;
    }
    const auto& sk = src->transform()->children();
    const auto& dk = dst->transform()->children();
    for (size_t i = 0; i < sk.size() && i < dk.size(); ++i) CopyFields(sk[i]->gameObject(), dk[i]->gameObject(), remap);
}

}  // namespace

GameObject* World::Instantiate(const GameObject* original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

GameObject* World::Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

// Null position or rotation keeps the original's local value. Returns null for a missing original,
// a template parent, or a copy that was destroyed by its own callbacks.
GameObject* World::InstantiateImpl(const GameObject* original, Transform* parent, const Vector3* position,
                                   const Quaternion* rotation) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is null");
        return nullptr;
    }
    if (parent && parent->gameObject()->isTemplate()) {
        Log::Error("Instantiate: parent '" + parent->name() + "' is a template");
        return nullptr;
    }
    World* previous = g_current;
    g_current = this;
    RefRemap remap;
    // Cloned without the parent, so the scene hierarchy doesn't contain the copy until its fields
    // are filled in.
    GameObject* copy = CloneHierarchy(original, nullptr, remap, true);
    CopyFields(original, copy, remap);

    // Bring the copy to life: into the scene, placed, then Awake/OnEnable where active.
    struct Live {
        static void Go(GameObject* g) {
            g->isTemplate_ = false;
            // Starts inactive even if activeSelf_ is set; ActivateHierarchy raises the flag
            // together with the callbacks.
            g->activeInHierarchy_ = false;
            for (Transform* c : g->transform_->children_) Go(c->gameObject());
        }
    };
    Live::Go(copy);
    if (parent) {
        copy->transform_->parent_ = parent;
        copy->transform_->MarkWorldDirty();
        parent->children_.push_back(copy->transform_);
    } else {
        AddRoot(copy);
    }
    // Placement comes after the parent link and before activation, so Awake and OnEnable already
    // see it.
    if (position) copy->transform_->set_position(*position);
    if (rotation) copy->transform_->set_rotation(*rotation);
    bool parentActive = !parent || parent->gameObject()->activeInHierarchy_;
    // Awake or OnEnable may destroy the copy, in which case this handle yields null instead of a
    // dangling pointer.
    Ref<GameObject> alive(copy);
    if (copy->activeSelf_ && parentActive) ActivateHierarchy(copy);
    g_current = previous;
    return alive.Get();
}

// ---------------------------------------------------------------- activation

namespace {
// Lists parents before children. An object with activeSelf off ends the descent, so its whole
// subtree stays inactive.
void CollectActivating(GameObject* g, std::vector<GameObject*>& out) {
    if (!g->activeSelf()) return;
    out.push_back(g);
    for (Transform* c : g->transform()->children()) CollectActivating(c->gameObject(), out);
}
void CollectActive(GameObject* g, std::vector<GameObject*>& out) {
    if (!g->activeInHierarchy()) return;
    out.push_back(g);
    for (Transform* c : g->transform()->children()) CollectActive(c->gameObject(), out);
}
}  // namespace

// Handles to an object's components: callbacks may add or destroy components
// while the caller walks them.
std::vector<Ref<Component>> World::ComponentSnapshot(const GameObject* g) {
    std::vector<Ref<Component>> comps;
    comps.reserve(g->components_.size());
    for (const auto& c : g->components_) comps.emplace_back(c.get());
    return comps;
}

// Sets the active flag on the whole subtree before the first callback, so an Awake that looks at a
// sibling or child finds it active. The caller must have checked that the parent is active.
void World::ActivateHierarchy(GameObject* obj) {
    std::vector<GameObject*> objs;
    CollectActivating(obj, objs);
    for (GameObject* g : objs) g->activeInHierarchy_ = true;
    std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        const std::vector<Ref<Component>> comps = ComponentSnapshot(g);
        for (auto& cr : comps) {
            Component* c = cr.Get();
            if (!c || c->destroyed_ || c == g->transform_) continue;
            // An earlier callback may have switched the object off; the remaining components then
            // wait for the next activation.
            if (!g->activeInHierarchy_) break;
            if (!c->awoken_) {
                // Set before the call so that a nested activation from inside Awake doesn't run it
                // twice.
                c->awoken_ = true;
                RegisterCallbacks(c);
                c->Awake();
                if (!cr) continue;
            }
            // Tested again after Awake, which may have disabled the component, deactivated the
            // object or already caused OnEnable.
            if (c->enabled_ && !c->activeAndEnabled_ && g->activeInHierarchy_) {
                c->activeAndEnabled_ = true;
                c->OnEnable();
                if (cr) QueueStart(c);
            }
        }
    }
}

// Mirror of ActivateHierarchy: flags drop first, then routines stop and OnDisable runs. Routines
// of disabled components stop as well, because they are tied to the object.
void World::DeactivateHierarchy(GameObject* obj) {
    std::vector<GameObject*> objs;
    CollectActive(obj, objs);
    for (GameObject* g : objs) g->activeInHierarchy_ = false;
    std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        StopRoutinesOfObject(g);
        const std::vector<Ref<Component>> comps = ComponentSnapshot(g);
        for (auto& cr : comps) {
            Component* c = cr.Get();
            if (!c || !c->activeAndEnabled_) continue;
            c->activeAndEnabled_ = false;
            c->OnDisable();
        }
    }
}

// ---------------------------------------------------------------- update lists

void World::RegisterCallbacks(Component* c) {
    // Bits 0, 1 and 2 stand for Update, FixedUpdate and LateUpdate, matching RunUpdateList. A mask
    // of 5 joins lists 0 and 2. The stored index lets UnregisterCallbacks find the entry without a
    // search.
    for (int i = 0; i < 3; ++i)
        if (c->callbacks_ & (1 << i)) {
            c->listIndex_[i] = static_cast<int>(lists_[i].size());
            lists_[i].push_back(c);
        }
}

void World::UnregisterCallbacks(Component* c) {
    for (int i = 0; i < 3; ++i)
        if (c->listIndex_[i] >= 0) {
            // Blanked rather than erased, so a RunUpdateList pass in progress keeps its indices;
            // CompactLists closes the gap later.
            lists_[i][static_cast<size_t>(c->listIndex_[i])] = nullptr;
            c->listIndex_[i] = -1;
            listsDirty_ = true;
        }
}

// Squeezes out blanks in place and keeps the order: [A, null, B] becomes [A, B] and B's stored
// index goes from 2 to 1. Must not run during an update pass, which walks by index.
void World::CompactLists() {
    if (!listsDirty_) return;
    for (int i = 0; i < 3; ++i) {
        auto& l = lists_[i];
        size_t w = 0;
        for (size_t r = 0; r < l.size(); ++r)
            if (l[r]) {
                l[w] = l[r];
                l[w]->listIndex_[i] = static_cast<int>(w);
                ++w;
            }
        l.resize(w);
    }
    listsDirty_ = false;
}

void World::QueueStart(Component* c) {
    if (c->started_ || c->queuedStart_) return;
    c->queuedStart_ = true;
    pendingStart_.emplace_back(c);
}

void World::RunStarts() {
    // Starts may create objects whose Starts join the queue; run until it is empty.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStart_);
        for (auto& r : batch) {
            Component* c = r.Get();
            if (!c) continue;
            // Cleared before the checks, so a component that was disabled before its Start can be
            // queued again when it is next enabled.
            c->queuedStart_ = false;
            if (c->started_ || !c->activeAndEnabled_ || c->destroyed_) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

void World::RunUpdateList(int list) {
    auto& l = lists_[list];
    const size_t n = l.size();  // components added during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        // Read by index each time, because a callback may add components and make the vector
        // reallocate.
        Component* c = l[i];
        if (!c || !c->activeAndEnabled_ || !c->started_) continue;
        switch (list) {
            case 0: c->Update(); break;
            case 1: c->FixedUpdate(); break;
            default: c->LateUpdate(); break;
        }
    }
}

// ---------------------------------------------------------------- destroy

void World::Destroy(Object* obj, float seconds) {
    if (!obj) return;
    if (seconds > 0.0f) {
        // Counted in game time, so the delay stands still while timeScale is 0. The handle lets
        // the object die earlier by other means.
        timedDestroys_.push_back({Ref<Object>(obj), Time.time + seconds});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        if (go->isTemplate_) {
            Log::Error("Destroy: '" + go->name() + "' is a template; templates are not destroyed at run time");
            return;
        }
        if (go->pendingDestroy_) return;
        // Later Destroy calls on the same object return early. The object stays usable until
        // FlushDestroys.
        go->pendingDestroy_ = true;
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying the transform component is not allowed; destroy its game object instead");
            return;
        }
    }
    destroyQueue_.emplace_back(obj);
}

void World::DestroyImmediate(Object* obj) {
    if (!obj) return;
    CurrentScope scope(this);
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        // Templates have had no Awake or OnEnable, so they are deleted without the matching
        // callbacks.
        if (go->isTemplate_ && !go->transform_->parent_) {
            templates_.erase(std::remove(templates_.begin(), templates_.end(), go), templates_.end());
            delete go;
            return;
        }
        if (go->isTemplate_) {
            auto& sib = go->transform_->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), go->transform_), sib.end());
            go->transform_->parent_ = nullptr;
            go->transform_->MarkWorldDirty();
            delete go;
            return;
        }
        DestroyNow(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (!dynamic_cast<Transform*>(c)) DestroyComponentNow(c);
    }
}

void World::RunTimedDestroys() {
    if (timedDestroys_.empty()) return;
    std::vector<TimedDestroy> keep;
    std::vector<Ref<Object>> due;
    for (auto& d : timedDestroys_) {
        // The target has died in the meantime, so the entry is dropped.
        if (!d.target) continue;
        if (Time.time >= d.at)
            due.push_back(d.target);
        else
            keep.push_back(d);
    }
    timedDestroys_.swap(keep);
    // Goes through Destroy for its checks and the queue. Frame calls FlushDestroys right
    // afterwards, so due objects still go in the same frame.
    for (auto& r : due)
        if (Object* o = r.Get()) Destroy(o, 0.0f);
}

void World::FlushDestroys() {
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> batch;
        // Swapped out because OnDestroy may queue more objects. The outer loop picks those up, so
        // they are gone before the frame ends.
        batch.swap(destroyQueue_);
        for (auto& r : batch) {
            Object* o = r.Get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
}

// Works in passes over the whole subtree: OnDisable, then OnDestroy, then the systems, then
// deletion. During OnDisable and OnDestroy the other objects of the subtree can thus still be
// reached, unless a callback removed them.
void World::DestroyNow(GameObject* obj) {
    std::vector<GameObject*> all;
    struct Walk {
        static void Go(GameObject* g, std::vector<GameObject*>& out) {
            out.push_back(g);
            for (Transform* c : g->transform()->children()) Go(c->gameObject(), out);
        }
    };
    Walk::Go(obj, all);
    std::vector<Ref<GameObject>> refs(all.begin(), all.end());
    // Marks the subtree first, so a Destroy call on one of these objects from a callback is
    // ignored.
    for (GameObject* g : all) g->pendingDestroy_ = true;
    // OnDisable for everything still enabled, then OnDestroy for everything awake.
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        StopRoutinesOfObject(g);
        const std::vector<Ref<Component>> comps = ComponentSnapshot(g);
        for (auto& cr : comps)
            if (Component* c = cr.Get(); c && c->activeAndEnabled_) {
                c->activeAndEnabled_ = false;
                c->OnDisable();
            }
    }
    for (auto& r : refs) {
        GameObject* g = r.Get();
        if (!g) continue;
        const std::vector<Ref<Component>> comps = ComponentSnapshot(g);
        for (auto& cr : comps)
            if (Component* c = cr.Get(); c && c->awoken_ && !c->destroyed_ && c != g->transform_) {
                // Set before the call, so a nested destroy from OnDestroy doesn't run it again.
                c->destroyed_ = true;
                c->OnDestroy();
            }
    }
    for (auto& r : refs)
        if (GameObject* g = r.Get())
            for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->ObjectDestroyed(g);
    // Walk lists the parent first, so the front entry is the object this call was given.
    GameObject* root = refs.front().Get();
    if (!root) return;  // a callback destroyed it already
    if (Transform* p = root->transform_->parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), root->transform_), sib.end());
        root->transform_->parent_ = nullptr;
        root->transform_->MarkWorldDirty();
    } else {
        RemoveRoot(root);
    }
    delete root;
}

void World::DestroyComponentNow(Component* c) {
    Ref<Component> alive(c);
    GameObject* g = c->gameObject_;
    if (c->activeAndEnabled_) {
        c->activeAndEnabled_ = false;
        c->OnDisable();
    }
    if (!alive) return;
    StopRoutines(c);
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
    }
    if (!alive) return;
    auto& comps = g->components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) {
            if (c->callbacks_ & kWantsPhysicsMessages) {
                --g->physicsListeners_;
                ++GameObject::physicsListenerChanges_;
            }
            std::unique_ptr<Component> dying = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<long>(i));
            break;
        }
}

// ---------------------------------------------------------------- delayed calls

void World::AddInvoke(Component* owner, std::string_view name, std::function<void()> fn, float delay, float repeat) {
    // The sequence number identifies the entry and breaks ties between equal due times. A repeat
    // of 0 or less means a single call.
    invokes_.push_back({Ref<Component>(owner), std::string(name), std::move(fn), Time.time + std::max(0.0f, delay),
                        repeat, ++invokeSeq_, false});
}

void World::CancelInvokes(const Component* owner, std::string_view name, bool all) {
    // Marks entries without erasing them, since this may be called from a function that RunInvokes
    // is running; RunInvokes removes them at its end.
    for (auto& i : invokes_)
        if (i.owner.Get() == owner && (all || i.name == name)) i.cancelled = true;
}

bool World::HasInvoke(const Component* owner, std::string_view name, bool any) const {
    for (const auto& i : invokes_)
        if (!i.cancelled && i.owner.Get() == owner && (any || i.name == name)) return true;
    return false;
}

void World::RunInvokes() {
    if (invokes_.empty()) return;
    struct Due {
        double due;
        uint64_t seq;
    };
    std::vector<Due> due;
    // The due list is fixed before the first call, so an invoke added by a callback waits for a
    // later frame even with no delay.
    for (const auto& i : invokes_)
        if (!i.cancelled && i.owner && Time.time >= i.due) due.push_back({i.due, i.seq});
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (const Due& d : due) {
        // Looked up again by sequence number, because earlier calls may have cancelled the entry
        // or moved the vector's storage.
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const Invocation& i) { return i.seq == d.seq; });
        if (it == invokes_.end() || it->cancelled || !it->owner) continue;
        // A copy is called because the function may add invokes, and a reallocation would destroy
        // the stored one while it runs.
        std::function<void()> fn = it->fn;
        // Counts from the planned time, not from now, so repeats don't drift. Due at 1.0 with
        // repeat 0.1 and a clock at 1.35, it runs once and becomes due at 1.1; the backlog is
        // worked off one call per frame.
        if (it->repeat > 0.0f)
            it->due += it->repeat;
        else
            it->cancelled = true;
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const Invocation& i) { return i.cancelled || !i.owner; }),
                   invokes_.end());
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(Component* owner, Routine routine) {
    if (!owner || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (owner ? owner->name() : std::string("?")) + "' is inactive!");
        return 0;
    }
    // Ownership of the coroutine frame passes to the routines_ entry. On the early return above,
    // the Routine argument destroys it instead.
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    RoutineId id = nextRoutineId_++;
    routines_.push_back({id, Ref<Component>(owner), h, false});
    // Runs at once up to its first wait.
    AdvanceRoutine(id, false);
    // During RunRoutines the sweep is left to that call, since a stopped routine's frame may still
    // be executing.
    if (!runningRoutines_) SweepRoutines();
    return id;
}

void World::StopRoutine(RoutineId id) {
    // Just sets a flag, because a routine may stop itself and its frame can't be destroyed while
    // it runs. An unknown id does nothing.
    for (auto& r : routines_)
        if (r.id == id) r.stopped = true;
}

void World::StopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r.owner.Get() == owner) r.stopped = true;
}

void World::StopRoutinesOfObject(const GameObject* obj) {
    for (auto& r : routines_) {
        Component* c = r.owner.Get();
        // Entries whose owner is already gone are stopped along the way.
        if (!c || c->gameObject() == obj) r.stopped = true;
    }
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (const auto& r : routines_)
        if (!r.stopped) ++n;
    return n;
}

namespace {
// The fixed-step pass and the per-frame pass divide the waits: FixedStep ends in the first and the
// other kinds in the second. The frame comparison makes even a wait of 0 seconds last until the
// next frame.
bool WaitOver(Routine::promise_type& p, bool fixedStep) {
    if (fixedStep) return p.wait == WaitKind::FixedStep;
    switch (p.wait) {
        case WaitKind::None: return true;
        case WaitKind::GameSeconds: return Time.time >= p.until && Time.frameCount > p.frame;
        case WaitKind::RealSeconds: return Time.unscaledTime >= p.until && Time.frameCount > p.frame;
        case WaitKind::NextFrame: return Time.frameCount > p.frame;
        case WaitKind::Until: return p.predicate && p.predicate();
        case WaitKind::FixedStep: return false;
    }
    return false;
}
}  // namespace

void World::AdvanceRoutine(RoutineId id, bool fixedStep) {
    // Resumed code may start routines and reallocate routines_, so entries are found by id again
    // instead of keeping a pointer.
    auto find = [&]() -> RoutineEntry* {
        for (auto& r : routines_)
            if (r.id == id) return &r;
        return nullptr;
    };
    RoutineEntry* e = find();
    if (!e || e->stopped) return;
    if (!e->owner) {
        e->stopped = true;
        return;
    }
    Routine::Handle top = e->handle;
    // Resume the innermost awaited routine; when it ends, its parent continues at once.
    for (int guard = 0; guard < 10000; ++guard) {
        // Awaited routines form a chain through child. With A awaiting B awaiting C, leaf ends at
        // C and parent at B.
        Routine::Handle leaf = top, parent{};
        while (leaf.promise().child) {
            parent = leaf;
            leaf = leaf.promise().child;
        }
        if (leaf.done()) {
            if (!parent) {
                // The outermost frame is left for SweepRoutines to destroy; here it is just
                // marked.
                if ((e = find())) e->stopped = true;
                return;
            }
            leaf.destroy();
            parent.promise().child = {};
            parent.promise().wait = WaitKind::None;
            continue;
        }
        if (!WaitOver(leaf.promise(), fixedStep)) return;
        // Reset before resuming, because the coroutine sets its next wait while it runs and a
        // reset afterwards would wipe that out.
        leaf.promise().wait = WaitKind::None;
        fixedStep = false;  // a fixed-step wait is used up by this resume
        leaf.resume();
        e = find();
        if (!e || e->stopped) return;
    }
}

void World::SweepRoutines() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](RoutineEntry& r) {
                                       if (r.stopped && r.handle) {
                                           // destroy the chain of awaited children, innermost first
                                           std::vector<Routine::Handle> chain;
                                           // Awaiting released each child from its Routine object,
                                           // so destroying the outer frame alone would not free
                                           // it.
                                           for (Routine::Handle h = r.handle; h; h = h.promise().child)
                                               chain.push_back(h);
                                           for (auto it = chain.rbegin(); it != chain.rend(); ++it) it->destroy();
                                       }
                                       return r.stopped;
                                   }),
                    routines_.end());
}

void World::RunRoutines(bool fixedStep) {
    if (routines_.empty()) return;
    // A nested call leaves the flag and the sweep to the outermost one, whose routines may still
    // be executing.
    bool outer = !runningRoutines_;
    runningRoutines_ = true;
    const size_t n = routines_.size();
    std::vector<RoutineId> ids;
    ids.reserve(n);
    // Ids are collected up front, so routines started during the pass aren't advanced again until
    // the next one.
    for (size_t i = 0; i < n; ++i)
        if (!routines_[i].stopped) ids.push_back(routines_[i].id);
    for (RoutineId id : ids) AdvanceRoutine(id, fixedStep);
    if (outer) {
        runningRoutines_ = false;
        SweepRoutines();
    }
}

// ---------------------------------------------------------------- frame

void World::Frame(double realDelta) {
    CurrentScope scope(this);
    inFrame_ = true;
    ++Time.frameCount;
    if (beforeFrame) beforeFrame();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->BeginFrame();

    const float udt = static_cast<float>(realDelta);
    const float scale = std::max(0.0f, Time.timeScale);
    const float scaled = std::min(udt * scale, Time.maximumDeltaTime);
    Time.unscaledDeltaTime = udt;
    Time.time += scaled;
    Time.unscaledTime += udt;

    RunStarts();
    if (scale > 0.0f) {
        fixedAccumulator_ += scaled;
        int guard = 0;
        for (;;) {
            const float fdt = Time.fixedDeltaTime;
            // A small tolerance keeps float rounding from dropping a step (0.2 * 1/60 vs 0.004).
            if (fdt <= 0.0f || fixedAccumulator_ + 1e-7 < fdt) break;
            if (++guard > 2000) {  // never spiral: drop the backlog
                fixedAccumulator_ = 0.0;
                break;
            }
            Time.inFixedTimeStep = true;
            Time.deltaTime = fdt;
            Time.fixedUnscaledDeltaTime = fdt / scale;
            Time.unscaledDeltaTime = Time.fixedUnscaledDeltaTime;
            RunUpdateList(1);
            for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->FixedStep(fdt);
            RunRoutines(true);
            Time.fixedTime += fdt;
            fixedAccumulator_ -= fdt;
            Time.inFixedTimeStep = false;
            RunStarts();
        }
        if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    }
    Time.inFixedTimeStep = false;
    Time.deltaTime = scaled;
    Time.unscaledDeltaTime = udt;

    RunStarts();
    RunUpdateList(0);
    RunInvokes();
    RunRoutines(false);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->AfterUpdate(scaled, udt);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->Animate(scaled);
    RunStarts();
    RunUpdateList(2);

    RunTimedDestroys();
    FlushDestroys();
    CompactLists();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->EndFrame();
    inFrame_ = false;
}

void World::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame(headlessDelta);
}

void World::StepSeconds(double realSeconds) {
    // Rounds to the nearest whole frame: with a headlessDelta of 0.25, 1.0 second gives 4 frames
    // and 0.1 second gives none.
    int frames = static_cast<int>(std::lround(realSeconds / headlessDelta));
    Step(frames);
}

void World::PrepareSystemsToDraw() {
    CurrentScope scope(this);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->PrepareToDraw();
}

void World::ApplicationPause(bool paused) {
    CurrentScope scope(this);
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->ApplicationPause(paused);
    // Handles are gathered before the first callback, because a callback may change the hierarchy
    // or destroy a component still to be told.
    std::vector<Ref<Component>> all;
    for (GameObject* r : roots_)
        for (Component* c : r->GetComponentsInChildren<Component>(true))
            if (c->awoken_) all.emplace_back(c);
    for (auto& r : all)
        if (Component* c = r.Get()) c->OnApplicationPause(paused);
}

void World::ApplicationQuit() {
    CurrentScope scope(this);
    // Same two phases as ApplicationPause. Components that haven't had Awake are left out.
    std::vector<Ref<Component>> all;
    for (GameObject* r : roots_)
        for (Component* c : r->GetComponentsInChildren<Component>(true))
            if (c->awoken_) all.emplace_back(c);
    for (auto& r : all)
        if (Component* c = r.Get()) c->OnApplicationQuit();
}

}  // namespace sw
