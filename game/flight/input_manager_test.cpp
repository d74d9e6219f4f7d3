#include "game/flight/input_manager_test.h"

#include "engine/core/singleton.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/shared/match.h"

namespace game {

sw::Ref<InputManagerTest> InputManagerTest::INSTANCE;

void InputManagerTest::Awake() {
    // Newest wins; the message keeps the name the game has always logged here.
    sw::ClaimNewestInstance(INSTANCE, this, "GameManager");
}

void InputManagerTest::Start() {
    _camera = sw::Camera::main();
    _emptyList.fill(0.0f);
    // A held frame before any press (the pointer already down at start-up)
    // finds the same three zeros a press would have seeded.
    SeedSpeeds();
}

void InputManagerTest::OnDestroy() {
    if (INSTANCE.Get() == this) INSTANCE = nullptr;
}

sw::Vector2 InputManagerTest::ViewportPosition() const {
    const sw::PointerState& p = sw::Input::pointer();
    if (sw::Camera* cam = _camera.Get()) {
        const sw::Vector3 v = cam->ScreenToViewportPoint(sw::Vector3(p.screenPosition, 0.0f));
        return {v.x, v.y};
    }
    return p.viewportPosition;
}

void InputManagerTest::SeedSpeeds() {
    _swipeSpeeds = _emptyList;
    _speedHead = 0;
    _speedCount = kSpeedWindow;
}

void InputManagerTest::PushSpeed(float speed) {
    if (_speedCount < kSpeedWindow) {
        _swipeSpeeds[static_cast<size_t>((_speedHead + _speedCount) % kSpeedWindow)] = speed;
        ++_speedCount;
        return;
    }
    // Full: the oldest entry leaves, the new one enters at the back.
    _swipeSpeeds[static_cast<size_t>(_speedHead)] = speed;
    _speedHead = (_speedHead + 1) % kSpeedWindow;
}

void InputManagerTest::Update() {
    if (MatchPhase::Paused()) return;
    const sw::PointerState& p = sw::Input::pointer();
    if (p.wentDown) {
        const sw::Vector2 pos = ViewportPosition();
        _mousePosStart = pos;
        _mousePosPrevious = pos;
        MouseDown.Raise(pos);
        SeedSpeeds();
    }
    if (p.isDown) {
        _mousePosCurrent = ViewportPosition();
        const float distance = glm::length(_mousePosCurrent - _mousePosPrevious);
        MouseHeld.Raise(_mousePosCurrent);
        const float dt = sw::Time.deltaTime;
        PushSpeed(dt > 0.0f ? distance / dt : 0.0f);
        _mousePosPrevious = _mousePosCurrent;
    }
    if (p.wentUp) {
        _mousePosEnd = ViewportPosition();
        MouseUp.Raise(_mousePosEnd);
    }
}

void InputManagerTest::SendSwipeData(sw::Vector2 vec) {
    float sum = 0.0f;
    for (int i = 0; i < _speedCount; ++i) sum += SwipeSpeedAt(i);
    game::SwipeData data;
    // An empty window (a second summary with no held frame between) means no speed, not 0/0.
    data._swipeSpeed = _speedCount > 0 ? sum / static_cast<float>(_speedCount) : 0.0f;
    data._swipeVector = sw::Vector3(vec.x, vec.y, 0.0f);
    SwipeData.Raise(data);
    _speedHead = 0;
    _speedCount = 0;
}

}  // namespace game
