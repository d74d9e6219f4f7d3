/*
 * Runs one state machine per layer of a controller and blends their clips into one pose. The
 * controller holds the rules; each Animator keeps its own values in params_ and its running states
 * in layers_, both index for index with the controller's lists and built on demand by EnsureSetup.
 * Evaluate first steps the layers (times, then fades, then at most one transition each), then
 * mixes and writes the pose, and dispatches the collected events last. Play and CrossFade switch
 * states at once, but the bones follow in the next Evaluate.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace sw {
namespace {

const char* TypeWord(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// Exit time of a transition reached in the evaluation that moved the state from prevN to curN.
bool ExitReached(float exitTime, double prevN, double curN, bool loop) {
    if (loop && exitTime < 1.0f) {
        // Needed for negative times: with exit time 0.75, going from -0.5 to -0.1 would otherwise
        // count as a crossing, since the floors are -2 and -1.
        if (curN < exitTime) return false;
        // True once per loop, in the step that crosses the exit point. With exit time 0.75, going
        // from 1.7 to 1.8 gives floors 0 and 1, so it passes; from 1.8 to 1.9 both are 1, so it
        // does not.
        return std::floor(curN - exitTime) > std::floor(prevN - exitTime);
    }
    // Exit times of 1 or more, and states that do not loop, compare total time played, so this
    // stays true once reached.
    return curN >= exitTime;
}

// AnimatorStringToHash(layer + "." + state) without building the string.
int PathHash(std::string_view layer, std::string_view state) {
    // FNV-1a folds in one byte at a time, so hashing the three pieces in turn gives the same value
    // as hashing the joined string.
    uint32_t h = 2166136261u;
    auto mix = [&h](std::string_view s) {
        for (char c : s) {
            // The cast keeps characters above 127 from being sign-extended into the upper bits of
            // the hash.
            h ^= static_cast<uint8_t>(c);
            h *= 16777619u;
        }
    };
    mix(layer);
    mix(".");
    mix(state);
    return static_cast<int>(h);
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view n) const {
    // An info without a state has an empty name and must match nothing, not even an empty query.
    if (name.empty()) return false;
    if (n == name) return true;
    // Accepts the "Layer.State" form. The size test comes first and keeps the index and substr
    // calls below within n.
    return n.size() == layerName.size() + 1 + name.size() && n.substr(0, layerName.size()) == layerName &&
           n[layerName.size()] == '.' && n.substr(layerName.size() + 1) == name;
}

// ---------------------------------------------------------------- setup

void Animator::set_controller(const AnimatorController* c) {
    controller_ = c;
    // Forces a new setup even for the same pointer, so assigning the current controller again
    // resets parameters and states.
    setupDone_ = false;
    // Bones go back to rest before the binding is dropped, or channels that only the old
    // controller keys would keep their last pose.
    if (boundDone_) rig_.RestoreRest();
    boundDone_ = false;
    EnsureSetup();
}

// Const so that getters can build the run state before the first Evaluate. Returns false without a
// controller. A rebuild puts parameters back to their defaults and layers back to their default
// states.
bool Animator::EnsureSetup() const {
    // A controller edited after setup (tests, tools) starts over rather than index out of range.
    if (setupDone_ && setupFor_ == controller_ &&
        (!controller_ || layers_.size() == controller_->layers.size()))
        return controller_ != nullptr;
    setupDone_ = true;
    setupFor_ = controller_;
    params_.clear();
    layers_.clear();
    if (!controller_) return false;
    for (const AnimatorParameter& p : controller_->parameters) {
        ParamValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // A trigger starts unset whatever default was authored, so no transition fires from it
        // before SetTrigger is called.
        v.b = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
        params_.push_back(v);
    }
    for (const AnimatorLayer& l : controller_->layers) {
        LayerRun run;
        run.weight = l.weight;
        // An out-of-range default is pulled in: with 3 states, 7 becomes 2 and -1 becomes 0. A
        // layer without states is skipped, because clamp needs an upper bound that is not below
        // the lower one.
        if (!l.states.empty())
            run.cur.state = std::clamp(l.defaultState, 0, static_cast<int>(l.states.size()) - 1);
        layers_.push_back(run);
    }
    return true;
}

void Animator::EnsureBound() {
    // stateClip_ is indexed by layer and then by state, so a change in either count forces a new
    // binding; a stale table would be read past its end.
    if (boundDone_ && boundFor_ == controller_ && stateClip_.size() == layers_.size()) {
        bool same = true;
        for (size_t l = 0; l < stateClip_.size(); ++l)
            same = same && stateClip_[l].size() == controller_->layers[l].states.size();
        if (same) return;
    }
    if (boundDone_) rig_.RestoreRest();
    rig_.Reset();
    stateClip_.clear();
    boundDone_ = true;
    boundFor_ = controller_;
    if (!controller_) return;
    std::string missing;
    for (const AnimatorLayer& l : controller_->layers) {
        std::vector<int> map;
        map.reserve(l.states.size());
        for (const AnimatorState& s : l.states) map.push_back(rig_.BindClip(s.clip, transform(), missing));
        stateClip_.push_back(std::move(map));
    }
    if (!missing.empty())
        Log::Warning("Animator on '" + gameObject()->name() + "' (controller '" + controller_->name() +
                     "'): no bone at " + missing);
    pending_.reserve(8);
    dispatching_.reserve(8);
}

// Binds the clips to the bones again but keeps parameters and running states, because EnsureSetup
// returns early while the controller is unchanged. This suits a character whose bone objects were
// replaced.
void Animator::Rebind() {
    if (boundDone_) rig_.RestoreRest();
    boundDone_ = false;
    rig_.Reset();
    EnsureSetup();
    EnsureBound();
}

// ---------------------------------------------------------------- parameters

int Animator::Param(std::string_view name, AnimatorParameterType type, const char* op) const {
    // Shared gate of the typed accessors. It gives -1 silently without a controller, and with a
    // warning for an unknown name or a wrong type; setters then do nothing and getters return 0 or
    // false.
    if (!EnsureSetup()) return -1;
    int i = controller_->FindParameter(name);
    if (i < 0) {
        Log::Warning("Animator on '" + gameObject()->name() + "': " + op + ": parameter '" +
                     std::string(name) + "' does not exist");
        return -1;
    }
    AnimatorParameterType actual = controller_->parameters[static_cast<size_t>(i)].type;
    if (actual != type) {
        Log::Warning("Animator on '" + gameObject()->name() + "': " + op + ": parameter '" +
                     std::string(name) + "' is a " + TypeWord(actual) + ", not a " + TypeWord(type));
        return -1;
    }
    return i;
}

// The trigger stays set until a transition that tests it fires or ResetTrigger clears it. Setting
// it twice before that still counts once.
void Animator::SetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0)
        params_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0)
        params_[static_cast<size_t>(i)].b = false;
}
bool Animator::GetTrigger(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Trigger, "GetTrigger");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = Param(name, AnimatorParameterType::Int, "SetInteger"); i >= 0)
        params_[static_cast<size_t>(i)].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Param(name, AnimatorParameterType::Float, "SetFloat"); i >= 0)
        params_[static_cast<size_t>(i)].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Param(name, AnimatorParameterType::Bool, "SetBool"); i >= 0)
        params_[static_cast<size_t>(i)].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
// Ignores the parameter's type and logs nothing, so it can be used to probe before calling a typed
// accessor.
bool Animator::HasParameter(std::string_view name) const {
    return EnsureSetup() && controller_->FindParameter(name) >= 0;
}

// ---------------------------------------------------------------- playing

void Animator::Enter(StateTime& s, const AnimatorLayer& def, int state, float normalizedTime,
                     bool collectNow) {
    const AnimatorState& st = def.states[static_cast<size_t>(state)];
    s.state = state;
    // The start is given as a fraction of the state's length: 0.25 in a 2 s state starts at 0.5 s.
    s.time = static_cast<double>(normalizedTime) * st.length();
    s.prev = s.time;
    // Fire runs inside an evaluation and collects the start events now. Play and CrossFade are
    // called from outside and leave that to the next Advance, because Evaluate clears pending_
    // first and events collected here would be lost.
    s.fresh = !collectNow;
    if (collectNow) anim_detail::CollectEvents(st.clip, s.time, s.time, st.loop, true, pending_);
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!EnsureSetup()) {
        Log::Warning("Animator on '" + gameObject()->name() + "': Play('" + std::string(stateName) +
                     "') without a controller");
        return;
    }
    bool found = false;
    for (size_t l = 0; l < layers_.size(); ++l) {
        // A negative layer means every layer that has a state of this name.
        if (layer >= 0 && static_cast<size_t>(layer) != l) continue;
        const AnimatorLayer& def = controller_->layers[l];
        int s = def.FindState(stateName);
        if (s < 0) continue;
        found = true;
        LayerRun& run = layers_[l];
        Enter(run.cur, def, s, normalizedTime, false);
        // Cuts a running fade, so the new state shows at full weight in the next evaluation.
        run.fading = false;
        run.next = StateTime{};
    }
    if (!found)
        Log::Warning("Animator on '" + gameObject()->name() + "': no state named '" + std::string(stateName) +
                     "'" + (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
}

// The duration is in seconds, not a fraction of the state's length. Zero or less becomes a plain
// Play, which keeps fadeDuration above 0 whenever a layer is fading.
void Animator::CrossFade(std::string_view stateName, float durationSeconds, int layer, float normalizedTime) {
    if (durationSeconds <= 0.0f) {
        Play(stateName, layer, normalizedTime);
        return;
    }
    if (!EnsureSetup()) return;
    bool found = false;
    for (size_t l = 0; l < layers_.size(); ++l) {
        if (layer >= 0 && static_cast<size_t>(layer) != l) continue;
        const AnimatorLayer& def = controller_->layers[l];
        int s = def.FindState(stateName);
        if (s < 0) continue;
        found = true;
        LayerRun& run = layers_[l];
        if (run.fading) {  // the state fading in becomes the source
            run.cur = run.next;
        }
        Enter(run.next, def, s, normalizedTime, false);
        run.fading = true;
        run.fadeElapsed = 0.0f;
        run.fadeDuration = durationSeconds;
    }
    if (!found)
        Log::Warning("Animator on '" + gameObject()->name() + "': no state named '" + std::string(stateName) +
                     "'");
}

// ---------------------------------------------------------------- state info

AnimatorStateInfo Animator::Info(size_t layer, const StateTime& s) const {
    AnimatorStateInfo info;
    // A layer without a current state yields the default info, for which IsName is false.
    if (s.state < 0) return info;
    const AnimatorLayer& def = controller_->layers[layer];
    const AnimatorState& st = def.states[static_cast<size_t>(s.state)];
    info.name = st.name;
    info.layerName = def.name;
    info.shortNameHash = st.nameHash;
    info.fullPathHash = PathHash(def.name, st.name);
    info.length = st.length();
    // Time is not wrapped while looping, so the whole part counts finished loops: 5 s into a
    // looping 2 s state gives 2.5.
    info.normalizedTime = static_cast<float>(s.time / info.length);
    info.speed = st.speed;
    info.loop = st.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (!EnsureSetup() || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return {};
    return Info(static_cast<size_t>(layer), layers_[static_cast<size_t>(layer)].cur);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!EnsureSetup() || layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return {};
    const LayerRun& run = layers_[static_cast<size_t>(layer)];
    return run.fading ? Info(static_cast<size_t>(layer), run.next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return EnsureSetup() && layer >= 0 && static_cast<size_t>(layer) < layers_.size() &&
           layers_[static_cast<size_t>(layer)].fading;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (!IsInTransition(layer)) return info;
    const LayerRun& run = layers_[static_cast<size_t>(layer)];
    info.active = true;
    info.duration = run.fadeDuration;
    // The division is sound because fading is only set along with a duration above 0, in CrossFade
    // and in Fire.
    info.normalizedTime = Mathf::Clamp01(run.fadeElapsed / run.fadeDuration);
    return info;
}

int Animator::layerCount() const {
    return EnsureSetup() ? static_cast<int>(layers_.size()) : 0;
}

std::string_view Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller_->layers[static_cast<size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}

// The weight is clamped to 0..1. On layer 0 it is stored and reported but has no effect on the
// pose, since Evaluate mixes that layer at full weight.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount()) return;
    layers_[static_cast<size_t>(layer)].weight = Mathf::Clamp01(weight);
}

bool Animator::SampleState(std::string_view stateName, float normalizedTime, std::vector<BonePose>& out,
                           int layer) const {
    // Emptied before any check, so a failed call leaves no poses from an earlier one. Running
    // states and the bound rig are not touched.
    out.clear();
    if (!EnsureSetup() || layer < 0 || static_cast<size_t>(layer) >= controller_->layers.size()) return false;
    const AnimatorLayer& def = controller_->layers[static_cast<size_t>(layer)];
    int s = def.FindState(stateName);
    if (s < 0 || !def.states[static_cast<size_t>(s)].clip) return false;
    const AnimatorState& st = def.states[static_cast<size_t>(s)];
    // The fraction is scaled by the state's length and then mapped onto the clip's own length, the
    // same mapping Evaluate uses.
    float t = anim_detail::ClipSampleTime(static_cast<double>(normalizedTime) * st.length(),
                                          st.clip->length(), st.loop);
    SampleClip(*st.clip, t, transform(), out);
    return true;
}

// ---------------------------------------------------------------- evaluation

void Animator::Advance(StateTime& s, const AnimatorLayer& def, float step) {
    const AnimatorState& st = def.states[static_cast<size_t>(s.state)];
    // The first evaluation after Play or CrossFade shows the requested start time exactly;
    // stepping at once would skip the first frame's worth of the clip.
    if (s.fresh) {
        s.fresh = false;
        s.prev = s.time;
        anim_detail::CollectEvents(st.clip, s.time, s.time, st.loop, true, pending_);
        return;
    }
    s.prev = s.time;
    // Left unwrapped for loops so that ExitReached can tell one loop from the next.
    s.time += static_cast<double>(step) * st.speed;
    // Only the lower end is held. A state that does not loop may run past its length, which lets
    // it reach exit times above 1.
    if (!st.loop && s.time < 0.0) s.time = 0.0;
    anim_detail::CollectEvents(st.clip, s.prev, s.time, st.loop, false, pending_);
}

bool Animator::Passes(const AnimatorTransition& t, const AnimatorState& from, const StateTime& s) const {
    if (t.hasExitTime) {
        // Exit times are measured in state lengths, so both ends of the last step are converted
        // before the test.
        const double len = from.length();
        if (!ExitReached(t.exitTime, s.prev / len, s.time / len, from.loop)) return false;
    }
    for (const AnimatorCondition& c : t.conditions) {
        // A bad parameter index blocks the transition. Fire relies on this and uses the same
        // indices unchecked.
        if (c.parameter < 0 || static_cast<size_t>(c.parameter) >= params_.size()) return false;
        const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
        const AnimatorParameterType type = controller_->parameters[static_cast<size_t>(c.parameter)].type;
        // Integers are compared as floats against the threshold. Bool and Trigger parameters are
        // meant for If and IfNot, which read v.b instead.
        const float value = type == AnimatorParameterType::Float ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !v.b;
                break;
            case AnimatorConditionMode::Greater:
                ok = value > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = value < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                ok = value == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                ok = value != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    // Reached at once by a transition with neither exit time nor conditions, so such a transition
    // fires in the first evaluation that tests it.
    return true;
}

void Animator::Fire(size_t layer, const AnimatorTransition& t) {
    // Every trigger named in the conditions is used up. Layers step in index order, so when two
    // layers wait for the same trigger the lower one takes it and the higher one no longer sees it
    // in this evaluation.
    for (const AnimatorCondition& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            params_[static_cast<size_t>(c.parameter)].b = false;
    const AnimatorLayer& def = controller_->layers[layer];
    LayerRun& run = layers_[layer];
    // Without a duration the state is replaced on the spot, so this evaluation already shows the
    // destination at its offset.
    if (t.duration <= 0.0f) {
        Enter(run.cur, def, t.destination, t.offset, true);
        run.fading = false;
        return;
    }
    Enter(run.next, def, t.destination, t.offset, true);
    run.fading = true;
    run.fadeElapsed = 0.0f;
    run.fadeDuration = t.duration;
}

void Animator::StepLayer(size_t layer, float step) {
    LayerRun& run = layers_[layer];
    // The order below matters: clocks advance first, a finished fade is settled next, and only
    // then are transitions tested, against the step just made.
    if (run.cur.state < 0) return;
    const AnimatorLayer& def = controller_->layers[layer];
    Advance(run.cur, def, step);
    if (run.fading) {
        // Has to be read before Advance clears the flag. With CrossFade over 0.5 s and steps of
        // 0.25 s, elapsed reads 0, then 0.25, then 0.5, where the fade ends. A fade begun by Fire
        // is entered after this point, so it too first shows at 0.
        const bool started = run.next.fresh;  // faded in from outside the evaluation: its clock starts now
        Advance(run.next, def, step);
        // The absolute step lets a fade finish even when the animator runs backwards.
        if (!started) run.fadeElapsed += std::fabs(step);
        if (run.fadeElapsed >= run.fadeDuration) {
            // The incoming state carries its time over, so its clip goes on without a jump, and
            // its transitions are tested in this same evaluation.
            run.cur = run.next;
            run.next = StateTime{};
            run.fading = false;
        }
    }
    // Transitions never interrupt a fade; only Play and CrossFade, called from outside, can do
    // that.
    if (run.fading) return;
    const AnimatorState& cs = def.states[static_cast<size_t>(run.cur.state)];
    // Any-state transitions go before the state's own. In both lists the first one that passes
    // wins, so authored order is priority.
    for (const AnimatorTransition& t : def.anyStateTransitions) {
        // Without this, a condition that stays true, such as a held bool, would restart the
        // destination in every evaluation.
        if (t.destination == run.cur.state && !t.canTransitionToSelf) continue;
        if (Passes(t, cs, run.cur)) {
            Fire(layer, t);
            return;
        }
    }
    for (const AnimatorTransition& t : cs.transitions)
        if (Passes(t, cs, run.cur)) {
            Fire(layer, t);
            return;
        }
}

void Animator::Evaluate(float deltaTime) {
    if (!EnsureSetup()) return;
    EnsureBound();
    const float step = deltaTime * speed_;
    // Emptied before the layers step, since both Advance and Fire add to it.
    pending_.clear();
    for (size_t l = 0; l < layers_.size(); ++l) StepLayer(l, step);

    rig_.BeginPose();
    for (size_t l = 0; l < layers_.size(); ++l) {
        const LayerRun& run = layers_[l];
        if (run.cur.state < 0) continue;
        const AnimatorLayer& def = controller_->layers[l];
        const std::vector<int>& clipOf = stateClip_[l];
        rig_.BeginLayer();
        // Share of the incoming state: 0.1 s into a 0.4 s fade gives 0.25, leaving 0.75 for the
        // outgoing one.
        const float w = run.fading ? Mathf::Clamp01(run.fadeElapsed / run.fadeDuration) : 0.0f;
        auto add = [&](const StateTime& s, float weight) {
            const AnimatorState& st = def.states[static_cast<size_t>(s.state)];
            // A state may have no clip; it still keeps time and takes transitions but adds nothing
            // to the pose.
            if (!st.clip) return;
            rig_.Accumulate(clipOf[static_cast<size_t>(s.state)],
                            anim_detail::ClipSampleTime(s.time, st.clip->length(), st.loop), weight);
        };
        add(run.cur, 1.0f - w);
        if (run.fading) add(run.next, w);
        // The base layer always counts in full; higher layers are applied by their own weight.
        rig_.ResolveLayer(l == 0 ? 1.0f : run.weight);
    }
    rig_.WriteResult();
    // Handlers run once the bones are written and the layer loops are done, so they can read the
    // new pose and call Play, CrossFade or set_controller without upsetting this evaluation.
    DispatchEvents();
}

void Animator::DispatchEvents() {
    anim_detail::DispatchPendingEvents(this, events, pending_, dispatching_, warnedEvents_);
}

}  // namespace sw
