// Animator: runs an AnimatorController on its object's bones.
//
//   auto* anim = character->GetComponent<sw::Animator>();
//   anim->SetTrigger("Attack"); anim->SetInteger("RandomAttack", 2);
//   anim->Play("Walking Normal 1");                 // every layer that has it, from the start
//   anim->Play("Victory One-Shot", -1, 0.2f);       // from 20 %
//   if (anim->GetCurrentAnimatorStateInfo(0).IsName("Idle")) ...
//
// Evaluation (AnimationSystem, once per frame by the scaled delta × speed):
// per layer, advance the current state (and the one being faded in), finish or
// start a transition (controller.h has the rules), then mix the pose — a
// cross-fade blends source and destination linearly over its duration; higher
// layers blend over lower ones by their weight — and write the bones. Bones are
// found by the clips' paths under this object once (first evaluation, or
// Rebind()); each remembers its rest pose, which fills any animated channel the
// playing clips do not key.
//
// A state's first evaluation after it starts shows its start time exactly
// (Play at 0.2 shows 20 %); time moves from the next evaluation on.
//
// Disabled (set_enabled(false)) or inactive, the Animator neither advances nor
// touches the bones (the ragdoll drives them); enabled again, it continues from
// where it stopped. State and parameters survive disabling.
#pragma once

#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/anim/events.h"
#include "engine/anim/pose_rig.h"

namespace sw {

struct AnimatorStateInfo {
    std::string_view name;  // empty when the layer has no state
    std::string_view layerName;
    int shortNameHash = 0;        // AnimatorStringToHash(name)
    int fullPathHash = 0;         // AnimatorStringToHash("Layer.State")
    float normalizedTime = 0.0f;  // integer part: completed passes; keeps growing past 1 on one-shot states
    float length = 0.0f;          // seconds of one pass at speed 1
    float speed = 1.0f;
    bool loop = false;
    // The state's short name, or "Layer.State".
    bool IsName(std::string_view n) const;
};

struct AnimatorTransitionInfo {
    bool active = false;
    float normalizedTime = 0.0f;  // progress of the cross-fade, 0..1
    float duration = 0.0f;        // seconds
};

class Animator : public AnimatedComponent {
public:
    const AnimatorController* controller() const { return controller_; }
    // Starts the controller's default states and rebinds the bones (also when
    // given the same controller again, e.g. after editing it in code).
    void set_controller(const AnimatorController* c);
    float speed() const { return speed_; }
    void set_speed(float s) { speed_ = s; }

    // Parameters. An unknown name or a mismatched type logs a warning and does nothing.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Jumps to the state at once, cancelling a cross-fade. layer -1: every layer
    // that has a state of that name. An unknown state logs a warning.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    // Cross-fades from the current state over `durationSeconds`.
    void CrossFade(std::string_view stateName, float durationSeconds, int layer = -1,
                   float normalizedTime = 0.0f);

    // During a cross-fade, "current" is the source and "next" the destination.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    int layerCount() const;
    std::string_view GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // Puts the bones back to their rest pose and finds them again (after bones
    // were added, removed or renamed).
    void Rebind();
    void Evaluate(float deltaTime) override;

    // The pose the state's clip gives at `normalizedTime`, without touching
    // the bones or the Animator's own time. False when there is no such state or it has no clip.
    bool SampleState(std::string_view stateName, float normalizedTime, std::vector<BonePose>& out,
                     int layer = 0) const;

    AnimationEventHandlers events;

    void Reflect(Reflector& r) override {
        r("controller", controller_);
        r("speed", speed_);
    }

private:
    struct StateTime {
        int state = -1;
        double time = 0.0;  // seconds, unwrapped
        double prev = 0.0;
        bool fresh = true;
    };
    struct LayerRun {
        StateTime cur, next;
        bool fading = false;
        float fadeElapsed = 0.0f;
        float fadeDuration = 0.0f;
        float weight = 1.0f;
    };
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    bool EnsureSetup() const;
    void EnsureBound();
    int Param(std::string_view name, AnimatorParameterType type, const char* op) const;
    void Advance(StateTime& s, const AnimatorLayer& def, float step);
    void Enter(StateTime& s, const AnimatorLayer& def, int state, float normalizedTime, bool collectNow);
    void StepLayer(size_t layer, float step);
    bool Passes(const AnimatorTransition& t, const AnimatorState& from, const StateTime& s) const;
    void Fire(size_t layer, const AnimatorTransition& t);
    AnimatorStateInfo Info(size_t layer, const StateTime& s) const;
    void DispatchEvents();

    const AnimatorController* controller_ = nullptr;
    float speed_ = 1.0f;

    mutable const AnimatorController* setupFor_ = nullptr;
    mutable bool setupDone_ = false;
    bool boundDone_ = false;
    mutable std::vector<ParamValue> params_;
    mutable std::vector<LayerRun> layers_;
    const AnimatorController* boundFor_ = nullptr;
    anim_detail::PoseRig rig_;
    std::vector<std::vector<int>> stateClip_;  // [layer][state] -> rig clip index
    std::vector<anim_detail::PendingEvent> pending_;
    std::vector<anim_detail::PendingEvent> dispatching_;
    std::vector<std::string> warnedEvents_;
};

}  // namespace sw
