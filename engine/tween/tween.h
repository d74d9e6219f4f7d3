// Tweens: a value moves from where it is to where it should be over time,
// shaped by an ease, with delays, loops and callbacks.
//
//   Tween t = Tweens::To([tr] { return tr->localPosition(); },
//                        [tr](Vector3 p) { tr->set_localPosition(p); }, Vector3(0, 2, 0), 0.5f)
//                 .SetTarget(tr).SetEase(Ease::OutBack).OnComplete([] { ... });
//
// Behaviour, as the game expects it:
//   - Tweens live in the world's TweenSystem (world.AddSystem<TweenSystem>()) and
//     advance after the frame's Update, delayed calls and routines. Game-time
//     tweens use the scaled delta; SetUpdate(true) tweens use the real delta.
//     A delta under 1e-6 s leaves a tween untouched (time scale 0 freezes
//     game-time tweens).
//   - Default ease OutQuad; overshoot (Back) and amplitude (Elastic) 1.70158;
//     elastic period 0.3 x duration (0.45 x for InOut) unless set.
//   - The start value is read when the tween starts, i.e. on its first update
//     after the delay; a delay's leftover time is applied in the same frame.
//   - Callbacks per update: OnStart (first update only), value applied,
//     OnUpdate, OnStepComplete (once per finished loop), OnComplete; a finished
//     auto-kill tween is then killed and OnKill fires.
//   - Complete(withCallbacks = false) jumps to the end firing OnUpdate and
//     OnComplete only (withCallbacks: as a normal update, OnStart and
//     OnStepComplete too); infinite loops cannot be completed. Kill(complete =
//     false) fires OnKill only.
//   - Tweens created while tweens update (e.g. in OnComplete) first run on the
//     next update. Kills requested while tweens update mark the tween dead at
//     once and despawn it (OnKill) when the update ends; outside the update a
//     kill despawns before the call returns.
//   - A tween whose target (SetTarget; every shortcut sets it) was destroyed is
//     killed silently, without any callback, before it would touch the target.
//   - Handles are weak: a handle to a finished or killed tween reads inactive
//     and every call on it does nothing.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace sw {

class Transform;

// The standard eases. InternalZero is what a tween of duration <= 0 uses: it
// reads 1 at once (a jump to the end).
enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InternalZero,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kDefaultOvershoot = 1.70158f;  // Back overshoot and Elastic amplitude

// Eased progress (0 at the start, 1 at the end; Back/Elastic overshoot) of
// `time` seconds into `duration`. `period` is in seconds; 0 means the default
// 0.3 x duration (0.45 x for InOutElastic). A duration <= 0 reads 1.
float EaseEvaluate(Ease ease, float time, float duration, float overshootOrAmplitude = kDefaultOvershoot,
                   float period = 0.0f);

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

// How a rotation tween given as Euler angles turns.
//   Fast: the shortest way to the target (each axis within +-180 degrees).
//   FastBeyond360: the full difference, so 720 turns twice.
//   WorldAxisAdd / LocalAxisAdd: adds the angles to the start rotation about
//   world / local axes.
enum class RotateMode : uint8_t { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

// Limits a vector tween to one component; the others are read back every
// update, so another tween can move them at the same time.
enum class AxisConstraint : uint8_t { None, X, Y, Z, W };

enum class ShakeRandomnessMode : uint8_t { Full, Harmonic };

class TweenSystem;

namespace detail {
struct TweenRecord;
struct HandleAccess;
enum class ValueKind : uint8_t { None, Float, Int, Vector2, Vector3, Vector4, Color, Euler, Quaternion, Path };
inline Vector4 ToV4(float v) { return {v, 0, 0, 0}; }
inline Vector4 ToV4(int v) { return {static_cast<float>(v), 0, 0, 0}; }
inline Vector4 ToV4(const Vector2& v) { return {v.x, v.y, 0, 0}; }
inline Vector4 ToV4(const Vector3& v) { return {v.x, v.y, v.z, 0}; }
inline Vector4 ToV4(const Vector4& v) { return v; }
inline Vector4 ToV4(const Color& c) { return {c.r, c.g, c.b, c.a}; }
inline Vector4 ToV4(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
template <class T>
constexpr ValueKind KindOf() {
    if constexpr (std::is_same_v<T, float>) return ValueKind::Float;
    else if constexpr (std::is_same_v<T, int>) return ValueKind::Int;
    else if constexpr (std::is_same_v<T, Vector2>) return ValueKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>) return ValueKind::Vector3;
    else if constexpr (std::is_same_v<T, Vector4>) return ValueKind::Vector4;
    else if constexpr (std::is_same_v<T, Color>) return ValueKind::Color;
    else if constexpr (std::is_same_v<T, Quaternion>) return ValueKind::Quaternion;
    else return ValueKind::None;
}
}  // namespace detail

// A weak, generation-checked handle to a tween or sequence. Cheap to copy;
// empty or stale handles read inactive and ignore every call. Settings return
// the handle so they chain.
class Tween {
public:
    Tween() = default;

    // ---- state ----
    bool IsActive() const;    // alive: not killed (a finished auto-kill tween is killed)
    bool IsPlaying() const;   // active, not paused, not finished
    bool IsComplete() const;  // reached its end (a non-auto-kill tween stays active there)
    explicit operator bool() const { return IsActive(); }
    // Seconds played, without the delay; with loops, the time of all loops.
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    // One loop's duration, or all loops' (infinite loops: infinity).
    float Duration(bool includeLoops = true) const;
    int Loops() const;
    int CompletedLoops() const;
    float Delay() const;
    float ElapsedDelay() const;

    // ---- settings (SetDelay, SetLoops, SetRelative, SetAutoKill and From are
    // ignored once the tween has started updating or joined a sequence) ----
    Tween SetEase(Ease ease) const;
    Tween SetEase(Ease ease, float overshootOrAmplitude) const;
    Tween SetEase(Ease ease, float amplitude, float period) const;
    // On a sequence a delay is an interval at its front (so it repeats every
    // loop); on a tween it happens once.
    Tween SetDelay(float seconds) const;
    // true: advances by the real (unscaled) frame delta, unaffected by Time.timeScale.
    Tween SetUpdate(bool independentOfTimeScale) const;
    // -1 loops forever.
    Tween SetLoops(int loops, LoopType loopType = LoopType::Restart) const;
    // The end value is an offset from the start value.
    Tween SetRelative(bool relative = true) const;
    // Plays from the end value back to the current one: sends the target to the
    // end value now (relative: to current + end value).
    Tween From(bool relative = false) const;
    // Plays from `value` to the end value; applies `value` now unless told not to.
    template <class T>
    Tween From(const T& value, bool setImmediately = true) const {
        return FromValue(detail::ToV4(value), detail::KindOf<T>(), setImmediately);
    }
    Tween SetTarget(const Object* target) const;
    Tween SetId(std::string id) const;
    // false keeps a finished tween alive (and reusable through its handle) until killed.
    Tween SetAutoKill(bool autoKill = true) const;
    Tween SetSnapping(bool snapping = true) const;  // round values to whole numbers
    Tween SetAxisConstraint(AxisConstraint axis) const;
    Tween SetRotateMode(RotateMode mode) const;  // Euler rotation tweens only

    // ---- callbacks (one of each; setting one again replaces it) ----
    Tween OnStart(std::function<void()> fn) const;
    Tween OnUpdate(std::function<void()> fn) const;
    Tween OnStepComplete(std::function<void()> fn) const;
    Tween OnComplete(std::function<void()> fn) const;
    Tween OnKill(std::function<void()> fn) const;

    // ---- control ----
    // False when nothing happened (inactive, already complete, infinite loops).
    bool Complete(bool withCallbacks = false) const;
    void Kill(bool complete = false) const;
    void Pause() const;
    void Play() const;

    // ---- sequences (on a handle from Tweens::Sequence(), before it starts) ----
    // Nested tweens are owned by the sequence: their own delay shifts them on
    // its timeline, infinite loops become one loop, and they cannot be killed
    // or completed on their own.
    Tween Append(const Tween& t) const;
    Tween Prepend(const Tween& t) const;
    Tween Join(const Tween& t) const;  // at the start of the last tween added
    Tween Insert(float atPosition, const Tween& t) const;
    Tween AppendInterval(float seconds) const;
    Tween PrependInterval(float seconds) const;
    Tween AppendCallback(std::function<void()> fn) const;
    Tween PrependCallback(std::function<void()> fn) const;
    Tween InsertCallback(float atPosition, std::function<void()> fn) const;

    bool operator==(const Tween& o) const = default;

private:
    friend struct detail::HandleAccess;
    Tween(uint32_t system, uint32_t slot, uint32_t generation)
        : system_(system), slot_(slot), generation_(generation) {}
    Tween FromValue(const Vector4& value, detail::ValueKind kind, bool setImmediately) const;

    uint32_t system_ = 0;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

using TweenHandle = Tween;

// Owns and advances every tween of one world. Install once per world:
//   world.AddSystem<TweenSystem>();
class TweenSystem final : public WorldSystem {
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void AfterUpdate(float dt, float unscaledDt) override;

    // The current world's system, or null.
    static TweenSystem* Current();

    // Records ever allocated (the pool's size), for tests and measurements.
    size_t PoolSize() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

namespace detail {
Tween MakeValue(std::function<float()> g, std::function<void(float)> s, float end, float duration);
Tween MakeValue(std::function<int()> g, std::function<void(int)> s, int end, float duration);
Tween MakeValue(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration);
Tween MakeValue(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration);
Tween MakeValue(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 end, float duration);
Tween MakeValue(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration);
// Slerps (unclamped, so overshooting eases keep their shape) to `end`.
Tween MakeValue(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float duration);
Tween MakeEuler(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Vector3 endEuler, float duration,
                RotateMode mode);
}  // namespace detail

// Creating tweens and acting on groups of them, on the current world's system.
namespace Tweens {

// A tween of any float, int, Vector2/3/4, Color or Quaternion property. The
// value type is the getter's. A Quaternion getter with a Vector3 end tweens
// Euler angles (RotateMode::Fast unless given); with a Quaternion end it slerps.
template <class G, class S, class E>
    requires std::invocable<G&>
Tween To(G getter, S setter, const E& endValue, float duration) {
    using V = std::remove_cvref_t<std::invoke_result_t<G&>>;
    static_assert(detail::KindOf<V>() != detail::ValueKind::None,
                  "tweens handle float, int, Vector2, Vector3, Vector4, Color and Quaternion values");
    if constexpr (std::is_same_v<V, Quaternion> && !std::is_same_v<E, Quaternion>) {
        return detail::MakeEuler(std::function<Quaternion()>(std::move(getter)),
                                 std::function<void(Quaternion)>(std::move(setter)), Vector3(endValue), duration,
                                 RotateMode::Fast);
    } else {
        return detail::MakeValue(std::function<V()>(std::move(getter)), std::function<void(V)>(std::move(setter)),
                                 static_cast<V>(endValue), duration);
    }
}
template <class G, class S>
    requires std::invocable<G&>
Tween To(G getter, S setter, const Vector3& endEuler, float duration, RotateMode mode) {
    return detail::MakeEuler(std::function<Quaternion()>(std::move(getter)),
                             std::function<void(Quaternion)>(std::move(setter)), endEuler, duration, mode);
}

// Tweens only the alpha of a colour property; the other channels are read back
// every update.
Tween ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha, float duration);

// A punch: springs from the start value towards `direction`, back past it and
// settles at the start. Segment count = vibrato x duration (at least 2);
// elasticity 0..1 sets how far it swings back. Empty for duration <= 0.
Tween Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 direction, float duration,
            int vibrato = 10, float elasticity = 1.0f);

// A shake around the start value, ending on it. randomness in degrees
// (0..180; 0 shakes along one line). ignoreZAxis keeps it in the XY plane.
Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
            float strength = 3.0f, int vibrato = 10, float randomness = 90.0f, bool ignoreZAxis = true,
            bool fadeOut = true, ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
// Per-axis strength.
Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration, Vector3 strength,
            int vibrato = 10, float randomness = 90.0f, bool fadeOut = true,
            ShakeRandomnessMode mode = ShakeRandomnessMode::Full);

// An empty sequence (ease Linear); fill it with Append/Join/Insert/...
Tween Sequence();

// Calls `callback` after `delay` seconds; real time unless told otherwise.
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);

// A float from `from` to `to` with no target; `onUpdate` gets every value.
Tween Float(float from, float to, float duration, std::function<void(float)> onUpdate);

// from + (to - from) x ease(percent).
float EasedValue(float from, float to, float percent, Ease ease = kDefaultEase);

// Group operations. A target matches tweens whose SetTarget is that very
// object; an id matches SetId. They return how many tweens they acted on.
int Kill(const Object* target, bool complete = false);
int Kill(std::string_view id, bool complete = false);
int KillAll(bool complete = false);
int Complete(const Object* target, bool withCallbacks = false);
int Complete(std::string_view id, bool withCallbacks = false);
int CompleteAll(bool withCallbacks = false);
bool IsTweening(const Object* target, bool alsoCheckIfIsPlaying = false);
bool IsTweening(std::string_view id, bool alsoCheckIfIsPlaying = false);
int Count(const Object* target);
int Count(std::string_view id);
int TotalActiveTweens();
int TotalPlayingTweens();

}  // namespace Tweens
}  // namespace sw

SW_REFLECT_ENUM(sw::Ease, {"Linear", (int)sw::Ease::Linear}, {"InSine", (int)sw::Ease::InSine},
                {"OutSine", (int)sw::Ease::OutSine}, {"InOutSine", (int)sw::Ease::InOutSine},
                {"InQuad", (int)sw::Ease::InQuad}, {"OutQuad", (int)sw::Ease::OutQuad},
                {"InOutQuad", (int)sw::Ease::InOutQuad}, {"InCubic", (int)sw::Ease::InCubic},
                {"OutCubic", (int)sw::Ease::OutCubic}, {"InOutCubic", (int)sw::Ease::InOutCubic},
                {"InQuart", (int)sw::Ease::InQuart}, {"OutQuart", (int)sw::Ease::OutQuart},
                {"InOutQuart", (int)sw::Ease::InOutQuart}, {"InQuint", (int)sw::Ease::InQuint},
                {"OutQuint", (int)sw::Ease::OutQuint}, {"InOutQuint", (int)sw::Ease::InOutQuint},
                {"InExpo", (int)sw::Ease::InExpo}, {"OutExpo", (int)sw::Ease::OutExpo},
                {"InOutExpo", (int)sw::Ease::InOutExpo}, {"InCirc", (int)sw::Ease::InCirc},
                {"OutCirc", (int)sw::Ease::OutCirc}, {"InOutCirc", (int)sw::Ease::InOutCirc},
                {"InElastic", (int)sw::Ease::InElastic}, {"OutElastic", (int)sw::Ease::OutElastic},
                {"InOutElastic", (int)sw::Ease::InOutElastic}, {"InBack", (int)sw::Ease::InBack},
                {"OutBack", (int)sw::Ease::OutBack}, {"InOutBack", (int)sw::Ease::InOutBack},
                {"InBounce", (int)sw::Ease::InBounce}, {"OutBounce", (int)sw::Ease::OutBounce},
                {"InOutBounce", (int)sw::Ease::InOutBounce});
SW_REFLECT_ENUM(sw::LoopType, {"Restart", (int)sw::LoopType::Restart}, {"Yoyo", (int)sw::LoopType::Yoyo},
                {"Incremental", (int)sw::LoopType::Incremental});
