// Animation clips: keyed curves of bone local positions, rotations and scales,
// addressed by bone path relative to the animated root ("Hips/Spine/Chest";
// the empty path is the root itself), plus events at times.
//
// Curves interpolate linearly between keys (rotations by slerp) and hold their
// first and last values outside the keyed range. Clips are content: loaded once
// (engine/anim/loader.h) and shared by every player; nothing mutates a clip
// while it plays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace sw {

// What happens past the end of a clip.
//   Once: a legacy player stops (and rewinds) at the end; a controller state holds the last frame.
//   Loop: wraps around.
//   Hold: keeps sampling the last frame while it stays playing.
enum class WrapMode { Once, Loop, Hold };

template <class T>
struct Keyframe {
    float time;
    T value;
};

struct BoneCurve {
    std::string path;
    std::vector<Keyframe<Vector3>> position;
    std::vector<Keyframe<Quaternion>> rotation;
    std::vector<Keyframe<Vector3>> scale;
};

// A call a clip makes at a moment of its timeline (see engine/anim/events.h).
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

// Channels of a bone pose.
enum PoseChannel : uint8_t {
    kChannelPosition = 1,
    kChannelRotation = 2,
    kChannelScale = 4,
};

class AnimationClip : public Object {
public:
    explicit AnimationClip(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // Seconds; at least the time of the last key.
    float length() const { return length_; }
    void set_length(float seconds) { length_ = seconds; }
    WrapMode wrapMode() const { return wrap_; }
    void set_wrapMode(WrapMode w) { wrap_ = w; }
    bool loop() const { return wrap_ == WrapMode::Loop; }

    const std::vector<BoneCurve>& curves() const { return curves_; }
    // Sorted by time.
    const std::vector<AnimationEvent>& events() const { return events_; }
    const BoneCurve* FindCurve(std::string_view path) const;

    // Building (loaders and tests). Keys may come in any order; a key at an
    // existing time replaces it. Adding a key extends the length to reach it.
    BoneCurve& Curve(std::string_view path);
    void AddPositionKey(std::string_view path, float time, const Vector3& value);
    void AddRotationKey(std::string_view path, float time, const Quaternion& value);
    void AddEulerKey(std::string_view path, float time, const Vector3& eulerDegrees);
    void AddScaleKey(std::string_view path, float time, const Vector3& value);
    void AddEvent(AnimationEvent e);

    // Clip-local time for a play time under this clip's wrap mode.
    float WrapTime(float time) const;
    static float WrapTime(float time, float length, bool loop);

    static Vector3 Evaluate(const std::vector<Keyframe<Vector3>>& keys, float time);
    static Quaternion Evaluate(const std::vector<Keyframe<Quaternion>>& keys, float time);

    // Free text from the authoring file, and the skeleton the clip is made for (may be empty).
    std::string description;
    std::string skeleton;

private:
    std::string name_;
    float length_ = 0.0f;
    WrapMode wrap_ = WrapMode::Once;
    std::vector<BoneCurve> curves_;
    std::vector<AnimationEvent> events_;
};

// One bone's sampled pose. `channels` tells which values the clip keys; the
// others hold the bone's current local values.
struct BonePose {
    std::string_view path;  // points into the clip
    Transform* bone = nullptr;
    Vector3 localPosition{0.0f};
    Quaternion localRotation{};
    Vector3 localScale{1.0f};
    uint8_t channels = 0;
};

// Samples `clip` at `time` (seconds, wrapped by the clip's mode) for the bones
// found under `root`; one entry per curve whose bone exists. Not for per-frame
// use (it looks bones up by path); the ragdoll uses it to know a pose ahead.
void SampleClip(const AnimationClip& clip, float time, Transform* root, std::vector<BonePose>& out);
// Writes the keyed channels of each pose to its bone.
void ApplyPose(const std::vector<BonePose>& poses);

}  // namespace sw
