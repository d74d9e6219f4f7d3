// A headless world with input, tweens and the UI system, and builders for
// small canvases.
#pragma once

#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "tests/support/test_world.h"

namespace sw::testing {

class UiWorld : public TestWorld {
protected:
    UiWorld() {
        Screen = ScreenState{};  // 540 x 960
        Time = TimeState{};
        input = world().AddSystem<InputSystem>();
        world().AddSystem<TweenSystem>();
        ui = world().AddSystem<UiSystem>(world());
    }
    ~UiWorld() override {
        Screen = ScreenState{};
        Time = TimeState{};
    }

    GameObject* MakeCanvas(const std::string& name = "Canvas", bool raycaster = true) {
        GameObject* go = Create(name);
        go->AddComponent<Canvas>();
        if (raycaster) go->AddComponent<GraphicRaycaster>();
        return go;
    }
    // An element under `parent` with the given anchors, position and size.
    GameObject* MakeRect(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                         Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = Create(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        rt->pivot = pivot;
        return go;
    }
    // Presses at `pos` (screen pixels) for one frame and releases at `releaseAt` the next.
    void Tap(Vector2 pos) { Tap(pos, pos); }
    void Tap(Vector2 pos, Vector2 releaseAt) {
        input->SetPointer(true, pos);
        Step();
        input->SetPointer(false, releaseAt);
        Step();
    }

    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
};

}  // namespace sw::testing
