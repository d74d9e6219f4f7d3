/*
 * Name lookup and building for controllers. States, parameters and layers refer to each other by
 * index, so the Add methods append and leave existing indices valid. The Find methods scan in
 * order and return -1 when nothing matches; with duplicate names the first one wins.
 */
#include "engine/anim/controller.h"

namespace sw {

int AnimatorStringToHash(std::string_view name) {
    // Unsigned arithmetic, because the multiplication is meant to wrap around at 32 bits.
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast makes bytes above 127 hash the same whether char is signed or not.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view paramName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == paramName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::AddParameter(std::string_view paramName, AnimatorParameterType type) {
    if (int found = FindParameter(paramName); found >= 0) {
        // An existing name is retyped in place and keeps its index and defaults, so conditions
        // that refer to it stay valid.
        parameters[static_cast<size_t>(found)].type = type;
        return found;
    }
    AnimatorParameter p;
    p.name = std::string(paramName);
    p.type = type;
    parameters.push_back(std::move(p));
    return static_cast<int>(parameters.size()) - 1;
}

int AnimatorController::AddLayer(std::string_view layerName, float weight) {
    AnimatorLayer l;
    l.name = std::string(layerName);
    l.weight = weight;
    layers.push_back(std::move(l));
    return static_cast<int>(layers.size()) - 1;
}

int AnimatorController::AddState(int layer, std::string_view stateName, const AnimationClip* clip,
                                 float speed) {
    // Lets code add states with layer 0 to an empty controller. Otherwise `layer` must be an
    // existing index; it is not checked.
    if (layers.empty()) AddLayer("Base Layer");
    AnimatorLayer& l = layers[static_cast<size_t>(layer)];
    AnimatorState s;
    s.name = std::string(stateName);
    s.nameHash = AnimatorStringToHash(stateName);
    s.clip = clip;
    s.speed = speed;
    // Copied now: changing the clip's wrap mode later does not change this state. A state without
    // a clip does not loop.
    s.loop = clip && clip->loop();
    l.states.push_back(std::move(s));
    return static_cast<int>(l.states.size()) - 1;
}

AnimatorTransition& AnimatorController::AddTransition(int layer, int from, int to) {
    AnimatorLayer& l = layers[static_cast<size_t>(layer)];
    AnimatorTransition t;
    t.destination = to;
    auto& list = from < 0 ? l.anyStateTransitions : l.states[static_cast<size_t>(from)].transitions;
    list.push_back(std::move(t));
    // Finish setting up through this reference before adding to the same list again, since that
    // may reallocate it.
    return list.back();
}

}  // namespace sw
