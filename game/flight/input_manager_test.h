// The game's one pointer component: turns the primary pointer (a touch or the
// left mouse button) into MouseDown / MouseHeld / MouseUp events in viewport
// coordinates of the main camera, (0,0) bottom-left to (1,1) top-right.
//
//   InputManagerTest::INSTANCE->MouseHeld.Subscribe(this, &FlyingObject::MouseButtonHeld);
//
// Every frame, in this order: on a press, MouseDown(position); while down (also
// on the press frame), MouseHeld(position) every frame, moved or not; on a
// release, MouseUp(position). Subscribers run inside this component's Update,
// so they see the position of the same frame. It also keeps the last three
// pointer speeds (viewport units per second) for a swipe summary.
#pragma once

#include <array>

#include "engine/core/core.h"

namespace sw {
class Camera;
}

namespace game {

// A swipe summary: the mean of the speed window and the swipe's direction.
struct SwipeData {
    float _swipeSpeed = 0.0f;
    sw::Vector3 _swipeVector{0.0f};
};

class InputManagerTest : public sw::Component {
public:
    static sw::Ref<InputManagerTest> INSTANCE;
    static InputManagerTest* Instance() { return INSTANCE.Get(); }

    static constexpr int kSpeedWindow = 3;

    sw::Event<sw::Vector2> MouseDown;
    sw::Event<sw::Vector2> MouseHeld;
    sw::Event<sw::Vector2> MouseUp;
    sw::Event<const game::SwipeData&> SwipeData;

    // Publishes a swipe summary for `vec` and empties the speed window.
    void SendSwipeData(sw::Vector2 vec);

    // The speed window, oldest first (tests and tools).
    int SwipeSpeedCount() const { return _speedCount; }
    float SwipeSpeedAt(int i) const {
        return _swipeSpeeds[static_cast<size_t>((_speedHead + i) % kSpeedWindow)];
    }

    const sw::Vector2& MousePosStart() const { return _mousePosStart; }
    const sw::Vector2& MousePosCurrent() const { return _mousePosCurrent; }
    const sw::Vector2& MousePosEnd() const { return _mousePosEnd; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    sw::Vector2 ViewportPosition() const;
    void SeedSpeeds();
    void PushSpeed(float speed);

    sw::Ref<sw::Camera> _camera;
    sw::Vector2 _mousePosStart{0.0f};
    sw::Vector2 _mousePosPrevious{0.0f};
    sw::Vector2 _mousePosCurrent{0.0f};
    sw::Vector2 _mousePosEnd{0.0f};
    // A fixed ring of the last speeds: no allocation per frame.
    std::array<float, kSpeedWindow> _swipeSpeeds{};
    int _speedHead = 0;
    int _speedCount = 0;
    std::array<float, kSpeedWindow> _emptyList{};
};

}  // namespace game
