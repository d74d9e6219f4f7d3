// Private to engine/anim: the bones a player drives and the weighted pose
// mixing shared by Animator and Animation.
//
// A rig binds clip curves to bones (by path under the player's object) once;
// every bone remembers the rest pose it had when it was bound. One evaluation:
//   BeginPose()                       result = rest pose
//   per layer: BeginLayer(); Accumulate(clip, time, weight)...;
//     Animator: ResolveLayer(layerWeight)   channels the layer's clips do not
//               fully cover keep the result underneath (rest, or lower layers)
//     Animation: MergeLayer()               higher layers take weight first
//   Animator: WriteResult()  writes every bound channel
//   Animation: WriteTotal()  writes channels some playing clip keys; weight
//                            short of 1 is made up from the rest pose
// Nothing here allocates after binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/events.h"
#include "engine/core/gameobject.h"
#include "engine/core/object.h"

namespace sw::anim_detail {

// A clip event due in this evaluation.
struct PendingEvent {
    const AnimationEvent* event;
    const AnimationClip* clip;
};

// Appends the clip's events whose time lies in (from, to] of an unwrapped play
// time (every pass of a looping clip; the clamped range of others), and those
// exactly at `from` when `includeFrom` (the first evaluation of a fresh start).
void CollectEvents(const AnimationClip* clip, double from, double to, bool loop, bool includeFrom,
                   std::vector<PendingEvent>& out);
// Delivers the events collected for `owner` (an Animator or Animation) to its
// handlers, warning once per function name nobody receives. A handler may
// destroy the owner: the queues belong to it, so nothing is touched after that.
// A handler that evaluates the owner again does not dispatch again.
void DispatchPendingEvents(Component* owner, AnimationEventHandlers& handlers, std::vector<PendingEvent>& pending,
                           std::vector<PendingEvent>& dispatching, std::vector<std::string>& warned);
// Clip-local sampling time for an unwrapped play time.
float ClipSampleTime(double time, float length, bool loop);

class PoseRig {
public:
    void Reset();
    // Binds the clip's curves under `root` (a clip bound twice gets the same
    // index). Paths with no bone are appended to `missing`, comma separated.
    int BindClip(const AnimationClip* clip, Transform* root, std::string& missing);
    int FindClip(const AnimationClip* clip) const;
    size_t boneCount() const { return bones_.size(); }
    // Puts every bound bone back to its rest pose.
    void RestoreRest();

    void BeginPose();
    void BeginLayer();
    void Accumulate(int clipIndex, float clipTime, float weight);
    void ResolveLayer(float layerWeight);
    void MergeLayer();
    void WriteResult();
    void WriteTotal();

private:
    struct Acc3 {
        Vector3 sum{0.0f};
        float w = 0.0f;
    };
    struct AccQ {
        Vector4 sum{0.0f};
        float w = 0.0f;
    };
    struct Acc {
        Acc3 pos, scl;
        AccQ rot;
    };
    struct Bone {
        std::string path;
        Ref<Transform> transform;
        Vector3 restPosition{0.0f};
        Quaternion restRotation{};
        Vector3 restScale{1.0f};
        uint8_t channels = 0;
        // Work space of one evaluation.
        Acc layer, total;
        Vector3 pos{0.0f};
        Quaternion rot{};
        Vector3 scl{1.0f};
    };
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        std::vector<int> curveBone;  // per curve of the clip; -1 when the bone is missing
    };
    int FindOrAddBone(const std::string& path, Transform* root);

    std::vector<Bone> bones_;
    std::vector<ClipBinding> clips_;
};

}  // namespace sw::anim_detail
