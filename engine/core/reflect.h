// Field reflection: each component, data asset and plain record lists its
// authored fields once (name -> member). Instantiate copies components through
// it, the content loader reads JSON through it, saved records write through it.
//
//   void Reflect(sw::Reflector& r) override { r("_speed", _speed); r("_target", _target); }
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace sw {

class Reflector;
class GameObject;
class Component;

enum class FieldKind {
    Bool,
    Int,
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    Quaternion,  // authored as Euler angles
    Color,
    Enum,
    List,
    ObjectRef,     // Ref<GameObject>
    ComponentRef,  // Ref<SomeComponent>
    AssetRef,      // const SomeAsset* (data assets live as long as the content)
    Struct,        // a plain record with its own Reflect
};

struct EnumInfo {
    const char* typeName;
    std::vector<std::pair<const char*, int>> values;
    const char* NameOf(int v) const;
    bool ValueOf(std::string_view name, int& out) const;
};

// Maps originals to copies while a hierarchy is instantiated.
struct RefRemap {
    std::unordered_map<const Object*, Object*> map;
    // An object outside the copied hierarchy has no entry and comes back unchanged, so a copy
    // keeps pointing at the same outside target as its original.
    Object* Map(Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

// Type-erased description of one C++ type. Which function pointers are set depends on kind and the
// rest stay null, so check kind before calling anything but copy.
struct FieldType {
    FieldKind kind;
    const char* name;  // C++ type, for messages
    // Set for each supported kind. Both pointers must address live objects of the described type,
    // because the void pointers are cast back unchecked.
    void (*copy)(void* dst, const void* src, const RefRemap& remap) = nullptr;
    // Enum
    const EnumInfo* enumInfo = nullptr;
    int (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, int) = nullptr;
    // List
    const FieldType* element = nullptr;
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    // The returned address points into the vector's storage, so a later listResize can invalidate
    // it.
    void* (*listAt)(void*, size_t) = nullptr;
    // Struct
    void (*reflect)(void*, Reflector&) = nullptr;
    // References: the pointee's static type, and untyped access to the handle.
    const std::type_info* target = nullptr;
    // Gives null for an empty reference, and for a Ref whose object has been destroyed.
    Object* (*getRef)(const void*) = nullptr;
    bool (*setRef)(void*, Object*) = nullptr;  // false when the object is not of the target type
};

// Visitor over an object's fields. The object's Reflect calls operator() with a name and a typed
// field; that pairs the field's address with its FieldType and passes both to Visit, so subclasses
// need no templates.
class Reflector {
public:
    virtual ~Reflector() = default;
    virtual void Visit(const char* name, void* field, const FieldType& type) = 0;
    template <class T>
    void operator()(const char* name, T& field);
};

template <class T>
struct EnumTraits;  // specialise with: static const EnumInfo& Info();

template <class T>
const FieldType& FieldTypeOf();

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(std::declval<T&>().Reflect(std::declval<Reflector&>()))>>
    : std::true_type {};
template <class T, class = void>
struct HasEnumTraits : std::false_type {};
// The primary EnumTraits is declared but not defined, so an enum without a specialisation fails
// this test quietly and then meets the readable static_assert in MakeFieldType.
template <class T>
struct HasEnumTraits<T, std::void_t<decltype(EnumTraits<T>::Info())>> : std::true_type {};

// For values that hold nothing to remap; the remap argument is there just to match the copy
// signature.
template <class T>
void PlainCopy(void* d, const void* s, const RefRemap&) {
    *static_cast<T*>(d) = *static_cast<const T*>(s);
}

// Copies a plain record field by field so references inside it are remapped.
class StructCopier;
void CopyStruct(void* dst, const void* src, void (*reflect)(void*, Reflector&), const RefRemap& remap);

// Chooses the kind at compile time by walking the branches in order, so the first match wins. A
// discarded branch isn't instantiated, which lets each one use operations that just its own types
// support.
template <class T>
FieldType MakeFieldType() {
    FieldType t{};
    t.name = typeid(T).name();
    if constexpr (std::is_same_v<T, bool>) {
        t.kind = FieldKind::Bool;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t> || std::is_same_v<T, uint32_t>) {
        // Int covers three types of different width and signedness, so the kind alone doesn't tell
        // how many bytes the field has.
        t.kind = FieldKind::Int;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, float>) {
        t.kind = FieldKind::Float;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, double>) {
        t.kind = FieldKind::Double;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, std::string>) {
        t.kind = FieldKind::String;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        t.kind = FieldKind::Vector2;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        t.kind = FieldKind::Vector3;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        t.kind = FieldKind::Quaternion;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_same_v<T, Color>) {
        t.kind = FieldKind::Color;
        t.copy = &PlainCopy<T>;
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(HasEnumTraits<T>::value, "specialise sw::EnumTraits<E> for reflected enums");
        t.kind = FieldKind::Enum;
        t.copy = &PlainCopy<T>;
        t.enumInfo = &EnumTraits<T>::Info();
        // Enums travel as int whatever their underlying type, so visitors can read and write them
        // without knowing T.
        t.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
        t.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Elem;
        t.kind = FieldKind::List;
        // Element types resolve recursively: std::vector<std::vector<float>> becomes a List whose
        // element is a List whose element is Float.
        t.element = &FieldTypeOf<E>();
        t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
        t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
        // There is no bounds check, so i must be below listSize. std::vector<bool> can't compile
        // here, because its operator[] returns a temporary proxy that has no address.
        t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
        t.copy = [](void* d, const void* s, const RefRemap& remap) {
            auto& dst = *static_cast<T*>(d);
            const auto& src = *static_cast<const T*>(s);
            // Resizing first makes dst[i] exist for each source element and drops surplus ones.
            // Elements then go through their own copy function, so a list of Refs is remapped
            // entry by entry.
            dst.resize(src.size());
            const FieldType& et = FieldTypeOf<E>();
            for (size_t i = 0; i < src.size(); ++i) et.copy(&dst[i], &src[i], remap);
        };
    } else if constexpr (IsRef<T>::value) {
        using U = typename IsRef<T>::Target;
        t.kind = std::is_same_v<U, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
        t.target = &typeid(U);
        t.getRef = [](const void* p) -> Object* { return static_cast<const T*>(p)->Get(); };
        // Null clears the handle and counts as success. An object of the wrong type returns false
        // and leaves the old handle as it was.
        t.setRef = [](void* p, Object* o) {
            if (!o) {
                *static_cast<T*>(p) = nullptr;
                return true;
            }
            U* u = dynamic_cast<U*>(o);
            if (!u) return false;
            *static_cast<T*>(p) = u;
            return true;
        };
        // Follows the remap: if the source points at a child that was cloned too, the copy points
        // at the cloned child. A stale source handle becomes an empty one.
        t.copy = [](void* d, const void* s, const RefRemap& remap) {
            Object* o = static_cast<const T*>(s)->Get();
            *static_cast<T*>(d) = o ? dynamic_cast<U*>(remap.Map(o)) : nullptr;
        };
    } else if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>) {
        using U = std::remove_const_t<std::remove_pointer_t<T>>;
        static_assert(std::is_base_of_v<Object, U>, "asset pointers must point at engine objects");
        t.kind = FieldKind::AssetRef;
        t.target = &typeid(U);
        // The pointer itself is copied without remapping, so original and copy share one asset.
        t.copy = &PlainCopy<T>;
        // The const_cast just fits the common getRef signature; the asset is const in the field
        // and callers should treat it so.
        t.getRef = [](const void* p) -> Object* {
            return const_cast<Object*>(static_cast<const Object*>(*static_cast<const T*>(p)));
        };
        t.setRef = [](void* p, Object* o) {
            if (!o) {
                *static_cast<T*>(p) = nullptr;
                return true;
            }
            const U* u = dynamic_cast<const U*>(o);
            if (!u) return false;
            *static_cast<T*>(p) = u;
            return true;
        };
    } else if constexpr (HasReflect<T>::value) {
        t.kind = FieldKind::Struct;
        t.reflect = [](void* p, Reflector& r) { static_cast<T*>(p)->Reflect(r); };
        // Goes field by field rather than by plain assignment, which would leave Refs inside the
        // record pointing at the original hierarchy.
        t.copy = [](void* d, const void* s, const RefRemap& remap) {
            CopyStruct(d, s, [](void* p, Reflector& r) { static_cast<T*>(p)->Reflect(r); }, remap);
        };
    } else {
        // The condition depends on T, so it fires when this branch is instantiated and not
        // whenever the header is parsed.
        static_assert(sizeof(T) == 0, "type cannot be reflected");
    }
    return t;
}
}  // namespace detail

template <class T>
const FieldType& FieldTypeOf() {
    // Built once per T on first use and kept until exit, so pointers to it, as in FieldEntry and
    // FieldType::element, stay valid during the run.
    static const FieldType type = detail::MakeFieldType<T>();
    return type;
}

template <class T>
void Reflector::operator()(const char* name, T& field) {
    // Address and descriptor both come from the same T here, which is what makes the later casts
    // from void* correct.
    Visit(name, &field, FieldTypeOf<T>());
}

// Collects (name, pointer, type) of every reflected field of an object.
struct FieldEntry {
    const char* name;
    // Borrowed from the visited object; it dangles once that object is gone.
    void* ptr;
    const FieldType* type;
};
// Fields are kept in the order in which Reflect lists them. Two collectors filled from objects of
// the same class therefore line up by index, and World's field copying depends on that.
class FieldCollector : public Reflector {
public:
    std::vector<FieldEntry> fields;
    void Visit(const char* name, void* field, const FieldType& type) override { fields.push_back({name, field, &type}); }
};

}  // namespace sw

// Declares the names of an enum for reflection, in declaration order:
//   SW_ENUM(game::GameState, {"Menu", Menu}, ...)  -- use the helper below.
#define SW_REFLECT_ENUM(EnumType, ...)                                 \
    template <>                                                        \
    struct sw::EnumTraits<EnumType> {                                  \
        static const sw::EnumInfo& Info() {                            \
            static const sw::EnumInfo info{#EnumType, {__VA_ARGS__}};  \
            return info;                                               \
        }                                                              \
    }
