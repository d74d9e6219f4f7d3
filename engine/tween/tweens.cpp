// Creating tweens (values, punches, shakes, sequences, virtual tweens) and the
// group operations by target or id.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tween_record.h"

namespace sw {

using detail::Accessor;
using detail::Special;
using detail::TweenKind;
using detail::TweenRecord;
using detail::UpdateMode;
using detail::ValueKind;

namespace detail {

// Logs and returns null when the current world has no tween system, so callers must test the
// result. The creating functions then return an empty handle, and the group kills and completes
// return 0.
TweenSystem::Impl* CurrentSystem() {
    TweenSystem* ts = TweenSystem::Current();
    if (!ts) {
        Log::Error("Tweens need a TweenSystem in the current world: call world.AddSystem<TweenSystem>()");
        return nullptr;
    }
    return &ts->impl();
}

namespace {
// All checks run before Create, so a failed call leaves no record behind. The end value is stored
// as a Vector4 whatever T is, and `kind` says how to read it. The two can differ on purpose: an
// Euler tween has Quaternion accessors but an end in Euler angles.
template <class T>
Tween MakeTyped(std::function<T()> g, std::function<void(T)> s, const Vector4& end, float duration, ValueKind kind) {
    TweenSystem::Impl* sys = CurrentSystem();
    if (!sys) return {};
    if (!g || !s) {
        Log::Error("A tween needs both a getter and a setter");
        return {};
    }
    TweenRecord* r = sys->Create(TweenKind::Tweener, duration);
    r->valueKind = kind;
    r->access = Accessor<T>{std::move(g), std::move(s)};
    r->end = end;
    return sys->HandleOf(r);
}

// Segment count of punches and shakes: vibrato x duration truncated, at least 2.
// Capped so a silly duration cannot ask for millions of segments.
int SegmentCount(int vibrato, float duration) {
    const float product = static_cast<float>(vibrato) * duration;
    // Written as a negated test so that NaN also takes this exit instead of reaching the int cast.
    // Vibrato 10 over 0.55 s gives 5.5, hence 5 segments; over 0.1 s it gives 1, raised to 2.
    if (!(product >= 2.0f)) return 2;
    return static_cast<int>(std::min(product, 10000.0f));
}

// Segment durations: equal, or growing (i + 1) when fading out; scaled to sum to `duration`.
void SegmentDurations(std::vector<float>& out, int n, float duration, bool growing) {
    // Needs n of at least 1 and a positive duration, or the division by `sum` breaks down.
    // SegmentCount and the duration checks in the callers ensure both.
    out.resize(static_cast<size_t>(n));
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float perc = static_cast<float>(i + 1) / static_cast<float>(n);
        const float d = growing ? duration * perc : duration / static_cast<float>(n);
        sum += d;
        out[static_cast<size_t>(i)] = d;
    }
    // Growing example with n = 4 and duration 1: the raw values 0.25, 0.5, 0.75 and 1 sum to 2.5,
    // so the factor 0.4 turns them into 0.1, 0.2, 0.3 and 0.4. Equal segments already add up, and
    // there the factor only evens out rounding.
    const float mult = duration / sum;
    for (float& d : out) d *= mult;
}

// An offset in the XY plane, measured from +x towards +y: 90 degrees gives (0, magnitude, 0).
Vector3 FromAngle(float degrees, float magnitude) {
    const float rad = degrees * Mathf::Deg2Rad;
    return {magnitude * std::cos(rad), magnitude * std::sin(rad), 0.0f};
}

// Creates the record for a punch or shake but leaves pathEnds and pathDurations for the caller to
// fill, with the same number of entries in both. `sysOut` is written only on success, so check the
// returned record before using it.
TweenRecord* MakePath(std::function<Vector3()> g, std::function<void(Vector3)> s, float duration, Special special,
                      TweenSystem::Impl** sysOut) {
    TweenSystem::Impl* sys = CurrentSystem();
    if (!sys) return nullptr;
    if (!g || !s) {
        Log::Error("A tween needs both a getter and a setter");
        return nullptr;
    }
    TweenRecord* r = sys->Create(TweenKind::Tweener, duration);
    r->valueKind = ValueKind::Path;
    r->special = special;
    r->access = Accessor<Vector3>{std::move(g), std::move(s)};
    *sysOut = sys;
    return r;
}
}  // namespace

Tween MakeValue(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return MakeTyped<float>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Float);
}
Tween MakeValue(std::function<int()> g, std::function<void(int)> s, int end, float duration) {
    return MakeTyped<int>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Int);
}
Tween MakeValue(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration) {
    return MakeTyped<Vector2>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Vector2);
}
Tween MakeValue(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration) {
    return MakeTyped<Vector3>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Vector3);
}
Tween MakeValue(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 end, float duration) {
    return MakeTyped<Vector4>(std::move(g), std::move(s), end, duration, ValueKind::Vector4);
}
Tween MakeValue(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    return MakeTyped<Color>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Color);
}
Tween MakeValue(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float duration) {
    return MakeTyped<Quaternion>(std::move(g), std::move(s), ToV4(end), duration, ValueKind::Quaternion);
}
Tween MakeEuler(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Vector3 endEuler, float duration,
                RotateMode mode) {
    Tween t = MakeTyped<Quaternion>(std::move(g), std::move(s), ToV4(endEuler), duration, ValueKind::Euler);
    // Creation may have failed and left the handle empty, so the mode is set only if a record
    // resolves.
    if (TweenRecord* r = Resolve(t)) r->rotateMode = mode;
    return t;
}

Tween MakeShake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                Vector3 strength, int vibrato, float randomness, bool ignoreZAxis, bool vectorBased, bool fadeOut,
                ShakeRandomnessMode mode, Transform* frame) {
    // Rejects zero, negative and NaN durations before a record exists; the segment durations are
    // later scaled by a division that needs a positive total.
    if (!(duration > 0.0f)) {
        Log::Warning("Shake: the duration must be greater than zero");
        return {};
    }
    TweenSystem::Impl* sys = nullptr;
    TweenRecord* r = MakePath(std::move(getter), std::move(setter), duration, Special::Shake, &sys);
    if (!r) return {};

    // A vector strength of (3, 4, 0) starts with magnitude 5. The scalar form reads x alone, since
    // Shake copies its single strength into all three components.
    float magnitude = vectorBased ? glm::length(strength) : strength.x;
    const int n = SegmentCount(vibrato, duration);
    // Each segment loses an equal share when fading out. With magnitude 1 and n = 4 the swings are
    // 1, 0.75 and 0.5, followed by the closing zero.
    const float decay = magnitude / static_cast<float>(n);
    SegmentDurations(r->pathDurations, n, duration, fadeOut);
    const bool harmonic = mode == ShakeRandomnessMode::Harmonic;
    // Harmonic mode draws deviations from 0 to `randomness`; otherwise they fall on both sides of
    // zero.
    auto spread = [&] { return harmonic ? Random::Range(0.0f, randomness) : Random::Range(-randomness, randomness); };

    float angle = Random::Range(0.0f, 360.0f);
    r->pathEnds.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Vector3& to = r->pathEnds[static_cast<size_t>(i)];
        if (i == n - 1) {
            to = Vector3(0.0f);  // ends where it started
            break;
        }
        // Turns to the opposite side and then deviates: from 30 degrees with a spread of 20 the
        // next angle is -130. With no randomness the angles alternate along one line. The first
        // segment keeps the random start angle.
        if (i > 0) angle = angle - 180.0f + spread();
        Quaternion tilt = Quaternion::identity();
        // Turning about the up axis moves part of the x offset into z, which is why the scalar
        // form skips it when z is to be ignored.
        if (vectorBased || !ignoreZAxis) tilt = Quaternion::AngleAxis(spread(), Vec3::up);
        if (vectorBased) {
            Vector3 v = tilt * FromAngle(angle, magnitude);
            // Each line shortens the whole vector to one axis limit and keeps just that component,
            // so an axis with strength 0 gets no movement. The order matters, as later lines see
            // the components already reduced.
            v.x = Vec3::ClampMagnitude(v, strength.x).x;
            v.y = Vec3::ClampMagnitude(v, strength.y).y;
            v.z = Vec3::ClampMagnitude(v, strength.z).z;
            // Stretches the result back to the full magnitude, so the axis limits shape the
            // direction and are not hard bounds on the final components.
            to = Vec3::Normalized(v) * magnitude;
            if (fadeOut) magnitude -= decay;
            // Shrinks the axis limits along with the magnitude while keeping their proportions:
            // (3, 4, 0) with n = 5 fades to length 4, which is (2.4, 3.2, 0).
            strength = Vec3::ClampMagnitude(strength, magnitude);
        } else {
            to = ignoreZAxis ? FromAngle(angle, magnitude) : tilt * FromAngle(angle, magnitude);
            if (fadeOut) magnitude -= decay;
        }
    }
    if (frame) {
        r->frame = Ref<Transform>(frame);
        r->shakeInFrame = true;
    }
    return sys->HandleOf(r);
}

// Built as an Euler tween with `towards` in the end slot; the LookAt mark, axis and up vector are
// added to the record afterwards.
Tween MakeLookAt(Transform* t, const Vector3& towards, float duration, AxisConstraint axis, const Vector3& up) {
    if (!t) return {};
    Tween tw = MakeEuler([t] { return t->rotation(); }, [t](Quaternion q) { t->set_rotation(q); }, towards, duration,
                         RotateMode::Fast);
    if (TweenRecord* r = Resolve(tw)) {
        r->special = Special::LookAt;
        r->frame = Ref<Transform>(t);
        r->axis = axis;
        r->up = up;
    }
    return tw.SetTarget(t);
}

}  // namespace detail

namespace Tweens {

Tween ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha, float duration) {
    // Only w carries a real end value. The zeros for red, green and blue are placeholders, and
    // alphaOnly below marks the tween so that they are not taken for a fade to black.
    Tween t = detail::MakeTyped<Color>(std::move(getter), std::move(setter), Vector4(0.0f, 0.0f, 0.0f, endAlpha),
                                       duration, ValueKind::Color);
    if (TweenRecord* r = detail::Resolve(t)) r->alphaOnly = true;
    return t;
}

Tween Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 direction, float duration,
            int vibrato, float elasticity) {
    if (!(duration > 0.0f)) {
        Log::Warning("Punch: the duration must be greater than zero");
        return {};
    }
    TweenSystem::Impl* sys = nullptr;
    TweenRecord* r = detail::MakePath(std::move(getter), std::move(setter), duration, Special::Punch, &sys);
    if (!r) return {};

    // At 0 the backward swings have no length and just return to the start; at 1 they are as
    // strong as the fading strength allows.
    elasticity = Mathf::Clamp01(elasticity);
    float strength = glm::length(direction);
    const int n = detail::SegmentCount(vibrato, duration);
    const float decay = strength / static_cast<float>(n);
    detail::SegmentDurations(r->pathDurations, n, duration, true);
    r->pathEnds.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Vector3& to = r->pathEnds[static_cast<size_t>(i)];
        if (i == n - 1) {
            to = Vector3(0.0f);
            break;
        }
        // Even segments go along the direction and odd ones against it, scaled by elasticity. For
        // length 1, n = 5 and elasticity 0.5 the ends lie at 1, -0.4, 0.6, -0.2 and 0.
        if (i == 0) to = direction;
        else if (i % 2 != 0) to = -Vec3::ClampMagnitude(direction, strength * elasticity);
        else to = Vec3::ClampMagnitude(direction, strength);
        strength -= decay;
    }
    return sys->HandleOf(r);
}

Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration, float strength,
            int vibrato, float randomness, bool ignoreZAxis, bool fadeOut, ShakeRandomnessMode mode) {
    return detail::MakeShake(std::move(getter), std::move(setter), duration, Vector3(strength), vibrato, randomness,
                             ignoreZAxis, false, fadeOut, mode, nullptr);
}

Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration, Vector3 strength,
            int vibrato, float randomness, bool fadeOut, ShakeRandomnessMode mode) {
    // ignoreZAxis is passed as false, but the vector form tilts regardless of it. To keep z still,
    // give a strength whose z is 0.
    return detail::MakeShake(std::move(getter), std::move(setter), duration, strength, vibrato, randomness, false,
                             true, fadeOut, mode, nullptr);
}

Tween Sequence() {
    TweenSystem::Impl* sys = detail::CurrentSystem();
    if (!sys) return {};
    return sys->HandleOf(sys->Create(TweenKind::Sequence, 0.0f));
}

Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    // An otherwise empty sequence whose interval is the delay; the callback fires when that single
    // step completes.
    return Sequence()
        .AppendInterval(delay)
        .OnStepComplete(std::move(callback))
        .SetUpdate(ignoreTimeScale)
        .SetAutoKill(true);
}

Tween Float(float from, float to, float duration, std::function<void(float)> onUpdate) {
    // The getter, the setter and the update callback share this value. It lives on the heap
    // because they outlast this call.
    auto value = std::make_shared<float>(from);
    Tween t = To([value] { return *value; }, [value](float v) { *value = v; }, to, duration);
    if (onUpdate) t.OnUpdate([value, fn = std::move(onUpdate)] { fn(*value); });
    return t;
}

float EasedValue(float from, float to, float percent, Ease ease) {
    // The duration passed is 1, so `percent` serves as the elapsed time. The result is not clamped
    // here: an ease value above 1 lands beyond `to`.
    return from + (to - from) * EaseEvaluate(ease, percent, 1.0f, kDefaultOvershoot, 0.0f);
}

// ---------------------------------------------------------------- groups

namespace {
auto ByTarget(const Object* target) {
    // hasTarget is tested first so that tweens without a target are left out, whatever their unset
    // reference compares equal to.
    return [ref = Ref<Object>(target)](const TweenRecord& r) { return r.hasTarget && r.target == ref; };
}
auto ById(std::string_view id) {
    // Holds a view and not a copy of the id, so the predicate must not outlive the caller's
    // string. The group functions use it only within their own call.
    return [id](const TweenRecord& r) { return !r.id.empty() && r.id == id; };
}
auto Any() {
    return [](const TweenRecord&) { return true; };
}

template <class Match>
int KillMatching(Match match, bool complete) {
    TweenSystem::Impl* sys = detail::CurrentSystem();
    if (!sys) return 0;
    TweenOpScope scope(*sys);
    // The visitor returns true for each match, so the result counts all tweens killed.
    return sys->ForEach(match, [&](TweenRecord* r) {
        sys->Kill(r, complete);
        return true;
    });
}

template <class Match>
int CompleteMatching(Match match, bool withCallbacks) {
    TweenSystem::Impl* sys = detail::CurrentSystem();
    if (!sys) return 0;
    TweenOpScope scope(*sys);
    const UpdateMode mode = withCallbacks ? UpdateMode::Update : UpdateMode::Goto;
    // Counts only the tweens for which Complete reports success, which can be fewer than those
    // matched.
    return sys->ForEach(match, [&](TweenRecord* r) { return sys->Complete(r, mode); });
}

template <class Match>
int CountMatching(Match match, bool tweeningOnly, bool playingOnly) {
    // Asks for the system directly and not through CurrentSystem, so a mere query in a world
    // without tweens gives 0 and logs no error.
    TweenSystem* ts = TweenSystem::Current();
    if (!ts) return 0;
    return ts->impl().ForEach(match, [&](TweenRecord* r) {
        // A finished tween with autoKill set no longer counts as tweening, even while its record
        // is still there. One that is kept after finishing does count.
        if (tweeningOnly && r->isComplete && r->autoKill) return false;
        return !playingOnly || r->isPlaying;
    });
}
}  // namespace

// A null target or an empty id means no match, never "all tweens"; KillAll is the explicit way to
// ask for that.
int Kill(const Object* target, bool complete) { return target ? KillMatching(ByTarget(target), complete) : 0; }
int Kill(std::string_view id, bool complete) { return id.empty() ? 0 : KillMatching(ById(id), complete); }
int KillAll(bool complete) { return KillMatching(Any(), complete); }
int Complete(const Object* target, bool withCallbacks) {
    return target ? CompleteMatching(ByTarget(target), withCallbacks) : 0;
}
int Complete(std::string_view id, bool withCallbacks) {
    return id.empty() ? 0 : CompleteMatching(ById(id), withCallbacks);
}
int CompleteAll(bool withCallbacks) { return CompleteMatching(Any(), withCallbacks); }
bool IsTweening(const Object* target, bool alsoCheckIfIsPlaying) {
    return target && CountMatching(ByTarget(target), true, alsoCheckIfIsPlaying) > 0;
}
bool IsTweening(std::string_view id, bool alsoCheckIfIsPlaying) {
    return !id.empty() && CountMatching(ById(id), true, alsoCheckIfIsPlaying) > 0;
}
// Unlike IsTweening, the counts include finished records that the system still visits.
int Count(const Object* target) { return target ? CountMatching(ByTarget(target), false, false) : 0; }
int Count(std::string_view id) { return id.empty() ? 0 : CountMatching(ById(id), false, false); }
int TotalActiveTweens() { return CountMatching(Any(), false, false); }
int TotalPlayingTweens() { return CountMatching(Any(), false, true); }

}  // namespace Tweens
}  // namespace sw
