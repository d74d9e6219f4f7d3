// Animation: the legacy clip player. It holds named clips, each with its own
// AnimationState (time, speed, weight, layer, wrap mode), and plays or blends
// any number of them at once.
//
//   auto* anim = tiger->GetComponent<sw::Animation>();
//   anim->Play("TigerIdle");          // stops the other clips of its layer, weight 1 at once
//   anim->CrossFade("die2", 0.3f);    // fades die2 in, the others of its layer out (and stops them)
//   anim->Blend("die2", 1.0f, 0.3f);  // fades die2 towards weight 1, leaving the others playing
//   (*anim)["OfferIdle"]->speed = 0;  // states are reachable by name
//
// Mixing, per bone channel: higher state layers take their weight first; the
// states of one layer share what is left (normalised when their weights add up
// to more); weight still missing at the end comes from the rest pose. Channels
// no playing clip keys are left alone, so a stopped clip leaves its last pose.
// Play() on a playing state keeps its time; a stopped state starts from its
// `time` (0 after Stop or after a Once clip ended), so "set time, then Play"
// starts anywhere. A state's first evaluation shows its start time exactly.
// A Once clip stops (and rewinds) after the evaluation that reaches its end.
//
// With playAutomatically (the default) the default clip starts in the first
// evaluation after the component is enabled, when nothing plays. Disabled, the
// player does nothing. The authored clip and clips may be set after the
// component was added; states follow them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/clip.h"
#include "engine/anim/events.h"
#include "engine/anim/pose_rig.h"

namespace sw {

class Animation;

class AnimationState {
public:
    const std::string& name() const { return name_; }
    const AnimationClip* clip() const { return clip_; }
    float length() const { return clip_ ? clip_->length() : 0.0f; }
    float normalizedTime() const { return length() > 0.0f ? time / length() : 0.0f; }
    void set_normalizedTime(float n) { time = n * length(); }

    float time = 0.0f;  // seconds; unwrapped while looping
    float speed = 1.0f;
    float weight = 0.0f;
    bool enabled = false;  // playing
    int layer = 0;
    WrapMode wrapMode = WrapMode::Once;

private:
    friend class Animation;
    std::string name_;
    const AnimationClip* clip_ = nullptr;
    int rigClip_ = -1;
    float targetWeight = 0.0f;
    float fadeRate = 0.0f;  // weight per second; 0 = no fade running
    bool stopWhenFaded = false;
    bool fresh = false;
    bool stopAfterEvaluation = false;
    double prevTime = 0.0;
};

class Animation : public AnimatedComponent {
public:
    // Authored: the default clip, the clip list (the default is added when
    // missing), and whether the default plays on enable.
    const AnimationClip* clip = nullptr;
    std::vector<const AnimationClip*> clips;
    bool playAutomatically = true;

    bool Play();  // the default clip
    bool Play(std::string_view name);
    void CrossFade(std::string_view name, float fadeLength = 0.3f);
    void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
    void Stop();
    void Stop(std::string_view name);
    void Rewind();
    void Rewind(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;

    // Null when there is no clip of that name. Pointers stay valid until a clip is added.
    AnimationState* GetState(std::string_view name);
    AnimationState* operator[](std::string_view name) { return GetState(name); }
    std::vector<AnimationState>& states();
    int GetClipCount();
    // Adds (or renames into) a state for `c`; `name` defaults to the clip's name.
    void AddClip(const AnimationClip* c, std::string_view name = {});

    // Writes the pose of the playing states at their current times, without advancing.
    void Sample();
    void Evaluate(float deltaTime) override;

    AnimationEventHandlers events;

    void OnEnable() override;
    void Reflect(Reflector& r) override {
        r("clip", clip);
        r("clips", clips);
        r("playAutomatically", playAutomatically);
    }

private:
    void EnsureStates();
    void EnsureBound();
    AnimationState* Find(std::string_view name, const char* op);
    void StartState(AnimationState& s);
    void StopState(AnimationState& s);
    void Mix();
    void DispatchEvents();

    std::vector<AnimationState> states_;
    const AnimationClip* builtClip_ = nullptr;
    std::vector<const AnimationClip*> builtClips_;
    bool autoPlayPending_ = false;
    bool bound_ = false;
    anim_detail::PoseRig rig_;
    std::vector<anim_detail::PendingEvent> pending_;
    std::vector<anim_detail::PendingEvent> dispatching_;
    std::vector<std::string> warnedEvents_;
};

}  // namespace sw
