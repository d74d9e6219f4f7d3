#include "engine/core/gameobject.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace sw {

void (*GameObject::onLayerChanged)(GameObject*) = nullptr;

// ---------------------------------------------------------------- Component

Component::~Component() {
    // A component that was never attached has no object, and so no world to leave.
    if (gameObject_) gameObject_->world_->UnregisterCallbacks(this);
}

Transform* Component::transform() const { return gameObject_->transform_; }
World& Component::world() const { return *gameObject_->world_; }
const std::string& Component::name() const { return gameObject_->name(); }

void Component::set_enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // In these states only the flag is stored. AddComponentInstance reads it after Awake to decide
    // whether OnEnable runs.
    if (!gameObject_ || gameObject_->isTemplate_ || !gameObject_->activeInHierarchy_ || !awoken_ || destroyed_) return;
    if (value) {
        activeAndEnabled_ = true;
        OnEnable();
        gameObject_->world_->QueueStart(this);
    } else {
        activeAndEnabled_ = false;
        OnDisable();
    }
}

void Component::Invoke(std::string_view name, std::function<void()> fn, float seconds) {
    world().AddInvoke(this, name, std::move(fn), seconds, -1.0f);
}
void Component::InvokeRepeating(std::string_view name, std::function<void()> fn, float seconds, float repeatRate) {
    world().AddInvoke(this, name, std::move(fn), seconds, repeatRate);
}
void Component::CancelInvoke() { world().CancelInvokes(this, {}, true); }
void Component::CancelInvoke(std::string_view name) { world().CancelInvokes(this, name, false); }
bool Component::IsInvoking(std::string_view name) const { return world().HasInvoke(this, name, false); }
bool Component::IsInvoking() const { return world().HasInvoke(this, {}, true); }

RoutineId Component::StartCoroutine(Routine routine) { return world().StartRoutine(this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { world().StopRoutine(id); }
void Component::StopAllCoroutines() { world().StopRoutines(this); }

// ---------------------------------------------------------------- Transform

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // A loop in the tree would make root() and IsChildOf() run forever. IsChildOf counts a
    // transform as its own child.
    if (newParent && (newParent == this || newParent->IsChildOf(this))) {
        Log::Error("Cannot parent '" + name() + "' under its own child '" + newParent->name() + "'");
        return;
    }
    GameObject* go = gameObject();
    if (newParent && newParent->gameObject()->isTemplate_ != go->isTemplate_) {
        Log::Error("Cannot move '" + name() + "' between a template and the scene");
        return;
    }
    // The world pose must be read before relinking, because afterwards it would be derived from
    // the new parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();

    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (!go->isTemplate_) {
        // A scene transform sits either in its parent's child list or in the world's root list,
        // never both; a parentless template is not put in the root list.
        go->world_->RemoveRoot(go);
    }
    parent_ = newParent;
    // Also keeps the rule that a dirty transform has only dirty descendants, which a clean child
    // under a dirty parent would break.
    MarkWorldDirty();
    if (parent_)
        parent_->children_.push_back(this);
    else if (!go->isTemplate_)
        go->world_->AddRoot(go);

    if (worldPositionStays) {
        set_position(wp);
        set_rotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.0f);
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3. An axis the
        // parent flattens to 0 cannot be divided out, so it takes the world scale as it is.
        localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                              ps.z != 0 ? ws.z / ps.z : ws.z);
        MarkWorldDirty();
    }
    if (go->isTemplate_) return;
    // Activity depends on the ancestors as well, so a move under an inactive parent switches the
    // object off, and a move out can switch it on.
    bool shouldBeActive = go->activeSelf_ && (!parent_ || parent_->gameObject()->activeInHierarchy_);
    if (shouldBeActive != go->activeInHierarchy_) {
        if (shouldBeActive)
            go->world_->ActivateHierarchy(go);
        else
            go->world_->DeactivateHierarchy(go);
    }
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
    if (parent_) {
        auto it = std::find(list.begin(), list.end(), this);
        return static_cast<int>(it - list.begin());
    }
    const auto& roots = gameObject()->world_->roots();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == gameObject()) return static_cast<int>(i);
    // An object missing from the root list gets 0, the same answer as the first root.
    return 0;
}

// Moves this transform among its siblings; a root is left where it is. The index applies after
// removal: with three siblings two remain, so SetAsLastSibling passes 3, which is clamped to 2,
// the end.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) : 0); }

// Walks one path part per level and takes the first child with that name, without backtracking: if
// two children are called "a" and only the second has a "b", "a/b" yields null. An empty path
// returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// Starts at this transform, so it is true for the transform itself as well as for its ancestors.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::UpdateWorld() const {
    const Matrix4 local = TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // This call refreshes the parent, and through it all ancestors, so it must come before the
        // parent's cached rotation is read below.
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (worldDirty_) UpdateWorld();
    return worldRotation_;
}

// Multiplies scales axis by axis up the tree; rotations between the levels are not taken into
// account.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::set_position(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkWorldDirty();
}

void Transform::set_rotation(const Quaternion& q) {
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // wanted rotation.
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q.normalized();
    MarkWorldDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    set_position(p);
    set_rotation(q);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    // A w of 0 drops the translation but keeps rotation and scale, while TransformDirection only
    // rotates.
    return Vector3(localToWorldMatrix() * Vector4(v, 0.0f));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
        set_localRotation(localRotation_ * q);
    else
        set_rotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (relativeTo == Space::Self)
        set_localRotation(localRotation_ * q);
    else
        set_rotation(q * rotation());
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
    // In Self space the offset is turned but not scaled, so (0, 0, 1) moves one world unit forward
    // at any scale.
    set_position(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 f = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
    if (Vec3::SqrMagnitude(f) < 1e-12f) return;
    set_rotation(Quaternion::LookRotation(f, worldUp));
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World* world, std::string name, bool isTemplate)
    : world_(world), name_(std::move(name)), isTemplate_(isTemplate) {
    // The transform is always component 0 and bypasses AddComponentInstance, so it gets no Awake
    // or callback registration.
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->typeName_ = "Transform";
    t->gameObject_ = this;
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then this object's components.
    while (!transform_->children_.empty()) {
        Transform* child = transform_->children_.back();
        // Unlinked before deletion, so the list never holds a freed child.
        transform_->children_.pop_back();
        child->parent_ = nullptr;
        child->MarkWorldDirty();
        delete child->gameObject();
    }
    while (components_.size() > 1) components_.pop_back();
    // The transform goes last, so the other components can still reach it in their destructors.
    components_.clear();
}

void GameObject::set_layer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (onLayerChanged && !isTemplate_) onLayerChanged(this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (isTemplate_) return;
    Transform* p = transform_->parent_;
    // Under an inactive parent only the object's own flag changes; it takes effect once the parent
    // becomes active.
    bool shouldBe = active && (!p || p->gameObject()->activeInHierarchy_);
    if (shouldBe == activeInHierarchy_) return;
    if (shouldBe)
        world_->ActivateHierarchy(this);
    else
        world_->DeactivateHierarchy(this);
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> c, const char* typeName, uint8_t callbacks) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->typeName_ = typeName;
    raw->callbacks_ = callbacks;
    if (callbacks & kWantsPhysicsMessages) {
        ++physicsListeners_;
        ++physicsListenerChanges_;
    }
    components_.push_back(std::move(c));
    if (isTemplate_ || !activeInHierarchy_) return raw;
    Ref<Component> alive(raw);
    world_->RegisterCallbacks(raw);
    raw->awoken_ = true;
    raw->Awake();
    if (alive && raw->enabled_ && activeInHierarchy_ && !raw->destroyed_ && !raw->activeAndEnabled_) {
        raw->activeAndEnabled_ = true;
        raw->OnEnable();
        if (alive) world_->QueueStart(raw);
    }
    return alive ? raw : nullptr;
}

// ---------------------------------------------------------------- type registry

namespace {
struct Registry {
    // Held by pointer, so the addresses in both maps and those handed out stay valid as the vector
    // grows.
    std::vector<std::unique_ptr<ComponentTypeInfo>> infos;
    std::map<std::string, ComponentTypeInfo*, std::less<>> byName;
    std::map<std::type_index, ComponentTypeInfo*> byType;
};
Registry& Reg() {
    // Built on first use, so types can register during static initialisation in any order.
    static Registry r;
    return r;
}
}  // namespace

const ComponentTypeInfo& ComponentTypes::Add(ComponentTypeInfo info) {
    Registry& r = Reg();
    auto p = std::make_unique<ComponentTypeInfo>(std::move(info));
    ComponentTypeInfo* raw = p.get();
    r.infos.push_back(std::move(p));
    // A repeated name points to the latest type, whereas a repeated C++ type keeps its first
    // entry.
    r.byName[raw->name] = raw;
    r.byType.emplace(raw->type, raw);
    return *raw;
}

const ComponentTypeInfo* ComponentTypes::Find(std::string_view name) {
    Registry& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentTypeInfo* ComponentTypes::Find(std::type_index type) {
    Registry& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentTypeInfo*> ComponentTypes::All() {
    std::vector<const ComponentTypeInfo*> out;
    for (auto& i : Reg().infos) out.push_back(i.get());
    return out;
}

std::string ShortTypeName(const std::type_info& t) {
    int status = 0;
    char* dem = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string s = status == 0 && dem ? dem : t.name();
    // The demangler allocates with malloc, so the buffer is released with free, which accepts
    // null.
    std::free(dem);
    size_t colon = s.rfind("::");
    // "sw::Transform" becomes "Transform".
    if (colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

// ---------------------------------------------------------------- reflection helpers

const char* EnumInfo::NameOf(int v) const {
    // When several names share a value, the first one listed is returned.
    for (const auto& [n, val] : values)
        if (val == v) return n;
    return nullptr;
}

bool EnumInfo::ValueOf(std::string_view name, int& out) const {
    for (const auto& [n, val] : values)
        if (name == n) {
            out = val;
            return true;
        }
    // On an unknown name `out` keeps its old value.
    return false;
}

// Copies field by field, pairing the two lists by position. This relies on reflect listing the
// same fields in the same order for both structs; the loop stops at the shorter list. Each field's
// type does its own copy and receives the reference remap.
void detail::CopyStruct(void* dst, const void* src, void (*reflect)(void*, Reflector&), const RefRemap& remap) {
    FieldCollector s, d;
    reflect(const_cast<void*>(src), s);
    reflect(dst, d);
    for (size_t i = 0; i < s.fields.size() && i < d.fields.size(); ++i)
        s.fields[i].type->copy(d.fields[i].ptr, s.fields[i].ptr, remap);
}

}  // namespace sw
