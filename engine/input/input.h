// The primary pointer (left mouse button or the first touch finger) and the
// keyboard's development keys, as one frame sees them.
//
// The platform layer queues raw events with SDL's top-left window origin; the
// InputSystem turns them into this frame's state in BeginFrame, flipping y once
// so every position the game reads has a bottom-left origin. Tests and scripted
// play drive the same state with SetPointer / SetKey or a PointerTimeline.
//
//   if (Input::pointer().wentDown) Aim(Input::pointer().viewportPosition);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace sw {

// The drawable area in pixels (high-DPI aware); the platform keeps it current.
// Headless runs keep the portrait default so viewport and screen maths still work.
struct ScreenState {
    int width = 540;
    int height = 960;
    // Pixels along each edge that a phone's notch, camera cut-out or rounded
    // corners may hide (the browser's safe-area insets); 0 elsewhere.
    float safeLeft = 0.0f, safeTop = 0.0f, safeRight = 0.0f, safeBottom = 0.0f;
};
inline ScreenState Screen;

enum class Key : uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Return, Escape, Tab, Backspace, Left, Right, Up, Down,
    LeftShift, RightShift, LeftCtrl, RightCtrl,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
const char* KeyName(Key k);

struct PointerState {
    bool wentDown = false;  // pressed this frame
    bool isDown = false;    // held this frame (also on the frame it went down)
    bool wentUp = false;    // released this frame
    Vector2 screenPosition{0.0f};    // pixels, bottom-left origin
    Vector2 viewportPosition{0.0f};  // 0..1 over the screen, bottom-left origin
    float scroll = 0.0f;             // mouse wheel this frame, in notches (positive: away from the user)
};

// A scripted pointer: keys at real times (seconds since the timeline started),
// positions in viewport units. Between two keys that are both down the pointer
// glides linearly, so a drag is two keys.
struct PointerKey {
    double time = 0.0;
    bool down = false;
    Vector2 viewport{0.5f};
};
class PointerTimeline {
public:
    PointerTimeline() = default;
    explicit PointerTimeline(std::vector<PointerKey> keys);
    // Parses {"pointer": [{"t": 0.5, "down": true, "x": 0.5, "y": 0.3}, ...]}.
    // On failure returns false and sets `error` to "<file>: <where>: <what>".
    static bool Parse(const std::string& json, const std::string& fileName, PointerTimeline& out,
                      std::string& error);
    // A script larger than kMaxScriptBytes (or an endless stream) is refused.
    static constexpr size_t kMaxScriptBytes = size_t{64} << 20;
    static bool Load(const std::string& path, PointerTimeline& out, std::string& error);

    // The pointer at time t: down or not, and where.
    void Sample(double t, bool& down, Vector2& viewport) const;
    double Duration() const { return keys_.empty() ? 0.0 : keys_.back().time; }
    const std::vector<PointerKey>& keys() const { return keys_; }

private:
    std::vector<PointerKey> keys_;
};

class InputSystem : public WorldSystem {
public:
    InputSystem();
    ~InputSystem() override;

    // ---- platform side: raw events in arrival order, window pixels, top-left origin ----
    void QueuePointerButton(bool down, Vector2 topLeftPixels);
    void QueuePointerMove(Vector2 topLeftPixels);
    // Touch fingers: the first finger down becomes the primary pointer until it lifts.
    enum class FingerPhase : uint8_t { Down, Move, Up };
    void QueueFinger(int64_t fingerId, FingerPhase phase, Vector2 topLeftPixels);
    void QueueKey(Key key, bool down);
    // Focus loss: every held button and key is released on the next frame.
    void QueueReleaseAll();
    // Mouse wheel notches (positive: turned away from the user), added up until the next frame.
    void QueueScroll(float notches) { scrollQueued_ += notches; }

    // SDL's top-left y to our bottom-left y, for a screen `height` pixels tall.
    static Vector2 FlipY(Vector2 topLeft, int height) { return {topLeft.x, static_cast<float>(height) - topLeft.y}; }

    // ---- injection for tests and scripted play (bottom-left screen pixels) ----
    // The pointer's state from the next frame on; edges follow from the change.
    void SetPointer(bool down, Vector2 screenPos);
    void SetPointerViewport(bool down, Vector2 viewportPos);
    void SetKey(Key key, bool down);
    // Plays the timeline from the next frame on (real time); replaces any earlier one.
    void PlayTimeline(PointerTimeline timeline);
    bool timelinePlaying() const { return timelineActive_; }

    // ---- this frame ----
    const PointerState& pointer() const { return pointer_; }
    bool GetKeyDown(Key k) const { return keys_[Index(k)].wentDown; }
    bool GetKey(Key k) const { return keys_[Index(k)].isDown; }
    bool GetKeyUp(Key k) const { return keys_[Index(k)].wentUp; }

    void BeginFrame() override;

    static InputSystem* Of(World& world);

private:
    struct RawEvent {
        enum class Type : uint8_t { Button, Move, Key, ReleaseAll } type;
        bool down = false;
        Key key = Key::None;
        Vector2 pos{0.0f};  // bottom-left pixels
    };
    struct KeyState {
        bool wentDown = false, isDown = false, wentUp = false;
    };
    static size_t Index(Key k) { return static_cast<size_t>(k); }
    void Queue(const RawEvent& e);
    void ApplyTarget(bool down, Vector2 pos);

    PointerState pointer_;
    KeyState keys_[static_cast<size_t>(Key::Count)];
    std::vector<RawEvent> queue_;
    std::vector<RawEvent> carry_;  // held back for the next frame
    std::vector<RawEvent> work_;
    float scrollQueued_ = 0.0f;
    int64_t primaryFinger_ = -1;
    bool fingerActive_ = false;

    PointerTimeline timeline_;
    bool timelineActive_ = false;
    bool timelineStartPending_ = false;
    double timelineStart_ = 0.0;
};

// The current world's input, read the way the game's components expect.
namespace Input {
// An empty, never-pressed pointer when the world has no InputSystem.
const PointerState& pointer();
bool GetKeyDown(Key k);
bool GetKey(Key k);
bool GetKeyUp(Key k);
}  // namespace Input

}  // namespace sw
