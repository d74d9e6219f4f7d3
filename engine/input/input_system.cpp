/*
 * Turns raw pointer, finger, key and timeline events into an input state that game code polls once
 * per frame. The queueing methods append raw events, and BeginFrame applies them in order, so it
 * has to run before the frame's readers. It clears the one-frame edges, lets a playing timeline
 * add its events, then applies events until one would give the pointer or a key a second
 * transition. What remains is carried over to the next frame. The functions in Input read the
 * current world's system and report nothing pressed when there is none.
 */
#include <algorithm>

#include "engine/core/time.h"
#include "engine/input/input.h"

namespace sw {

namespace {
const char* const kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Return",
    "Escape", "Tab", "Backspace", "Left", "Right", "Up", "Down", "LeftShift", "RightShift", "LeftCtrl",
    "RightCtrl", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// Catches a missing or extra name only. The names must also stand in the order of the Key values,
// because KeyName indexes the table with them.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(Key::Count));

// Input::pointer() returns a reference, so its fallback has to outlive the call.
const PointerState kNoPointer{};
}  // namespace

const char* KeyName(Key k) {
    size_t i = static_cast<size_t>(k);
    return i < static_cast<size_t>(Key::Count) ? kKeyNames[i] : "?";
}

InputSystem::InputSystem() {
    queue_.reserve(64);
    carry_.reserve(64);
    work_.reserve(64);
}
InputSystem::~InputSystem() = default;

InputSystem* InputSystem::Of(World& world) { return world.GetSystem<InputSystem>(); }

void InputSystem::Queue(const RawEvent& e) { queue_.push_back(e); }

void InputSystem::QueuePointerButton(bool down, Vector2 topLeftPixels) {
    RawEvent e{RawEvent::Type::Button};
    e.down = down;
    // Flipped with the screen height at queueing time; a later resize does not change events
    // already queued.
    e.pos = FlipY(topLeftPixels, Screen.height);
    Queue(e);
}

void InputSystem::QueuePointerMove(Vector2 topLeftPixels) {
    RawEvent e{RawEvent::Type::Move};
    e.pos = FlipY(topLeftPixels, Screen.height);
    Queue(e);
}

// Makes one finger act as the pointer. When that finger lifts, another one still on the screen
// does not take over: its moves are ignored until a new Down arrives.
void InputSystem::QueueFinger(int64_t fingerId, FingerPhase phase, Vector2 topLeftPixels) {
    switch (phase) {
        case FingerPhase::Down:
            if (fingerActive_) return;  // only the first finger steers
            fingerActive_ = true;
            primaryFinger_ = fingerId;
            QueuePointerMove(topLeftPixels);
            QueuePointerButton(true, topLeftPixels);
            return;
        case FingerPhase::Move:
            if (fingerActive_ && fingerId == primaryFinger_) QueuePointerMove(topLeftPixels);
            return;
        case FingerPhase::Up:
            if (!fingerActive_ || fingerId != primaryFinger_) return;
            fingerActive_ = false;
            QueuePointerMove(topLeftPixels);
            QueuePointerButton(false, topLeftPixels);
            return;
    }
}

void InputSystem::QueueKey(Key key, bool down) {
    // BeginFrame uses the key as an array index without checking it again, so invalid values must
    // stop here.
    if (key == Key::None || key >= Key::Count) return;
    RawEvent e{RawEvent::Type::Key};
    e.key = key;
    e.down = down;
    Queue(e);
}

void InputSystem::QueueReleaseAll() {
    // Cleared at once rather than in BeginFrame, so the next Down can claim the pointer and a late
    // Up from the old finger is ignored.
    fingerActive_ = false;
    Queue(RawEvent{RawEvent::Type::ReleaseAll});
}

// Takes positions as the state stores them, without the flip that the top-left variants apply.
void InputSystem::SetPointer(bool down, Vector2 screenPos) {
    RawEvent m{RawEvent::Type::Move};
    m.pos = screenPos;
    Queue(m);
    RawEvent b{RawEvent::Type::Button};
    b.down = down;
    b.pos = screenPos;
    Queue(b);
}

void InputSystem::SetPointerViewport(bool down, Vector2 viewportPos) {
    // Viewport 0.5 on a 1280 pixel wide screen becomes x = 640.
    SetPointer(down, viewportPos * Vector2(static_cast<float>(Screen.width), static_cast<float>(Screen.height)));
}

void InputSystem::SetKey(Key key, bool down) { QueueKey(key, down); }

void InputSystem::PlayTimeline(PointerTimeline timeline) {
    timeline_ = std::move(timeline);
    timelineActive_ = !timeline_.keys().empty();
    // The start time is taken in the next BeginFrame, so the first sample is at t = 0 however long
    // before that frame this was called.
    timelineStartPending_ = true;
}

void InputSystem::BeginFrame() {
    // Edges last one frame, while isDown persists until an event changes it.
    pointer_.wentDown = pointer_.wentUp = false;
    pointer_.scroll = scrollQueued_;
    scrollQueued_ = 0.0f;
    for (KeyState& k : keys_) k.wentDown = k.wentUp = false;

    // The timeline turns into the same raw events as the platform's, one per key
    // crossed since the last frame, so a tap shorter than a frame is not lost.
    if (timelineActive_) {
        const double now = Time.unscaledTime;
        if (timelineStartPending_) {
            timelineStart_ = now;
            timelineStartPending_ = false;
        }
        const double t = now - timelineStart_;
        bool down = false;
        Vector2 vp{0.5f};
        timeline_.Sample(t, down, vp);
        // Keys passed since the previous sample that toggled the button.
        const double prev = t - Time.unscaledDeltaTime;
        // Both ends are excluded: a key exactly at t is covered by the sample below, one at prev
        // by the last frame's sample. With prev = 0.10 and t = 0.12, a down key at 0.105 and an up
        // key at 0.115 are both queued, giving a press now and the release next frame.
        for (const PointerKey& k : timeline_.keys())
            if (k.time > prev && k.time < t) SetPointerViewport(k.down, k.viewport);
        SetPointerViewport(down, vp);
        // Checked after queueing the sample, so the state of the last key is still delivered.
        if (t >= timeline_.Duration()) timelineActive_ = false;
    }

    // Events held back last frame come first. Each frame takes at most one
    // transition of the pointer and of each key; a press and release that
    // arrive together are seen on two frames, so every press has a held frame.
    work_.clear();
    work_.insert(work_.end(), carry_.begin(), carry_.end());
    work_.insert(work_.end(), queue_.begin(), queue_.end());
    carry_.clear();
    queue_.clear();

    bool pointerChanged = false;
    bool keyChanged[static_cast<size_t>(Key::Count)] = {};
    size_t i = 0;
    // For down, move, up in one frame, the loop stops at i = 2: the press and the move apply now,
    // and the release goes to carry_.
    for (; i < work_.size(); ++i) {
        const RawEvent& e = work_[i];
        bool stop = false;
        switch (e.type) {
            case RawEvent::Type::Move:
                pointer_.screenPosition = e.pos;
                break;
            case RawEvent::Type::Button:
                // A repeated state is no transition; it only updates the position.
                if (e.down == pointer_.isDown) {
                    pointer_.screenPosition = e.pos;
                    break;
                }
                if (pointerChanged) {
                    stop = true;
                    break;
                }
                pointerChanged = true;
                pointer_.screenPosition = e.pos;
                pointer_.isDown = e.down;
                (e.down ? pointer_.wentDown : pointer_.wentUp) = true;
                break;
            case RawEvent::Type::Key: {
                KeyState& k = keys_[Index(e.key)];
                // Repeated downs of a held key end here and raise no new wentDown.
                if (e.down == k.isDown) break;
                if (keyChanged[Index(e.key)]) {
                    stop = true;
                    break;
                }
                keyChanged[Index(e.key)] = true;
                k.isDown = e.down;
                (e.down ? k.wentDown : k.wentUp) = true;
                break;
            }
            case RawEvent::Type::ReleaseAll: {
                // Something pressed in this very frame cannot be released in it too, so the whole
                // release waits. Controls already up do not count as a conflict.
                bool conflict = pointer_.isDown && pointerChanged;
                for (size_t j = 0; j < static_cast<size_t>(Key::Count) && !conflict; ++j)
                    conflict = keys_[j].isDown && keyChanged[j];
                if (conflict) {
                    stop = true;
                    break;
                }
                if (pointer_.isDown) {
                    pointer_.isDown = false;
                    pointer_.wentUp = pointerChanged = true;
                }
                for (size_t j = 0; j < static_cast<size_t>(Key::Count); ++j)
                    if (keys_[j].isDown) {
                        keys_[j].isDown = false;
                        keys_[j].wentUp = keyChanged[j] = true;
                    }
                break;
            }
        }
        if (stop) break;
    }
    // Whatever was held back waits for the next frame, in order.
    carry_.assign(work_.begin() + static_cast<long>(i), work_.end());

    // At least 1, so a zero-sized screen does not cause a division by zero.
    const float w = static_cast<float>(std::max(1, Screen.width));
    const float h = static_cast<float>(std::max(1, Screen.height));
    pointer_.viewportPosition = pointer_.screenPosition / Vector2(w, h);
}

namespace Input {
namespace {
const InputSystem* Current() {
    World* w = World::Current();
    return w ? w->GetSystem<InputSystem>() : nullptr;
}
}  // namespace
const PointerState& pointer() {
    const InputSystem* s = Current();
    return s ? s->pointer() : kNoPointer;
}
bool GetKeyDown(Key k) {
    const InputSystem* s = Current();
    return s && s->GetKeyDown(k);
}
bool GetKey(Key k) {
    const InputSystem* s = Current();
    return s && s->GetKey(k);
}
bool GetKeyUp(Key k) {
    const InputSystem* s = Current();
    return s && s->GetKeyUp(k);
}
}  // namespace Input

}  // namespace sw
