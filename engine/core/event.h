// Multicast events with delegate identity: a member listener is identified by
// (owner, member function), so subscribing twice adds two calls and
// unsubscribing removes one, like the reference engine's delegates. Lambdas
// get a token. A raise calls the listeners present when it began; changes made
// during a raise take effect after it. A destroyed owner is never called.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace sw {

using EventToken = uint64_t;

template <class... Args>
class Event {
public:
    template <class T>
    void Subscribe(T* owner, void (T::*method)(Args...)) {
        Listener l = MakeListener(owner, method);
        l.fn = [owner, method](Args... a) { (owner->*method)(a...); };
        Add(std::move(l));
    }
    template <class T>
    void Unsubscribe(T* owner, void (T::*method)(Args...)) {
        Listener probe = MakeListener(owner, method);
        Mutate();
        // Removes the last matching subscription, as a delegate does.
        for (size_t i = listeners_->size(); i-- > 0;) {
            Listener& l = (*listeners_)[i];
            if (l.hasKey && l.owner == probe.owner && std::memcmp(l.key, probe.key, sizeof(l.key)) == 0) {
                listeners_->erase(listeners_->begin() + static_cast<long>(i));
                return;
            }
        }
    }
    // A free function or lambda; keep the token to unsubscribe.
    EventToken Subscribe(std::function<void(Args...)> fn, const Object* lifetimeOwner = nullptr) {
        Listener l;
        l.fn = std::move(fn);
        l.token = ++nextToken_;
        if (lifetimeOwner) {
            l.ownerSlot = lifetimeOwner->Slot();
            l.ownerGen = lifetimeOwner->Generation();
        }
        Add(std::move(l));
        return nextToken_;
    }
    void Unsubscribe(EventToken token) {
        Mutate();
        for (size_t i = 0; i < listeners_->size(); ++i)
            if ((*listeners_)[i].token == token) {
                listeners_->erase(listeners_->begin() + static_cast<long>(i));
                return;
            }
    }
    void Clear() { listeners_.reset(); }
    size_t ListenerCount() const { return listeners_ ? listeners_->size() : 0; }
    bool HasListeners() const { return ListenerCount() > 0; }

    void Raise(Args... args) const {
        if (!listeners_) return;
        auto snapshot = listeners_;  // shares the list; mutations during the raise copy it
        for (const Listener& l : *snapshot) {
            if (l.ownerGen != 0 && !Object::Resolve(l.ownerSlot, l.ownerGen)) continue;
            l.fn(args...);
        }
    }
    void operator()(Args... args) const { Raise(args...); }

private:
    struct Listener {
        std::function<void(Args...)> fn;
        const void* owner = nullptr;
        unsigned char key[sizeof(void (Object::*)()) * 2] = {};
        bool hasKey = false;
        EventToken token = 0;
        uint32_t ownerSlot = 0, ownerGen = 0;
    };
    template <class T>
    static Listener MakeListener(T* owner, void (T::*method)(Args...)) {
        Listener l;
        l.owner = owner;
        static_assert(sizeof(method) <= sizeof(l.key));
        std::memcpy(l.key, &method, sizeof(method));
        l.hasKey = true;
        if constexpr (std::is_base_of_v<Object, T>) {
            l.ownerSlot = owner->Slot();
            l.ownerGen = owner->Generation();
        }
        return l;
    }
    void Add(Listener l) {
        Mutate();
        listeners_->push_back(std::move(l));
    }
    // Copy-on-write so a raise in progress keeps its own list.
    void Mutate() {
        if (!listeners_)
            listeners_ = std::make_shared<std::vector<Listener>>();
        else if (listeners_.use_count() > 1)
            listeners_ = std::make_shared<std::vector<Listener>>(*listeners_);
    }
    std::shared_ptr<std::vector<Listener>> listeners_;
    EventToken nextToken_ = 0;
};

}  // namespace sw
