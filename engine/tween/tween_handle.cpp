// The handle: reading state, settings, callbacks, control and sequence building.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/tween/tween_record.h"

namespace sw {

using detail::SeqItem;
using detail::TweenKind;
using detail::TweenRecord;
using detail::UpdateMode;
using detail::ValueKind;

namespace {
// Settings that shape the tween are locked once it has started updating or
// joined a sequence.
TweenRecord* Editable(const Tween& h) {
    TweenRecord* r = detail::Resolve(h);
    // A tween killed while tweens update still has a record until that update ends, so active is
    // tested even when the handle resolves. Null makes the calling setter do nothing and hand the
    // same handle back.
    return r && r->active && !r->creationLocked ? r : nullptr;
}
TweenRecord* Live(const Tween& h) {
    TweenRecord* r = detail::Resolve(h);
    return r && r->active ? r : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- state

bool Tween::IsActive() const { return Live(*this) != nullptr; }

bool Tween::IsPlaying() const {
    TweenRecord* r = Live(*this);
    return r && r->isPlaying;
}

bool Tween::IsComplete() const {
    TweenRecord* r = Live(*this);
    return r && r->isComplete;
}

float Tween::Elapsed(bool includeLoops) const {
    TweenRecord* r = Live(*this);
    if (!r) return 0.0f;
    if (!includeLoops) return r->position;
    // At the end of a loop, position equals the duration while completedLoops already counts that
    // loop, so one is taken off. With 3 loops of 2 s, the finished tween has completedLoops 3 and
    // position 2, giving 2 x 2 + 2 = 6. The floor of 0 covers a zero-duration tween that has not
    // completed a loop.
    const int loopsToCount = std::max(0, r->position >= r->duration ? r->completedLoops - 1 : r->completedLoops);
    return static_cast<float>(loopsToCount) * r->duration + r->position;
}

float Tween::ElapsedPercentage(bool includeLoops) const {
    TweenRecord* r = Live(*this);
    // A zero duration would divide by zero, so it reads 0 even when the tween is complete.
    if (!r || r->duration <= 0.0f) return 0.0f;
    if (!includeLoops) return r->position / r->duration;
    // Endless loops have no total to measure against, so the percentage reads 0 rather than
    // dividing by a negative total.
    if (r->loops < 0) return 0.0f;
    return Elapsed(true) / (r->duration * static_cast<float>(r->loops));
}

float Tween::Duration(bool includeLoops) const {
    TweenRecord* r = Live(*this);
    if (!r) return 0.0f;
    if (!includeLoops) return r->duration;
    // Must come before the multiplication: a loop count of -1 would give a negative duration.
    if (r->loops < 0) return std::numeric_limits<float>::infinity();
    return r->duration * static_cast<float>(r->loops);
}

int Tween::Loops() const {
    TweenRecord* r = Live(*this);
    return r ? r->loops : 0;
}

int Tween::CompletedLoops() const {
    TweenRecord* r = Live(*this);
    return r ? r->completedLoops : 0;
}

float Tween::Delay() const {
    TweenRecord* r = Live(*this);
    return r ? r->delay : 0.0f;
}

float Tween::ElapsedDelay() const {
    TweenRecord* r = Live(*this);
    return r ? r->elapsedDelay : 0.0f;
}

// ---------------------------------------------------------------- settings

Tween Tween::SetEase(Ease ease) const {
    // Live rather than Editable, so the ease can change in mid-flight. Overshoot and period keep
    // whatever an earlier call set.
    if (TweenRecord* r = Live(*this)) r->ease = ease;
    return *this;
}

Tween Tween::SetEase(Ease ease, float overshootOrAmplitude) const {
    if (TweenRecord* r = Live(*this)) {
        r->ease = ease;
        r->overshoot = overshootOrAmplitude;
    }
    return *this;
}

Tween Tween::SetEase(Ease ease, float amplitude, float period) const {
    if (TweenRecord* r = Live(*this)) {
        r->ease = ease;
        // One field serves as both the Back overshoot and the Elastic amplitude.
        r->overshoot = amplitude;
        r->period = period;
    }
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    TweenRecord* r = Editable(*this);
    if (!r) return *this;
    // This adds to the timeline instead of replacing a value: two calls with 1 s put 2 s in front
    // of a sequence, while on a plain tween the second call overwrites the first.
    if (r->kind == TweenKind::Sequence) return PrependInterval(seconds);
    r->delay = seconds > 0.0f ? seconds : 0.0f;
    r->elapsedDelay = 0.0f;
    // With no delay the phase is marked done here; a negative value counts as none.
    r->delayComplete = r->delay <= 0.0f;
    return *this;
}

Tween Tween::SetUpdate(bool independentOfTimeScale) const {
    if (TweenRecord* r = Live(*this)) r->independent = independentOfTimeScale;
    return *this;
}

Tween Tween::SetLoops(int loops, LoopType loopType) const {
    if (TweenRecord* r = Editable(*this)) {
        // Anything below -1 also means endless, and 0 becomes one loop. Zero is thus never stored
        // here, which matters because ElapsedPercentage divides by the loop count.
        if (loops < -1) loops = -1;
        else if (loops == 0) loops = 1;
        r->loops = loops;
        r->loopType = loopType;
    }
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    TweenRecord* r = Editable(*this);
    // Once either From has run, this call has no effect, because From has already settled the
    // tween on absolute values.
    if (r && !r->isFrom) r->isRelative = relative;
    return *this;
}

Tween Tween::From(bool relative) const {
    TweenRecord* r = Editable(*this);
    if (!r || r->kind != TweenKind::Tweener || r->valueKind == ValueKind::Path || r->startupDone) return *this;
    // The getter and setter may reach into the target, so neither is called once it has been
    // destroyed.
    if (r->TargetGone()) return *this;
    r->isFrom = true;
    try {
        // The getter and setter are the caller's own functions and may throw; the exception ends
        // here as a warning, so it does not escape through the call chain. isRelative still holds
        // its earlier setting during this call and is cleared only afterwards.
        detail::SetFromNow(r, relative);
    } catch (...) {
        Log::Warning("From() could not read or write the tweened value");
    }
    r->hasManualStart = true;
    r->isRelative = false;
    return *this;
}

Tween Tween::FromValue(const Vector4& value, ValueKind kind, bool setImmediately) const {
    TweenRecord* r = Editable(*this);
    if (!r || r->kind != TweenKind::Tweener || r->startupDone) return *this;
    const ValueKind have = r->valueKind;
    // Float and int both travel in the first vector component, so either fits the other: From(1)
    // on a float tween passes an int and is accepted.
    const bool numeric = (kind == ValueKind::Float || kind == ValueKind::Int) &&
                         (have == ValueKind::Float || have == ValueKind::Int);
    // An Euler tween takes its start as Vector3 angles, not as a Quaternion. A mismatch returns
    // before any field changes.
    const bool fits = kind == have || numeric || (have == ValueKind::Euler && kind == ValueKind::Vector3);
    if (!fits || have == ValueKind::Path) {
        Log::Error("From(value): the value's type does not match the tween's");
        return *this;
    }
    r->isFrom = true;
    r->start = value;
    r->hasManualStart = true;
    r->isRelative = false;
    // The start value is recorded in any case; only the immediate write depends on setImmediately
    // and a living target.
    if (setImmediately && !r->TargetGone()) {
        try {
            detail::WriteValue(r, r->start);
        } catch (...) {
            Log::Warning("From(value) could not write the tweened value");
        }
    }
    return *this;
}

Tween Tween::SetTarget(const Object* target) const {
    if (TweenRecord* r = Live(*this)) {
        r->target = Ref<Object>(target);
        // Kept apart from the reference so that a tween that never had a target can be told from
        // one whose target was destroyed. Passing null unbinds the tween.
        r->hasTarget = target != nullptr;
    }
    return *this;
}

Tween Tween::SetId(std::string id) const {
    if (TweenRecord* r = Live(*this)) r->id = std::move(id);
    return *this;
}

Tween Tween::SetAutoKill(bool autoKill) const {
    TweenRecord* r = Editable(*this);
    if (r && !r->IsSequenced()) r->autoKill = autoKill;
    return *this;
}

Tween Tween::SetSnapping(bool snapping) const {
    TweenRecord* r = Live(*this);
    // Tests startupDone instead of creationLocked, so a tween already nested in a sequence can
    // still be changed until it starts up.
    if (r && !r->startupDone) r->snapping = snapping;
    return *this;
}

Tween Tween::SetAxisConstraint(AxisConstraint axis) const {
    TweenRecord* r = Live(*this);
    if (r && !r->startupDone) r->axis = axis;
    return *this;
}

Tween Tween::SetRotateMode(RotateMode mode) const {
    TweenRecord* r = Live(*this);
    if (r && !r->startupDone && r->valueKind == ValueKind::Euler) r->rotateMode = mode;
    return *this;
}

// ---------------------------------------------------------------- callbacks

Tween Tween::OnStart(std::function<void()> fn) const {
    if (TweenRecord* r = Live(*this)) r->onStart = std::move(fn);
    return *this;
}
Tween Tween::OnUpdate(std::function<void()> fn) const {
    if (TweenRecord* r = Live(*this)) r->onUpdate = std::move(fn);
    return *this;
}
Tween Tween::OnStepComplete(std::function<void()> fn) const {
    if (TweenRecord* r = Live(*this)) r->onStepComplete = std::move(fn);
    return *this;
}
Tween Tween::OnComplete(std::function<void()> fn) const {
    if (TweenRecord* r = Live(*this)) r->onComplete = std::move(fn);
    return *this;
}
Tween Tween::OnKill(std::function<void()> fn) const {
    if (TweenRecord* r = Live(*this)) r->onKill = std::move(fn);
    return *this;
}

// ---------------------------------------------------------------- control

bool Tween::Complete(bool withCallbacks) const {
    TweenSystem::Impl* sys = nullptr;
    // Resolve also gives the system that owns the tween, so the call acts there and not on
    // whichever system is current.
    TweenRecord* r = detail::Resolve(*this, &sys);
    if (!r || !r->active) return false;
    if (r->IsSequenced()) {
        Log::Warning("A tween inside a sequence cannot be completed on its own; complete the sequence");
        return false;
    }
    return sys->Complete(r, withCallbacks ? UpdateMode::Update : UpdateMode::Goto);
}

void Tween::Kill(bool complete) const {
    TweenSystem::Impl* sys = nullptr;
    TweenRecord* r = detail::Resolve(*this, &sys);
    // A tween already marked dead is skipped, so a second Kill does nothing.
    if (r && r->active) sys->Kill(r, complete);
}

void Tween::Pause() const {
    if (TweenRecord* r = Live(*this)) r->isPlaying = false;
}

void Tween::Play() const {
    TweenRecord* r = Live(*this);
    // A finished tween with auto-kill off stays active, and without this test it would read as
    // playing again.
    if (r && !r->isComplete) r->isPlaying = true;
}

// ---------------------------------------------------------------- sequences

namespace {
// The sequence to build on, or null (with a log line) when it cannot take more.
TweenRecord* Buildable(const Tween& h, const char* op, TweenSystem::Impl** sys) {
    TweenRecord* s = detail::Resolve(h, sys);
    // An inactive handle is refused without a log line; only the misuses below are reported.
    if (!s || !s->active) return nullptr;
    if (s->kind != TweenKind::Sequence) {
        Log::Error(std::string(op) + ": the handle is not a sequence");
        return nullptr;
    }
    // Nesting copies this sequence's length into the parent's item and duration, so growing it
    // later would leave those out of date.
    if (s->creationLocked || s->startupDone || s->IsSequenced()) {
        Log::Error(std::string(op) + ": a sequence cannot change once it has started or been nested");
        return nullptr;
    }
    return s;
}

// Every item moves by the same amount, so the sort order holds. The caller must adjust duration
// and lastInsertTime itself.
void ShiftAll(TweenRecord* s, float by) {
    for (SeqItem& item : s->items) {
        item.start += by;
        item.end += by;
    }
}

// Inserts keeping the items sorted by start; equal starts keep insertion order.
void AddItem(TweenRecord* s, SeqItem item) {
    // upper_bound finds the place after equal starts: a new item at 1 among starts 0, 1, 1, 2 goes
    // just before the 2.
    auto at = std::upper_bound(s->items.begin(), s->items.end(), item.start,
                               [](float v, const SeqItem& i) { return v < i.start; });
    s->items.insert(at, std::move(item));
}

Tween InsertTween(const Tween& seq, float atPosition, const Tween& tween, const char* op, bool prepend) {
    TweenSystem::Impl* sys = nullptr;
    TweenRecord* s = Buildable(seq, op, &sys);
    if (!s) return seq;
    TweenSystem::Impl* tsys = nullptr;
    TweenRecord* t = detail::Resolve(tween, &tsys);
    // Both records must belong to the same system, and a sequence cannot contain itself. A refused
    // tween leaves the sequence unchanged.
    if (!t || !t->active || tsys != sys || t == s) {
        Log::Error(std::string(op) + ": the tween is gone or belongs elsewhere");
        return seq;
    }
    if (t->IsSequenced() || t->creationLocked || t->startupDone) {
        Log::Error(std::string(op) + ": the tween is already nested or has started");
        return seq;
    }
    // Must run before the length is computed, since -1 loops would make it negative.
    if (t->loops < 0) {
        t->loops = 1;
        Log::Warning("Infinite loops are not allowed inside a sequence; the nested tween plays once");
    }
    const float full = t->duration * static_cast<float>(t->loops);
    if (prepend) {
        // Room is made for the delay as well as the play time. Prepending a 1 s tween with 0.5 s
        // delay to a 2 s sequence moves the old items by 1.5, and the new one runs from 0.5 to 1.5
        // of 3.5.
        const float shift = t->delay + full;
        ShiftAll(s, shift);
        s->duration += shift;
        atPosition = 0.0f;
    }
    atPosition = std::max(0.0f, atPosition) + t->delay;  // its own delay shifts it on the timeline
    // The delay is now part of the start position, so it is cleared here or it would be waited out
    // twice.
    t->delay = t->elapsedDelay = 0.0f;
    t->delayComplete = true;
    t->parent = s;
    t->creationLocked = true;
    t->autoKill = false;
    // Includes the tween's delay, so a following Join lines up with the moment it really starts to
    // move.
    s->lastInsertTime = atPosition;
    s->duration = std::max(s->duration, atPosition + full);
    AddItem(s, SeqItem{atPosition, atPosition + full, t, nullptr});
    sys->dirty = true;  // it leaves the top-level list at the next flush
    return seq;
}

// A callback is an item of zero length without a tween. Placed past the end it lengthens the
// sequence: at 5 on a 2 s sequence, the duration becomes 5. An empty function is ignored.
Tween InsertCallbackAt(const Tween& seq, float atPosition, std::function<void()> fn, const char* op) {
    TweenSystem::Impl* sys = nullptr;
    TweenRecord* s = Buildable(seq, op, &sys);
    if (!s || !fn) return seq;
    atPosition = std::max(0.0f, atPosition);
    s->lastInsertTime = atPosition;
    s->duration = std::max(s->duration, atPosition);
    AddItem(s, SeqItem{atPosition, atPosition, nullptr, std::move(fn)});
    return seq;
}
}  // namespace

Tween Tween::Append(const Tween& t) const {
    // The null check only protects this read; InsertTween resolves the handle again and does the
    // refusing.
    TweenRecord* s = detail::Resolve(*this);
    return InsertTween(*this, s ? s->duration : 0.0f, t, "Append", false);
}

Tween Tween::Prepend(const Tween& t) const { return InsertTween(*this, 0.0f, t, "Prepend", true); }

Tween Tween::Join(const Tween& t) const {
    TweenRecord* s = detail::Resolve(*this);
    return InsertTween(*this, s ? s->lastInsertTime : 0.0f, t, "Join", false);
}

Tween Tween::Insert(float atPosition, const Tween& t) const { return InsertTween(*this, atPosition, t, "Insert", false); }

Tween Tween::AppendInterval(float seconds) const {
    TweenSystem::Impl* sys = nullptr;
    if (TweenRecord* s = Buildable(*this, "AppendInterval", &sys)) {
        // A Join after this starts together with the gap, not after it: with 3 s built and a 1 s
        // interval, it lands at 3 while the duration becomes 4.
        s->lastInsertTime = s->duration;
        s->duration += std::max(0.0f, seconds);
    }
    return *this;
}

Tween Tween::PrependInterval(float seconds) const {
    TweenSystem::Impl* sys = nullptr;
    if (TweenRecord* s = Buildable(*this, "PrependInterval", &sys)) {
        seconds = std::max(0.0f, seconds);
        ShiftAll(s, seconds);
        s->duration += seconds;
        // The gap now counts as the last thing added, so a following Join starts at 0.
        s->lastInsertTime = 0.0f;
    }
    return *this;
}

Tween Tween::AppendCallback(std::function<void()> fn) const {
    TweenRecord* s = detail::Resolve(*this);
    return InsertCallbackAt(*this, s ? s->duration : 0.0f, std::move(fn), "AppendCallback");
}

Tween Tween::PrependCallback(std::function<void()> fn) const {
    // A callback takes no time, so the existing items are not shifted.
    return InsertCallbackAt(*this, 0.0f, std::move(fn), "PrependCallback");
}

Tween Tween::InsertCallback(float atPosition, std::function<void()> fn) const {
    return InsertCallbackAt(*this, atPosition, std::move(fn), "InsertCallback");
}

}  // namespace sw
