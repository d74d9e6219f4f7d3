// Clip events: a clip names a function at a moment of its timeline; when the
// playing component (Animator or Animation) passes that moment, the call goes to
//   1. every handler bound under that name on the playing component
//      (`animation->events.Bind("StopAnimation", this, [this](auto&) { StopAnimation(); })`),
//      whose owner still exists — handlers may live on any object;
//   2. then every component on the playing component's own object that derives
//      from AnimationEventReceiver (enabled or not), through OnAnimationEvent.
// An event nobody receives logs one warning per player and function name.
// Events are delivered after the frame's pose is written, in time order, so a
// handler may play, stop, enable or destroy anything, the player included.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/object.h"

namespace sw {

class GameObject;

// Mix into a component to receive the clip events of players on its object:
//   class UpgradeOffering : public sw::Component, public sw::AnimationEventReceiver {
//       void OnAnimationEvent(const sw::AnimationEvent& e) override {
//           if (e.functionName == "StopAnimation") StopAnimation();
//       }
//   };
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

class AnimationEventHandlers {
public:
    using Handler = std::function<void(const AnimationEvent&)>;

    // `owner` may be null (the handler then lives as long as the player); a
    // destroyed owner's handlers are never called.
    void Bind(std::string_view functionName, const Object* owner, Handler fn);
    void Unbind(std::string_view functionName);
    void UnbindOwner(const Object* owner);
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

    // Calls the bound handlers, then the receivers on `target`; false when
    // nobody received the event.
    bool Dispatch(GameObject* target, const AnimationEvent& e);

private:
    struct Entry {
        std::string name;
        Ref<Object> owner;
        bool owned;
        Handler fn;
    };
    std::vector<Entry> entries_;
};

}  // namespace sw
