/*
 * Builds clips from keys and events, and turns a play time into bone poses. The key-adding methods
 * go through Curve and InsertKey, which keep a key list sorted with no two keys at the same time;
 * Evaluate relies on both, for its binary search and for its division. SampleClip wraps the time
 * once and evaluates the curves whose bones exist into a pose list. Writing that list to the bones
 * is a separate step, ApplyPose, so a caller can inspect or change the poses in between.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

template <class T>
void InsertKey(std::vector<Keyframe<T>>& keys, float time, const T& value) {
    // The first key not earlier than `time`: either the key to overwrite or the place where
    // inserting keeps the order.
    auto it = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Keyframe<T>& k, float t) { return k.time < t; });
    // Times are compared exactly, so keys a rounding error apart both stay.
    if (it != keys.end() && it->time == time)
        it->value = value;
    else
        keys.insert(it, Keyframe<T>{time, value});
}

// Index of the last key at or before `time`, for keys.size() >= 2 and time inside the range.
template <class T>
size_t Segment(const std::vector<Keyframe<T>>& keys, float time) {
    // With keys at 0, 1 and 3 and time 2, upper_bound finds the key at 3 (index 2), so the segment
    // starts at index 1.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe<T>& k) { return t < k.time; });
    return static_cast<size_t>(it - keys.begin()) - 1;
}

}  // namespace

const BoneCurve* AnimationClip::FindCurve(std::string_view path) const {
    for (const BoneCurve& c : curves_)
        if (c.path == path) return &c;
    return nullptr;
}

BoneCurve& AnimationClip::Curve(std::string_view path) {
    for (BoneCurve& c : curves_)
        if (c.path == path) return c;
    // This may reallocate curves_, so a reference from an earlier call must not be used after a
    // new path is added.
    curves_.push_back(BoneCurve{std::string(path), {}, {}, {}});
    return curves_.back();
}

void AnimationClip::AddPositionKey(std::string_view path, float time, const Vector3& value) {
    InsertKey(Curve(path).position, time, value);
    length_ = std::max(length_, time);
}

void AnimationClip::AddRotationKey(std::string_view path, float time, const Quaternion& value) {
    // Normalised on entry, so Evaluate's slerp works on unit quaternions whatever scale the source
    // had.
    InsertKey(Curve(path).rotation, time, value.normalized());
    length_ = std::max(length_, time);
}

void AnimationClip::AddEulerKey(std::string_view path, float time, const Vector3& eulerDegrees) {
    AddRotationKey(path, time, Quaternion::Euler(eulerDegrees));
}

void AnimationClip::AddScaleKey(std::string_view path, float time, const Vector3& value) {
    InsertKey(Curve(path).scale, time, value);
    length_ = std::max(length_, time);
}

void AnimationClip::AddEvent(AnimationEvent e) {
    // upper_bound puts an event after those with the same time, so simultaneous events keep the
    // order they were added in. Unlike a key, an event does not extend length_.
    auto it = std::upper_bound(events_.begin(), events_.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events_.insert(it, std::move(e));
}

float AnimationClip::WrapTime(float time) const {
    return WrapTime(time, length_, loop());
}

float AnimationClip::WrapTime(float time, float length, bool loop) {
    if (length <= 0.0f) return 0.0f;
    if (loop) {
        // fmod keeps the sign of `time`, hence the shift for negatives: with length 2, 5 gives 1
        // and -0.5 gives 1.5. A time of exactly 2 gives 0, the first frame, while a clip that does
        // not loop stays at 2.
        float t = std::fmod(time, length);
        return t < 0.0f ? t + length : t;
    }
    return Mathf::Clamp(time, 0.0f, length);
}

Vector3 AnimationClip::Evaluate(const std::vector<Keyframe<Vector3>>& keys, float time) {
    if (keys.empty()) return Vector3(0.0f);
    // These two returns also cover a list with a single key, so Segment sees at least two keys and
    // i + 1 stays in range.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    size_t i = Segment(keys, time);
    const auto& a = keys[i];
    const auto& b = keys[i + 1];
    // The fraction of the way from a to b: keys at 1 and 3 with time 2 give 0.5. Distinct key
    // times keep the divisor above zero.
    float u = (time - a.time) / (b.time - a.time);
    return a.value + (b.value - a.value) * u;
}

Quaternion AnimationClip::Evaluate(const std::vector<Keyframe<Quaternion>>& keys, float time) {
    if (keys.empty()) return Quaternion::identity();
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    size_t i = Segment(keys, time);
    const auto& a = keys[i];
    const auto& b = keys[i + 1];
    float u = (time - a.time) / (b.time - a.time);
    return Quaternion::SlerpUnclamped(a.value, b.value, u);
}

void SampleClip(const AnimationClip& clip, float time, Transform* root, std::vector<BonePose>& out) {
    out.clear();
    if (!root) return;
    const float t = clip.WrapTime(time);
    for (const BoneCurve& c : clip.curves()) {
        Transform* bone = root->Find(c.path);
        if (!bone) continue;
        BonePose p;
        p.path = c.path;
        p.bone = bone;
        // Start from the bone's current values, so channels the clip does not key still hold
        // something usable.
        p.localPosition = bone->localPosition();
        p.localRotation = bone->localRotation();
        p.localScale = bone->localScale();
        if (!c.position.empty()) {
            p.localPosition = AnimationClip::Evaluate(c.position, t);
            p.channels |= kChannelPosition;
        }
        if (!c.rotation.empty()) {
            p.localRotation = AnimationClip::Evaluate(c.rotation, t);
            p.channels |= kChannelRotation;
        }
        if (!c.scale.empty()) {
            p.localScale = AnimationClip::Evaluate(c.scale, t);
            p.channels |= kChannelScale;
        }
        out.push_back(p);
    }
}

void ApplyPose(const std::vector<BonePose>& poses) {
    for (const BonePose& p : poses) {
        if (!p.bone) continue;
        // The channel bits are tested because unkeyed values date from sampling; writing them
        // would undo changes made to the bone since. A pose with channels 3 writes position and
        // rotation and leaves the scale alone.
        if (p.channels & kChannelPosition) p.bone->set_localPosition(p.localPosition);
        if (p.channels & kChannelRotation) p.bone->set_localRotation(p.localRotation);
        if (p.channels & kChannelScale) p.bone->set_localScale(p.localScale);
    }
}

}  // namespace sw
