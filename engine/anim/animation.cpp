/*
 * Keeps one state per clip and turns the enabled ones into a single pose and a batch of events.
 * Play, CrossFade and Blend only edit flags, weights and fade targets; bones are written later,
 * when Evaluate or Sample runs Mix. Evaluate binds clips to bones on first use, advances times,
 * collects events into pending_, steps fades, mixes, stops finished states and dispatches last.
 * GetState brings the state list in line with the authored fields first, so clips assigned late
 * are still found by name.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/log.h"

namespace sw {

// ---------------------------------------------------------------- states

// The authored clip and list may be set after the component was added (code,
// loaders): states follow them, keeping the states that exist.
void Animation::EnsureStates() {
    // Compares with the copies kept from the last build, so an unchanged call adds nothing. States
    // are only ever added here: a clip taken out of the authored list keeps its state.
    if (builtClip_ == clip && builtClips_ == clips) return;
    builtClip_ = clip;
    builtClips_ = clips;
    // Matches by clip pointer, not by name, so a clip already added under another name, or listed
    // in both clip and clips, gets no second state.
    auto has = [&](const AnimationClip* c) {
        return std::any_of(states_.begin(), states_.end(),
                           [&](const AnimationState& s) { return s.clip_ == c; });
    };
    if (clip && !has(clip)) AddClip(clip);
    for (const AnimationClip* c : clips)
        if (c && !has(c)) AddClip(c);
}

std::vector<AnimationState>& Animation::states() {
    EnsureStates();
    return states_;
}

int Animation::GetClipCount() {
    EnsureStates();
    return static_cast<int>(states_.size());
}

// An existing state of the same name gets the new clip and its wrap mode but keeps time, weight,
// layer and enabled. A new name grows states_, which may move the states in memory and invalidate
// pointers from GetState.
void Animation::AddClip(const AnimationClip* c, std::string_view name) {
    if (!c) return;
    const std::string n(name.empty() ? std::string_view(c->name()) : name);
    AnimationState* s = nullptr;
    for (AnimationState& x : states_)
        if (x.name_ == n) s = &x;
    if (!s) {
        states_.emplace_back();
        s = &states_.back();
        s->name_ = n;
    }
    s->clip_ = c;
    s->wrapMode = c->wrapMode();
    s->rigClip_ = -1;
    // EnsureBound walks the list only once, so a clip that arrives after it has to be bound here
    // or it would keep rigClip_ at -1.
    if (bound_) {
        std::string missing;
        s->rigClip_ = rig_.BindClip(c, transform(), missing);
        if (!missing.empty())
            Log::Warning("Animation on '" + gameObject()->name() + "' (clip '" + c->name() +
                         "'): no bone at " + missing);
    }
}

void Animation::EnsureBound() {
    EnsureStates();  // binds clips added since, through AddClip
    // EnsureStates runs before bound_ is set, so on the first call the loop below does the binding
    // and one warning covers the missing bones of all clips.
    if (bound_) return;
    bound_ = true;
    std::string missing;
    for (AnimationState& s : states_) s.rigClip_ = rig_.BindClip(s.clip_, transform(), missing);
    if (!missing.empty()) Log::Warning("Animation on '" + gameObject()->name() + "': no bone at " + missing);
    pending_.reserve(8);
    dispatching_.reserve(8);
}

AnimationState* Animation::GetState(std::string_view name) {
    EnsureStates();
    for (AnimationState& s : states_)
        if (s.name_ == name) return &s;
    return nullptr;
}

AnimationState* Animation::Find(std::string_view name, const char* op) {
    AnimationState* s = GetState(name);
    if (!s)
        Log::Warning("Animation on '" + gameObject()->name() + "': " + op + ": no clip named '" +
                     std::string(name) + "'");
    return s;
}

// An enabled state is left alone, which is why Play does not restart it. Otherwise fresh makes the
// next Evaluate show the start time without advancing.
void Animation::StartState(AnimationState& s) {
    if (s.enabled) return;
    s.enabled = true;
    s.fresh = true;
    s.stopAfterEvaluation = false;
    s.prevTime = s.time;
}

// Resets weight as well as time, so a later CrossFade fades in from 0. Speed, layer and wrapMode
// survive, and no bone is written.
void Animation::StopState(AnimationState& s) {
    s.enabled = false;
    s.weight = 0.0f;
    s.targetWeight = 0.0f;
    s.fadeRate = 0.0f;
    s.stopWhenFaded = false;
    s.stopAfterEvaluation = false;
    s.fresh = false;
    s.time = 0.0f;
}

// ---------------------------------------------------------------- control

bool Animation::Play() {
    EnsureStates();
    if (!clip) return false;
    return Play(clip->name());
}

bool Animation::Play(std::string_view name) {
    AnimationState* s = Find(name, "Play");
    if (!s) return false;
    for (AnimationState& o : states_)
        if (&o != s && o.layer == s->layer && o.enabled) StopState(o);
    StartState(*s);
    s->weight = 1.0f;
    s->targetWeight = 1.0f;
    // Drops a fade still running; without this and the next line, a state that was fading out
    // would go on fading and be stopped.
    s->fadeRate = 0.0f;
    s->stopWhenFaded = false;
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength) {
    if (fadeLength <= 0.0f) {
        Play(name);
        return;
    }
    AnimationState* s = Find(name, "CrossFade");
    if (!s) return;
    for (AnimationState& o : states_) {
        if (&o == s || o.layer != s->layer || !o.enabled) continue;
        o.targetWeight = 0.0f;
        // The rate comes from the present weight, so each state reaches 0 after fadeLength: weight
        // 0.6 over 0.3 s gives 2 per second. At weight 0 the rate is 0, and stopWhenFaded alone
        // ends the state in the next evaluation.
        o.fadeRate = o.weight / fadeLength;
        o.stopWhenFaded = true;
    }
    StartState(*s);
    s->targetWeight = 1.0f;
    // A half-faded state continues from where it is: from 0.4 over 0.3 s the rate is 2 per second.
    // The absolute value covers weights above 1, which Blend can leave.
    s->fadeRate = std::fabs(1.0f - s->weight) / fadeLength;
    s->stopWhenFaded = false;
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = Find(name, "Blend");
    if (!s) return;
    StartState(*s);
    s->targetWeight = std::max(0.0f, targetWeight);
    // Blending to 0 therefore does not stop the state: it stays enabled, its time runs on and its
    // events are still collected.
    s->stopWhenFaded = false;
    if (fadeLength <= 0.0f) {
        s->weight = s->targetWeight;
        s->fadeRate = 0.0f;
    } else {
        s->fadeRate = std::fabs(s->targetWeight - s->weight) / fadeLength;
    }
}

void Animation::Stop() {
    EnsureStates();
    for (AnimationState& s : states_) StopState(s);
}

void Animation::Stop(std::string_view name) {
    if (AnimationState* s = Find(name, "Stop")) StopState(*s);
}

void Animation::Rewind() {
    EnsureStates();
    for (AnimationState& s : states_) {
        s.time = 0.0f;
        s.prevTime = 0.0;
        // A playing state counts as newly started, so time 0 is shown before it advances. A
        // stopped one gets this from StartState.
        if (s.enabled) s.fresh = true;
    }
}

void Animation::Rewind(std::string_view name) {
    if (AnimationState* s = Find(name, "Rewind")) {
        s->time = 0.0f;
        s->prevTime = 0.0;
        if (s->enabled) s->fresh = true;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    for (const AnimationState& s : states_)
        if (s.name_ == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (const AnimationState& s : states_)
        if (s.enabled) return true;
    return false;
}

void Animation::OnEnable() {
    AnimatedComponent::OnEnable();
    autoPlayPending_ = true;
}

// ---------------------------------------------------------------- evaluation

void Animation::Mix() {
    rig_.BeginPose();
    // INT_MIN stands for "no layer left", so a state must not use it as its layer. With nothing
    // playing the loop is skipped.
    int top = INT_MIN;
    for (const AnimationState& s : states_)
        if (s.enabled && s.weight > 0.0f) top = std::max(top, s.layer);
    // Layers from the highest down; each takes what weight the ones above left.
    for (int layer = top; layer != INT_MIN;) {
        rig_.BeginLayer();
        // Finds the next lower layer in use while mixing this one, so states need no sorting:
        // layers 0, 2 and 5 are visited as 5, 2, 0.
        int below = INT_MIN;
        for (const AnimationState& s : states_) {
            if (!s.enabled || s.weight <= 0.0f) continue;
            if (s.layer == layer) {
                const bool loop = s.wrapMode == WrapMode::Loop;
                rig_.Accumulate(s.rigClip_, anim_detail::ClipSampleTime(s.time, s.length(), loop), s.weight);
            } else if (s.layer < layer) {
                below = std::max(below, s.layer);
            }
        }
        rig_.MergeLayer();
        layer = below;
    }
    rig_.WriteTotal();
}

void Animation::Sample() {
    EnsureBound();
    Mix();
}

void Animation::Evaluate(float deltaTime) {
    EnsureBound();
    if (autoPlayPending_) {
        // Cleared whether or not the clip starts, so each enable gives one chance, and a state
        // started by hand before it wins.
        autoPlayPending_ = false;
        if (playAutomatically && clip && !isPlaying()) Play();
    }
    pending_.clear();
    for (AnimationState& s : states_) {
        if (!s.enabled) continue;
        const float len = s.length();
        const bool loop = s.wrapMode == WrapMode::Loop;
        if (s.fresh) {
            s.fresh = false;
            s.prevTime = s.time;
            anim_detail::CollectEvents(s.clip_, s.time, s.time, loop, true, pending_);
        } else {
            // Reread from time, so after a caller writes time the event span starts at the new
            // value and the skipped stretch fires nothing.
            s.prevTime = s.time;
            double t = s.prevTime + static_cast<double>(deltaTime) * s.speed;
            // Float steps must not push the end of a clip a frame late.
            if (!loop && std::fabs(t - len) < 1e-5) t = len;
            anim_detail::CollectEvents(s.clip_, s.prevTime, t, loop, false, pending_);
            // Wraps only after the events were collected over the unbroken span. With length 2, t
            // = 5 becomes 1 and t = -0.5 becomes 1.5, as fmod keeps the sign.
            if (loop && len > 0.0f) t = std::fmod(t, static_cast<double>(len)) + (t < 0.0 ? len : 0.0);
            s.time = static_cast<float>(t);
        }
        if (s.fadeRate > 0.0f) {
            s.weight = Mathf::MoveTowards(s.weight, s.targetWeight, s.fadeRate * deltaTime);
            if (s.weight == s.targetWeight) s.fadeRate = 0.0f;
        }
        if (s.stopWhenFaded && s.weight <= 0.0f) s.stopAfterEvaluation = true;
        // Backwards play ends at 0, so a Once state with negative speed needs its time set above 0
        // before Play, or it stops after its first evaluation.
        if (s.wrapMode == WrapMode::Once && (s.speed >= 0.0f ? s.time >= len : s.time <= 0.0f))
            s.stopAfterEvaluation = true;
    }
    // Mixing has to come before StopState, which zeroes weight and time; otherwise the end pose of
    // a Once clip would never be written.
    Mix();
    for (AnimationState& s : states_)
        if (s.stopAfterEvaluation) StopState(s);
    // Runs after the loops over states_, so a handler may play, stop or add clips without
    // disturbing them.
    DispatchEvents();
}

void Animation::DispatchEvents() {
    anim_detail::DispatchPendingEvents(this, events, pending_, dispatching_, warnedEvents_);
}

}  // namespace sw
