/*
 * Keeps named handlers with optional owners and delivers clip events to them, then to receiver
 * components. Owners are held through Ref, so a destroyed owner is noticed at dispatch and its
 * entry is skipped until UnbindOwner or another removal drops it.
 */
#include "engine/anim/events.h"

#include <algorithm>

#include "engine/core/gameobject.h"

namespace sw {

void AnimationEventHandlers::Bind(std::string_view functionName, const Object* owner, Handler fn) {
    if (!fn) return;
    // The `owned` flag is stored because a Ref to a destroyed owner reads as null, just like a
    // handler bound without one.
    entries_.push_back(Entry{std::string(functionName), Ref<Object>(owner), owner != nullptr, std::move(fn)});
}

void AnimationEventHandlers::Unbind(std::string_view functionName) {
    std::erase_if(entries_, [&](const Entry& e) { return e.name == functionName; });
}

void AnimationEventHandlers::UnbindOwner(const Object* owner) {
    Ref<Object> ref(owner);
    // Also sweeps out entries whose owner is already gone; handlers bound without an owner stay.
    std::erase_if(entries_, [&](const Entry& e) { return e.owned && (e.owner == ref || !e.owner); });
}

bool AnimationEventHandlers::Dispatch(GameObject* target, const AnimationEvent& e) {
    bool received = false;
    // Index loop and a copy of each handler: a handler may bind or unbind others.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name != e.functionName) continue;
        if (entries_[i].owned && !entries_[i].owner) continue;
        Handler fn = entries_[i].fn;
        received = true;
        fn(e);
    }
    if (!target) return received;
    // Receivers are collected as Refs before any is called, so one that destroys another leaves a
    // null Ref, which is skipped, and not a dangling pointer.
    std::vector<Ref<Component>> receivers;
    for (Component* c : target->GetComponents<Component>())
        if (dynamic_cast<AnimationEventReceiver*>(c)) receivers.emplace_back(c);
    for (const Ref<Component>& r : receivers) {
        Component* c = r.Get();
        if (!c) continue;
        received = true;
        dynamic_cast<AnimationEventReceiver*>(c)->OnAnimationEvent(e);
    }
    return received;
}

}  // namespace sw
