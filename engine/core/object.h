// Every engine object (game objects, components, data assets) lives in one
// slot table. References between objects are weak handles: a slot index and
// the generation the slot had when the handle was taken. Destroying an object
// bumps its slot's generation, so every stale handle reads empty and can never
// reach freed memory.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace sw {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    // Unique for the process's lifetime; never reused.
    uint64_t InstanceId() const { return instanceId_; }

    // Resolves a handle; null when the object is gone.
    static Object* Resolve(uint32_t slot, uint32_t generation);
    static size_t LiveCount();

private:
    uint32_t slot_;
    uint32_t generation_;
    uint64_t instanceId_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* obj) {  // NOLINT(google-explicit-constructor): handles read like pointers
        if (obj) {
            slot_ = obj->Slot();
            generation_ = obj->Generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<const T*>(other.Get())) {}

    T* Get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(slot_, generation_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() { slot_ = generation_ = 0; }

    // Handle identity: two handles to the same object compare equal.
    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* o) const { return Get() == o; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0 = empty; live objects have generation >= 1
};

// Downcast of a handle; empty when the object is not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace sw
