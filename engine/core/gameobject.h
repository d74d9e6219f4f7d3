// Scene objects, their transforms and components, with the lifecycle the
// game's components rely on (Awake, OnEnable, Start, Update, FixedUpdate,
// LateUpdate, OnDisable, OnDestroy and the messages).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace sw {

class World;
class GameObject;
class Transform;
struct Collision;  // defined by the physics module
class Collider;    // defined by the physics module

// Which callbacks a component type overrides; found at compile time so the
// frame loop only visits components that do something.
enum CallbackMask : uint8_t {
    kWantsUpdate = 1,
    kWantsFixedUpdate = 2,
    kWantsLateUpdate = 4,
    kWantsVisibility = 8,  // OnBecameVisible / OnBecameInvisible
    kWantsPhysicsMessages = 16,  // any OnCollision* / OnTrigger*
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    World& world() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }
    // Stable type name for logs and content ("FlyingObject").
    const char* TypeName() const { return typeName_; }
    // The type overrides OnBecameVisible or OnBecameInvisible.
    bool wantsVisibility() const { return (callbacks_ & kWantsVisibility) != 0; }

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // Physics messages (sent to disabled components too).
    virtual void OnCollisionEnter(const Collision& /*c*/) {}
    virtual void OnCollisionStay(const Collision& /*c*/) {}
    virtual void OnCollisionExit(const Collision& /*c*/) {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // Visibility from the main camera.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // Authored fields; copied by Instantiate, read by the content loader.
    virtual void Reflect(Reflector& /*r*/) {}

    // Delayed calls in game time, identified by name. They keep firing while
    // the component is disabled or its object inactive, and die with it.
    void Invoke(std::string_view name, std::function<void()> fn, float seconds);
    void InvokeRepeating(std::string_view name, std::function<void()> fn, float seconds, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Timed routines owned by this component (see routine.h).
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    const char* typeName_ = "Component";
    uint8_t callbacks_ = 0;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;  // OnDestroy ran or is queued
    bool queuedStart_ = false;
    int listIndex_[3] = {-1, -1, -1};
};

class Transform final : public Component {
public:
    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays (the default), like the reference engine.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* Find(std::string_view path) const;  // "a/b/c", direct children first
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void set_localPosition(const Vector3& p) {
        localPosition_ = p;
        MarkWorldDirty();
    }
    void set_localRotation(const Quaternion& q) {
        localRotation_ = q.normalized();
        MarkWorldDirty();
    }
    void set_localScale(const Vector3& s) {
        localScale_ = s;
        MarkWorldDirty();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localEulerAngles(const Vector3& e) {
        localRotation_ = Quaternion::Euler(e);
        MarkWorldDirty();
    }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void set_position(const Vector3& p);
    void set_rotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(const Vector3& e) { set_rotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vec3::forward; }
    Vector3 right() const { return rotation() * Vec3::right; }
    Vector3 up() const { return rotation() * Vec3::up; }
    void set_forward(const Vector3& f) { set_rotation(Quaternion::LookRotation(f)); }

    // The world pose is cached and recomputed on the first read after this
    // transform or one of its ancestors moved (or the parent changed).
    Matrix4 localToWorldMatrix() const {
        if (worldDirty_) UpdateWorld();
        return world_;
    }
    Matrix4 worldToLocalMatrix() const;
    // Change detection for systems that mirror world poses (physics): while the
    // cached pose is valid and the stamp is the one seen before, neither this
    // transform nor any ancestor has moved since. A dirty transform has dirty
    // descendants only, so a change above always shows here.
    bool worldPoseCached() const { return !worldDirty_; }
    uint32_t worldStamp() const { return worldStamp_; }
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const;

    enum class Space { Self, World };
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void Translate(const Vector3& t, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vec3::up);
    void LookAt(const Transform* target, const Vector3& worldUp = Vec3::up) { LookAt(target->position(), worldUp); }

private:
    friend class GameObject;
    friend class World;
    // Invariant: a dirty transform has only dirty descendants, so marking can
    // stop at the first transform that is dirty already.
    void MarkWorldDirty() {
        if (worldDirty_) return;
        worldDirty_ = true;
        ++worldStamp_;
        for (Transform* c : children_) c->MarkWorldDirty();
    }
    void UpdateWorld() const;

    // The local pose and the dirty flag share the first lines: the physics passes read them every step.
    Transform* parent_ = nullptr;
    mutable bool worldDirty_ = true;
    uint32_t worldStamp_ = 0;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{};
    Vector3 localScale_{1.0f};
    std::vector<Transform*> children_;
    mutable Matrix4 world_{1.0f};
    mutable Quaternion worldRotation_{};
};

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform* transform() const { return transform_; }
    World& world() const { return *world_; }
    // Templates are kept out of the scene: no callbacks ever run on them.
    bool isTemplate() const { return isTemplate_; }
    // True from Destroy() until the object is actually gone at the end of the frame.
    bool isBeingDestroyed() const { return pendingDestroy_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component created elsewhere (the content registry); takes ownership.
    Component* AddComponentInstance(std::unique_ptr<Component> c, const char* typeName, uint8_t callbacks);

    // Called by the physics module when a layer changes.
    static void (*onLayerChanged)(GameObject*);
    // Some component here overrides a collision or trigger message (the
    // physics module skips the bookkeeping of pairs nobody could hear).
    bool takesPhysicsMessages() const { return physicsListeners_ > 0; }
    // Bumped whenever any object's takesPhysicsMessages() may have changed, so the
    // physics module re-reads who listens only then.
    static uint64_t physicsListenerChanges() { return physicsListenerChanges_; }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    GameObject(World* world, std::string name, bool isTemplate);
    void AttachComponent(Component* c);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool pendingDestroy_ = false;
    Transform* transform_ = nullptr;
    int physicsListeners_ = 0;  // components whose type has kWantsPhysicsMessages
    static inline uint64_t physicsListenerChanges_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- type registry: factories for component types, by C++ type and by name ----

struct ComponentTypeInfo {
    const char* name;
    std::type_index type;
    uint8_t callbacks;
    std::unique_ptr<Component> (*create)();
};

class ComponentTypes {
public:
    // Registers T under `name`; returns its info. Safe to call repeatedly.
    template <class T>
    static const ComponentTypeInfo& Register(const char* name);
    template <class T>
    static const ComponentTypeInfo& Of();
    static const ComponentTypeInfo* Find(std::string_view name);
    static const ComponentTypeInfo* Find(std::type_index type);
    static std::vector<const ComponentTypeInfo*> All();

private:
    static const ComponentTypeInfo& Add(ComponentTypeInfo info);
};

template <class T>
constexpr uint8_t CallbacksOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kWantsUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kWantsFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kWantsLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnBecameVisible), void (Component::*)()> ||
                  !std::is_same_v<decltype(&T::OnBecameInvisible), void (Component::*)()>)
        m |= kWantsVisibility;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)> ||
                  !std::is_same_v<decltype(&T::OnCollisionStay), void (Component::*)(const Collision&)> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), void (Component::*)(const Collision&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider*)> ||
                  !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider*)> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider*)>)
        m |= kWantsPhysicsMessages;
    return m;
}

// Readable name for a type without registration: the demangled C++ name without namespaces.
std::string ShortTypeName(const std::type_info& t);

template <class T>
const ComponentTypeInfo& ComponentTypes::Register(const char* name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (const ComponentTypeInfo* found = Find(std::type_index(typeid(T)))) return *found;
    return Add({name, std::type_index(typeid(T)), CallbacksOf<T>(),
                []() -> std::unique_ptr<Component> { return std::make_unique<T>(); }});
}

template <class T>
const ComponentTypeInfo& ComponentTypes::Of() {
    static const ComponentTypeInfo* info = [] {
        if (const ComponentTypeInfo* found = Find(std::type_index(typeid(T)))) return found;
        static const std::string n = ShortTypeName(typeid(T));
        return &Register<T>(n.c_str());
    }();
    return *info;
}

// ---- templates ----

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    const ComponentTypeInfo& info = ComponentTypes::Of<T>();
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(AddComponentInstance(std::move(c), info.name, info.callbacks));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    struct Walk {
        static void Go(const GameObject* g, bool inc, std::vector<T*>& out) {
            if (!inc && !g->activeInHierarchy() && !g->isTemplate()) return;
            for (T* t : g->GetComponents<T>()) out.push_back(t);
            for (Transform* child : g->transform()->children()) Go(child->gameObject(), inc, out);
        }
    };
    Walk::Go(this, includeInactive, out);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace sw
