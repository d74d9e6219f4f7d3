/*
 * Samples clip curves into weighted per-bone poses, and collects and delivers the events a
 * play-time step crosses. Binding turns each curve into an index in one shared bone list, which
 * evaluation then uses without looking up paths. Sampled values are summed with their weights per
 * bone and layer, and those sums then take one of two routes. ResolveLayer folds them into a
 * running pose that WriteResult applies, while MergeLayer moves them into totals that WriteTotal
 * applies. Event handling shares no state with the rig.
 */
#include "engine/anim/pose_rig.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"

namespace sw::anim_detail {

void DispatchPendingEvents(Component* owner, AnimationEventHandlers& handlers, std::vector<PendingEvent>& pending,
                           std::vector<PendingEvent>& dispatching, std::vector<std::string>& warned) {
    // A non-empty `dispatching` doubles as the re-entry flag: a nested call returns here and
    // leaves its new events in `pending` for a later call.
    if (pending.empty() || !dispatching.empty()) return;
    dispatching.swap(pending);
    pending.clear();
    Ref<Component> self(owner);
    for (size_t i = 0;; ++i) {
        // `self` is tested before `dispatching.size()` because the vector dies with the owner.
        if (!self || i >= dispatching.size()) break;
        // Copying the two pointers avoids holding a reference into a vector that a handler may
        // destroy.
        const PendingEvent pe = dispatching[i];
        if (handlers.Dispatch(owner->gameObject(), *pe.event)) continue;
        // Dispatch can return false with the owner already gone, and the lines below read `warned`
        // and the owner's object.
        if (!self) break;
        const std::string& fn = pe.event->functionName;
        if (std::find(warned.begin(), warned.end(), fn) != warned.end()) continue;
        warned.push_back(fn);
        Log::Warning("Animation event '" + fn + "' of clip '" + pe.clip->name() + "' on '" +
                     owner->gameObject()->name() + "' has no receiver");
    }
    if (self) dispatching.clear();
}
namespace {

constexpr float kFull = 0.9999f;  // a channel this covered needs nothing from underneath

Vector4 V4(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

// Normalises, so callers may pass a weighted sum without dividing by its weight. A sum near zero
// has no usable direction and gives identity.
Quaternion Q(const Vector4& v) {
    float len = glm::length(v);
    if (len < 1e-8f) return Quaternion::identity();
    return {v.x / len, v.y / len, v.z / len, v.w / len};
}

// Adds `q` with weight `w`, on the same side of the 4D sphere as what is there
// already (or as `ref` when nothing is), so opposite signs never cancel out.
void AddRotation(Vector4& sum, float& total, Vector4 q, float w, const Vector4& ref) {
    // q and -q are the same rotation. With a sum of (0, 0, 0, 0.5), adding (0, 0, 0, -1) at weight
    // 0.5 would give zero; flipping it first gives (0, 0, 0, 1).
    const Vector4& side = total > 0.0f ? sum : ref;
    if (glm::dot(side, q) < 0.0f) q = -q;
    sum += q * w;
    total += w;
}

}  // namespace

float ClipSampleTime(double time, float length, bool loop) {
    if (length <= 0.0f) return 0.0f;
    if (loop) {
        // The wrap is done in double so that long play times keep their precision. fmod keeps the
        // sign of `time`: -0.25 in a clip of length 1 stays -0.25, and the next line makes it
        // 0.75.
        double t = std::fmod(time, static_cast<double>(length));
        if (t < 0.0) t += length;
        return static_cast<float>(t);
    }
    return static_cast<float>(std::clamp(time, 0.0, static_cast<double>(length)));
}

void CollectEvents(const AnimationClip* clip, double from, double to, bool loop, bool includeFrom,
                   std::vector<PendingEvent>& out) {
    if (!clip || clip->events().empty()) return;
    const double len = clip->length();
    if (len <= 0.0) return;
    constexpr double kEps = 1e-5;
    double lo = std::min(from, to), hi = std::max(from, to);
    // Captures by reference, so the clamping below changes what it tests. The range is open at
    // `lo` so that an event on the boundary of two forward steps fires once.
    auto due = [&](double t) { return (t > lo && t <= hi) || (includeFrom && std::fabs(t - from) < kEps); };
    if (!loop) {
        // Clamping empties the range once play time is past the end. With length 2, a step 1.9 to
        // 2.3 becomes (1.9, 2] and fires an event at 2; the next, 2.3 to 2.6, becomes (2, 2] and
        // fires nothing.
        lo = std::clamp(lo, 0.0, len);
        hi = std::clamp(hi, 0.0, len);
        from = std::clamp(from, 0.0, len);
        for (const AnimationEvent& e : clip->events())
            if (due(e.time)) out.push_back({&e, clip});
        return;
    }
    // Numbers of the first and last pass touched. With length 2, a step 1.5 to 4.5 covers passes 0
    // to 2, so an event at 0.5 is tested at 0.5, 2.5 and 4.5 and fires for the last two.
    double kFirst = std::floor(lo / len), kLast = std::floor(hi / len);
    kFirst = std::max(kFirst, kLast - 8.0);  // a huge step fires the last few passes, not thousands
    for (double k = kFirst; k <= kLast; k += 1.0)
        for (const AnimationEvent& e : clip->events())
            if (due(k * len + e.time)) out.push_back({&e, clip});
}

void PoseRig::Reset() {
    bones_.clear();
    clips_.clear();
}

int PoseRig::FindOrAddBone(const std::string& path, Transform* root) {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].path == path) return static_cast<int>(i);
    Transform* t = root ? root->Find(path) : nullptr;
    if (!t) return -1;
    // Different paths can reach the same transform. Sharing one bone keeps their curves in one sum
    // instead of having two bones overwrite each other.
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].transform.Get() == t) return static_cast<int>(i);
    Bone b;
    b.path = path;
    b.transform = t;
    b.restPosition = t->localPosition();
    b.restRotation = t->localRotation();
    b.restScale = t->localScale();
    bones_.push_back(std::move(b));
    return static_cast<int>(bones_.size()) - 1;
}

int PoseRig::FindClip(const AnimationClip* clip) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].clip == clip) return static_cast<int>(i);
    return -1;
}

int PoseRig::BindClip(const AnimationClip* clip, Transform* root, std::string& missing) {
    if (!clip) return -1;
    if (int found = FindClip(clip); found >= 0) return found;
    ClipBinding cb;
    cb.clip = clip;
    cb.curveBone.reserve(clip->curves().size());
    for (const BoneCurve& c : clip->curves()) {
        int b = FindOrAddBone(c.path, root);
        // Missing bones are stored too, because Accumulate indexes `curveBone` and the clip's
        // curves with the same i.
        cb.curveBone.push_back(b);
        if (b < 0) {
            // The quotes are part of the search, so 'Arm' is not mistaken for the start of
            // 'Arm/Hand'.
            if (missing.find("'" + c.path + "'") == std::string::npos) {
                if (!missing.empty()) missing += ", ";
                missing += "'" + c.path + "'";
            }
            continue;
        }
        Bone& bone = bones_[static_cast<size_t>(b)];
        // The mask gathers the channels of every clip bound so far. RestoreRest and WriteResult
        // touch only these, leaving unkeyed channels to other code.
        if (!c.position.empty()) bone.channels |= kChannelPosition;
        if (!c.rotation.empty()) bone.channels |= kChannelRotation;
        if (!c.scale.empty()) bone.channels |= kChannelScale;
    }
    clips_.push_back(std::move(cb));
    return static_cast<int>(clips_.size()) - 1;
}

void PoseRig::RestoreRest() {
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        if (b.channels & kChannelPosition) t->set_localPosition(b.restPosition);
        if (b.channels & kChannelRotation) t->set_localRotation(b.restRotation);
        if (b.channels & kChannelScale) t->set_localScale(b.restScale);
    }
}

void PoseRig::BeginPose() {
    for (Bone& b : bones_) {
        b.pos = b.restPosition;
        b.rot = b.restRotation;
        b.scl = b.restScale;
        b.total = Acc{};
    }
}

// Clears only the layer sums; the running pose and the totals must survive, since they carry the
// earlier layers.
void PoseRig::BeginLayer() {
    for (Bone& b : bones_) b.layer = Acc{};
}

void PoseRig::Accumulate(int clipIndex, float clipTime, float weight) {
    if (clipIndex < 0 || weight <= 0.0f) return;
    const ClipBinding& cb = clips_[static_cast<size_t>(clipIndex)];
    const std::vector<BoneCurve>& curves = cb.clip->curves();
    for (size_t i = 0; i < curves.size(); ++i) {
        int bi = cb.curveBone[i];
        if (bi < 0) continue;
        Bone& b = bones_[static_cast<size_t>(bi)];
        const BoneCurve& c = curves[i];
        // A clip without this curve adds no weight, so the channel's `w` can be below 1 even when
        // the clip weights add up to 1.
        if (!c.position.empty()) {
            b.layer.pos.sum += AnimationClip::Evaluate(c.position, clipTime) * weight;
            b.layer.pos.w += weight;
        }
        if (!c.rotation.empty())
            AddRotation(b.layer.rot.sum, b.layer.rot.w, V4(AnimationClip::Evaluate(c.rotation, clipTime)),
                        weight, V4(b.rot));
        if (!c.scale.empty()) {
            b.layer.scl.sum += AnimationClip::Evaluate(c.scale, clipTime) * weight;
            b.layer.scl.w += weight;
        }
    }
}

void PoseRig::ResolveLayer(float layerWeight) {
    if (layerWeight <= 0.0f) return;
    // The threshold lets weights that miss 1 through rounding count as full.
    const bool full = layerWeight >= kFull;
    for (Bone& b : bones_) {
        if (b.layer.pos.w > 0.0f) {
            const Acc3& a = b.layer.pos;
            // Missing weight comes from the pose underneath; excess weight is averaged out. With 2
            // underneath and a clip value of 10 at weight 0.25, v is 2.5 + 2 * 0.75 = 4, and a
            // layer weight of 0.5 then gives 3.
            Vector3 v = a.w >= kFull ? a.sum / a.w : a.sum + b.pos * (1.0f - a.w);
            b.pos = full ? v : Vec3::LerpUnclamped(b.pos, v, layerWeight);
        }
        if (b.layer.rot.w > 0.0f) {
            const AccQ& a = b.layer.rot;
            Vector4 sum = a.sum;
            if (a.w < kFull) {
                Vector4 under = V4(b.rot);
                if (glm::dot(under, sum) < 0.0f) under = -under;
                sum += under * (1.0f - a.w);
            }
            Quaternion q = Q(sum);
            b.rot = full ? q : Quaternion::SlerpUnclamped(b.rot, q, layerWeight);
        }
        if (b.layer.scl.w > 0.0f) {
            const Acc3& a = b.layer.scl;
            Vector3 v = a.w >= kFull ? a.sum / a.w : a.sum + b.scl * (1.0f - a.w);
            b.scl = full ? v : Vec3::LerpUnclamped(b.scl, v, layerWeight);
        }
    }
}

void PoseRig::MergeLayer() {
    for (Bone& b : bones_) {
        // Fills the weight still free, so layers must be merged from highest to lowest. With 0.7
        // taken and a layer of 0.5, room is 0.3 and k is 0.6, which scales the layer to exactly
        // 0.3.
        auto merge3 = [](Acc3& total, const Acc3& layer) {
            if (layer.w <= 0.0f) return;
            float room = 1.0f - total.w;
            if (room <= 0.0f) return;
            float k = layer.w > room ? room / layer.w : 1.0f;
            total.sum += layer.sum * k;
            total.w += layer.w * k;
        };
        merge3(b.total.pos, b.layer.pos);
        merge3(b.total.scl, b.layer.scl);
        const AccQ& l = b.layer.rot;
        AccQ& t = b.total.rot;
        if (l.w > 0.0f && t.w < 1.0f) {
            float room = 1.0f - t.w;
            float k = l.w > room ? room / l.w : 1.0f;
            Vector4 s = l.sum;
            if (t.w > 0.0f && glm::dot(t.sum, s) < 0.0f) s = -s;
            t.sum += s * k;
            t.w += l.w * k;
        }
    }
}

void PoseRig::WriteResult() {
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        // Also written when no clip contributed this time: the value is then the rest pose, so the
        // channel does not stick at its last animated value.
        if (b.channels & kChannelPosition) t->set_localPosition(b.pos);
        if (b.channels & kChannelRotation) t->set_localRotation(b.rot);
        if (b.channels & kChannelScale) t->set_localScale(b.scl);
    }
}

void PoseRig::WriteTotal() {
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get();
        if (!t) continue;
        const Acc& a = b.total;
        // Unlike WriteResult, a channel with no weight is left alone and keeps whatever value the
        // transform has.
        if (a.pos.w > 0.0f)
            t->set_localPosition(a.pos.w >= kFull ? a.pos.sum / a.pos.w
                                                  : a.pos.sum + b.restPosition * (1.0f - a.pos.w));
        if (a.rot.w > 0.0f) {
            Vector4 sum = a.rot.sum;
            if (a.rot.w < kFull) {
                Vector4 rest = V4(b.restRotation);
                if (glm::dot(rest, sum) < 0.0f) rest = -rest;
                sum += rest * (1.0f - a.rot.w);
            }
            t->set_localRotation(Q(sum));
        }
        if (a.scl.w > 0.0f)
            t->set_localScale(a.scl.w >= kFull ? a.scl.sum / a.scl.w
                                               : a.scl.sum + b.restScale * (1.0f - a.scl.w));
    }
}

}  // namespace sw::anim_detail
