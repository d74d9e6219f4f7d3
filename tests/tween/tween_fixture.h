// A headless world with the tween system installed, and a callback recorder.
#pragma once

#include <string>
#include <vector>

#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "tests/support/test_world.h"

namespace sw::testing {

class TweenWorld : public TestWorld {
protected:
    TweenWorld() { tweens = world().AddSystem<TweenSystem>(); }

    // A callback that appends `name` to `events`.
    std::function<void()> Rec(std::string name) {
        return [this, name] { events.push_back(name); };
    }
    // A linear tween of *value to `to`.
    Tween Linear(float* value, float to, float duration) {
        return DOValue(value, to, duration).SetEase(Ease::Linear);
    }

    TweenSystem* tweens = nullptr;
    std::vector<std::string> events;
};

}  // namespace sw::testing
