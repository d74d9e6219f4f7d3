// Animator controllers: the state machines an Animator runs. A controller has
// parameters (trigger, int, float, bool) and layers; each layer has states
// (name, clip, speed, loop), transitions from a state or from Any State, and a
// default state. Controllers are content (engine/anim/loader.h) shared by every
// Animator that uses them; tests may build them in code.
//
// Transition rules (checked once per layer per Animator evaluation, after the
// layer's time advanced, and only while the layer is not already cross-fading):
//   - Any State transitions first, then the current state's, each in authored
//     order; the first whose conditions all hold fires. An Any State transition
//     into the current state fires only with canTransitionToSelf.
//   - Exit time (normalised): with exitTime < 1 on a looping state the
//     transition may fire only in the evaluation that passes exitTime within a
//     loop (again in every loop); otherwise from the evaluation that reaches
//     exitTime on.
//   - Firing consumes (resets) the triggers its conditions name; triggers that
//     no transition used stay set.
//   - duration (seconds) is a linear cross-fade; the destination starts at
//     normalised time `offset`. Zero duration switches at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/object.h"

namespace sw {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode {
    If,       // bool true / trigger set
    IfNot,    // bool false
    Greater,  // int or float
    Less,     // int or float
    Equals,   // int
    NotEqual  // int
};

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int destination = -1;  // state index in the same layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised
    float duration = 0.0f;  // seconds
    float offset = 0.0f;    // normalised start of the destination
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    const AnimationClip* clip = nullptr;  // may be empty: the state then moves nothing
    float speed = 1.0f;
    bool loop = false;
    std::vector<AnimatorTransition> transitions;
    // Seconds of one pass (1 for a state without a clip).
    float length() const { return clip && clip->length() > 0.0f ? clip->length() : 1.0f; }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
    int FindState(std::string_view stateName) const;
};

class AnimatorController : public Object {
public:
    explicit AnimatorController(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view paramName) const;
    int FindLayer(std::string_view layerName) const;

    // Building in code (tests, tools). Return indices.
    int AddParameter(std::string_view paramName, AnimatorParameterType type);
    int AddLayer(std::string_view layerName, float weight = 1.0f);
    int AddState(int layer, std::string_view stateName, const AnimationClip* clip, float speed = 1.0f);
    // from = -1 for Any State. Returns the transition for further setup.
    AnimatorTransition& AddTransition(int layer, int from, int to);

    std::string description;

private:
    std::string name_;
};

// Stable 32-bit hash of a state or parameter name (FNV-1a).
int AnimatorStringToHash(std::string_view name);

}  // namespace sw
