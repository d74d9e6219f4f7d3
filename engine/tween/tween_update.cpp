// How one tween moves: startup (reading the start value), evaluation of the
// value at a position, and the goto that applies a new position and fires the
// callbacks. Sequences drive their nested tweens from here too.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween_record.h"

namespace sw::detail {
namespace {

float Round(float v) { return std::nearbyint(v); }  // half to even, like the value rounding the game expects

Vector4 RoundAll(Vector4 v) { return {Round(v.x), Round(v.y), Round(v.z), Round(v.w)}; }

int AxisIndex(AxisConstraint a) {
    switch (a) {
        case AxisConstraint::X: return 0;
        case AxisConstraint::Y: return 1;
        case AxisConstraint::Z: return 2;
        case AxisConstraint::W: return 3;
        case AxisConstraint::None: break;
    }
    return -1;
}

Vector3 Xyz(const Vector4& v) { return {v.x, v.y, v.z}; }
Quaternion Quat(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// Reads the raw property as a Vector4.
Vector4 ReadRaw(TweenRecord* t) {
    return std::visit(
        [](auto& a) -> Vector4 {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, std::monostate>) return Vector4(0.0f);
            else return ToV4(a.get());
        },
        t->access);
}

// Writes a Vector4 to the raw property.
void WriteRaw(TweenRecord* t, const Vector4& v) {
    switch (t->access.index()) {
        case 1: std::get<Accessor<float>>(t->access).set(v.x); break;
        case 2: std::get<Accessor<int>>(t->access).set(static_cast<int>(Round(v.x))); break;
        case 3: std::get<Accessor<Vector2>>(t->access).set(Vector2(v.x, v.y)); break;
        case 4: std::get<Accessor<Vector3>>(t->access).set(Xyz(v)); break;
        case 5: std::get<Accessor<Vector4>>(t->access).set(v); break;
        case 6: std::get<Accessor<Color>>(t->access).set(Color(v.x, v.y, v.z, v.w)); break;
        case 7: std::get<Accessor<Quaternion>>(t->access).set(Quat(v)); break;
        default: break;
    }
}

// Writes a plain (non-rotation) value, honouring alpha-only, axis constraint
// and snapping.
void WritePlain(TweenRecord* t, Vector4 v) {
    if (t->snapping) v = RoundAll(v);
    if (t->alphaOnly) {
        Vector4 cur = ReadRaw(t);
        cur.w = v.w;
        WriteRaw(t, cur);
        return;
    }
    const int ax = AxisIndex(t->axis);
    if (ax >= 0) {
        Vector4 cur = ReadRaw(t);
        cur[ax] = v[ax];
        WriteRaw(t, cur);
        return;
    }
    WriteRaw(t, v);
}

void ComputeChange(TweenRecord* t) {
    switch (t->valueKind) {
        case ValueKind::Euler: {
            Vector3 s = Xyz(t->start), e = Xyz(t->end);
            Vector3 c;
            if (t->rotateMode == RotateMode::Fast && !t->isRelative) {
                // Shortest way round on each axis.
                for (int i = 0; i < 3; ++i) {
                    if (e[i] > 360.0f) e[i] = std::fmod(e[i], 360.0f);
                    float d = e[i] - s[i];
                    float a = std::fabs(d);
                    if (a > 180.0f) d = d > 0.0f ? -(360.0f - a) : 360.0f - a;
                    c[i] = d;
                }
            } else if (t->rotateMode == RotateMode::Fast || t->rotateMode == RotateMode::FastBeyond360 ||
                       t->isRelative) {
                c = e - s;
            } else {
                c = e;  // axis-add modes: the end is the amount to add
            }
            t->change = ToV4(c);
            break;
        }
        case ValueKind::Quaternion:
        case ValueKind::Path:
        case ValueKind::None:
            t->change = Vector4(0.0f);
            break;
        default: {
            Vector4 c = t->end - t->start;
            const int ax = AxisIndex(t->axis);
            if (ax >= 0 && !t->alphaOnly) {
                Vector4 only(0.0f);
                only[ax] = c[ax];
                c = only;
            }
            t->change = c;
            break;
        }
    }
}

void MakeEndRelative(TweenRecord* t) {
    if (t->valueKind == ValueKind::Quaternion) {
        t->end = ToV4(Quat(t->start) * Quat(t->end));
    } else if (t->valueKind != ValueKind::Path) {
        t->end = t->start + t->end;
    }
}

bool AnyCallback(const TweenRecord* t) {
    return t->onStart || t->onUpdate || t->onStepComplete || t->onComplete || t->onKill;
}

// Writes the tween's value at `pos` seconds into the current loop. False when
// the getter or setter threw.
bool Evaluate(TweenRecord* t, float pos) {
    int iterations = 0;
    if (t->loopType == LoopType::Incremental) iterations = t->isComplete ? t->completedLoops - 1 : t->completedLoops;
    if (t->parent && t->parent->loopType == LoopType::Incremental)
        iterations += t->parentIterations * (t->loopType == LoopType::Incremental ? t->loops : 1);
    const float fi = static_cast<float>(iterations);

    try {
        switch (t->valueKind) {
            case ValueKind::Euler: {
                const float e = EaseEvaluate(t->ease, pos, t->duration, t->overshoot, t->period);
                Vector3 s = Xyz(t->start), c = Xyz(t->change);
                if (t->rotateMode == RotateMode::WorldAxisAdd || t->rotateMode == RotateMode::LocalAxisAdd) {
                    Quaternion startRot = Quaternion::Euler(s);
                    Quaternion add = Quaternion::Euler(c * e);
                    WriteRaw(t, ToV4(t->rotateMode == RotateMode::LocalAxisAdd ? startRot * add : add * startRot));
                } else {
                    Vector3 v = s + c * fi;
                    v += c * e;
                    WriteRaw(t, ToV4(Quaternion::Euler(v)));
                }
                break;
            }
            case ValueKind::Quaternion: {
                const float e = EaseEvaluate(t->ease, pos, t->duration, t->overshoot, t->period);
                WriteRaw(t, ToV4(Quaternion::SlerpUnclamped(Quat(t->start), Quat(t->end), e)));
                break;
            }
            case ValueKind::Path: {
                const size_t n = t->pathEnds.size();
                if (n == 0) break;
                Vector3 increment(0.0f);
                if (iterations > 0) increment = (t->pathEnds[n - 1] - Xyz(t->start)) * fi;
                // Find the segment `pos` falls in; past the last boundary (rounding)
                // stays at the last segment's end.
                size_t index = n - 1;
                float segStart = 0.0f, segDur = t->pathDurations[n - 1], acc = 0.0f;
                bool found = false;
                for (size_t i = 0; i < n; ++i) {
                    const float d = t->pathDurations[i];
                    if (pos > acc + d) {
                        acc += d;
                        continue;
                    }
                    index = i;
                    segStart = acc;
                    segDur = d;
                    found = true;
                    break;
                }
                // At the tween's end the last segment is complete, whatever the rounding of the sums.
                const bool atEnd = !found || (index == n - 1 && pos >= t->duration);
                const float segElapsed = atEnd ? segDur : std::max(0.0f, pos - segStart);
                const float e = EaseEvaluate(t->ease, segElapsed, segDur, t->overshoot, t->period);
                const Vector3 from = index == 0 ? Xyz(t->start) : t->pathEnds[index - 1];
                // The last segment lands exactly on its target (punches and shakes end where they began).
                Vector3 v = e == 1.0f ? t->pathEnds[index] + increment
                                      : from + increment + (t->pathEnds[index] - from) * e;
                if (t->snapping) v = Vector3(Round(v.x), Round(v.y), Round(v.z));
                std::get<Accessor<Vector3>>(t->access).set(v);
                break;
            }
            case ValueKind::None:
                break;
            default: {
                const float e = EaseEvaluate(t->ease, pos, t->duration, t->overshoot, t->period);
                Vector4 s = t->start + t->change * fi;
                Vector4 v = s + t->change * e;
                if (t->valueKind == ValueKind::Int) v = RoundAll(v);
                WritePlain(t, v);
                break;
            }
        }
    } catch (const std::exception& ex) {
        Log::Warning(std::string("A tween's getter or setter failed; the tween was killed: ") + ex.what());
        return false;
    } catch (...) {
        Log::Warning("A tween's getter or setter failed; the tween was killed");
        return false;
    }
    return true;
}

bool ApplySequence(TweenRecord* s, UpdateMode mode);

// Applies the current position. True when the tween failed (target gone,
// setter threw) or, for a sequence, died while its children ran.
bool ApplyTween(TweenRecord* t, bool useInverse, UpdateMode mode) {
    if (t->TargetGone()) {
        t->silentKill = true;
        return true;
    }
    if (t->kind == TweenKind::Sequence) return ApplySequence(t, mode);
    const float pos = useInverse ? t->duration - t->position : t->position;
    if (!Evaluate(t, pos)) {
        t->silentKill = true;
        return true;
    }
    return false;
}

// Brings a nested tween to the parent's timeline position `to`.
void GotoChild(TweenRecord* s, const SeqItem& item, float to, UpdateMode mode) {
    TweenRecord* c = item.tween;
    if (!c->active) return;
    if (c->TargetGone()) {  // dropped silently; the sequence plays on without it
        c->active = false;
        c->silentKill = true;
        return;
    }
    c->parentIterations = s->seqIterations;
    const float full = c->duration * static_cast<float>(c->loops);
    float local;
    if (full <= 0.0f) local = to >= item.start ? 0.0f : -1.0f;
    else local = std::clamp(to - item.start, 0.0f, full);
    if (local == c->lastLocal) return;
    c->lastLocal = local;

    int cl;
    float pos;
    if (full <= 0.0f) {
        cl = local >= 0.0f ? c->loops : 0;
        pos = 0.0f;
    } else if (local >= full) {
        cl = c->loops;
        pos = c->duration;
    } else {
        cl = static_cast<int>(local / c->duration);
        pos = local - static_cast<float>(cl) * c->duration;
        if (cl >= c->loops) {
            cl = c->loops;
            pos = c->duration;
        }
    }
    if (DoGoto(c, pos, cl, mode) && c->silentKill) c->active = false;
}

// Moves the children from timeline position `from` to `to`, firing the
// callbacks passed on the way (Update mode). `includeStart`: a callback exactly
// at `from` fires too (the first pass of a fresh cycle). True when the sequence
// died meanwhile; a callback that moved the sequence itself (a nested goto)
// ends the pass early.
bool SeqPass(TweenRecord* s, float from, float to, UpdateMode mode, bool includeStart) {
    const bool forward = to >= from;
    const uint32_t serial = s->gotoSerial;
    const size_t n = s->items.size();
    for (size_t k = 0; k < n; ++k) {
        if (!s->active) return true;
        if (s->gotoSerial != serial) return false;
        SeqItem& item = s->items[forward ? k : n - 1 - k];
        if (!item.tween) {
            if (mode != UpdateMode::Update || !item.callback) continue;
            const bool fire = forward ? item.start <= to && (item.start > from || (includeStart && item.start == from))
                                      : item.start >= to && item.start < from;
            if (fire) Call(item.callback);
            continue;
        }
        if (item.start > (forward ? to : from)) continue;  // not reached
        if (item.end < (forward ? from : to)) continue;    // stays at its end
        GotoChild(s, item, to, mode);
    }
    return !s->active;
}

bool ApplySequence(TweenRecord* s, UpdateMode mode) {
    const uint32_t serial = s->gotoSerial;
    auto moved = [s, serial] { return s->gotoSerial != serial; };
    const bool yoyo = s->loopType == LoopType::Yoyo;
    auto iterationsOf = [s](int cycle) { return s->loopType == LoopType::Incremental ? cycle : 0; };
    auto inverted = [yoyo](int cycle) { return yoyo && cycle % 2 != 0; };

    // The cycle this goto lands in: a position at the very end of a finished
    // loop belongs to that loop.
    const bool atLoopEnd = s->position >= s->duration && s->completedLoops > 0;
    const int targetCycle = atLoopEnd ? s->completedLoops - 1 : s->completedLoops;
    float target = s->position;
    if (s->ease != Ease::Linear) target = s->duration * EaseEvaluate(s->ease, target, s->duration, s->overshoot, s->period);
    if (inverted(targetCycle)) target = s->duration - target;

    if (mode == UpdateMode::Update) {
        // Play out every cycle passed since the last update: to the cycle's end,
        // then (Restart, Incremental) quietly back to the start, or (Yoyo) turn.
        while (s->seqCycle < targetCycle) {
            s->seqIterations = iterationsOf(s->seqCycle);
            const float cycleEnd = inverted(s->seqCycle) ? 0.0f : s->duration;
            if (SeqPass(s, s->seqTime, cycleEnd, mode, s->seqFresh)) return true;
            if (moved()) return false;
            s->seqFresh = false;
            s->seqTime = cycleEnd;
            ++s->seqCycle;
            if (!yoyo) {
                s->seqIterations = iterationsOf(s->seqCycle);
                if (SeqPass(s, s->seqTime, 0.0f, UpdateMode::Goto, false)) return true;
                if (moved()) return false;
                s->seqTime = 0.0f;
                s->seqFresh = true;
            }
        }
    } else {
        s->seqCycle = targetCycle;  // a jump goes straight there
    }
    s->seqIterations = iterationsOf(s->seqCycle);
    if (SeqPass(s, s->seqTime, target, mode, mode == UpdateMode::Update && s->seqFresh)) return true;
    if (moved()) return false;
    if (mode == UpdateMode::Update) s->seqFresh = false;
    s->seqTime = target;
    return false;
}

}  // namespace

void Call(std::function<void()>& slot) {
    // Moved out while it runs, so the callback may replace its own slot.
    std::function<void()> fn = std::move(slot);
    slot = nullptr;
    try {
        fn();
    } catch (const std::exception& ex) {
        Log::Error(std::string("A tween callback threw: ") + ex.what());
    } catch (...) {
        Log::Error("A tween callback threw");
    }
    if (!slot) slot = std::move(fn);
}

// From(): the current value becomes the end; the old end (or current + old end)
// the start, applied at once.
void SetFromNow(TweenRecord* t, bool relative) {
    Vector4 prevEnd = t->end;
    t->end = ReadValue(t);
    if (relative) {
        t->start = t->valueKind == ValueKind::Quaternion ? ToV4(Quat(t->end) * Quat(prevEnd)) : t->end + prevEnd;
    } else {
        t->start = prevEnd;
    }
    WriteValue(t, t->start);
    t->hasManualStart = true;
}

Vector4 ReadValue(TweenRecord* t) {
    if (t->valueKind == ValueKind::Euler) {
        return ToV4(std::get<Accessor<Quaternion>>(t->access).get().eulerAngles());
    }
    return ReadRaw(t);
}

void WriteValue(TweenRecord* t, const Vector4& v) {
    if (t->valueKind == ValueKind::Euler) {
        WriteRaw(t, ToV4(Quaternion::Euler(Xyz(v))));
    } else if (t->valueKind == ValueKind::Quaternion) {
        WriteRaw(t, v);
    } else {
        WritePlain(t, v);
    }
}

bool Startup(TweenRecord* t) {
    t->startupDone = true;
    if (t->kind == TweenKind::Sequence) {
        if (t->items.empty() && !AnyCallback(t)) return false;  // nothing to play
        if (t->isRelative) {
            for (SeqItem& item : t->items)
                if (item.tween && !item.tween->isFrom) item.tween->isRelative = true;
        }
        return true;
    }
    if (t->TargetGone()) {
        t->silentKill = true;
        return false;
    }
    try {
        switch (t->special) {
            case Special::Punch:
                t->ease = Ease::OutQuad;
                t->isRelative = false;
                break;
            case Special::Shake:
                t->ease = Ease::Linear;
                t->isRelative = false;
                break;
            case Special::LookAt: {
                Transform* tr = t->frame.Get();
                if (!tr) {
                    t->silentKill = true;
                    return false;
                }
                Vector3 towards = Xyz(t->end) - tr->position();
                switch (t->axis) {
                    case AxisConstraint::X: towards.x = 0.0f; break;
                    case AxisConstraint::Y: towards.y = 0.0f; break;
                    case AxisConstraint::Z: towards.z = 0.0f; break;
                    default: break;
                }
                t->end = ToV4(Quaternion::LookRotation(towards, t->up).eulerAngles());
                break;
            }
            case Special::None:
                break;
        }
        if (!t->hasManualStart) {
            if (t->isFrom) {
                SetFromNow(t, t->isRelative);
                t->isRelative = false;
            } else {
                t->start = ReadValue(t);
            }
        }
        if (t->isRelative) MakeEndRelative(t);
        ComputeChange(t);
        if (t->special == Special::Punch || t->special == Special::Shake) {
            // Offsets become targets around the start (a camera shakes in its own frame).
            Quaternion frame = Quaternion::identity();
            if (t->shakeInFrame)
                if (Transform* tr = t->frame.Get()) frame = tr->localRotation();
            const Vector3 s = Xyz(t->start);
            for (Vector3& p : t->pathEnds) p = frame * p + s;
        }
    } catch (const std::exception& ex) {
        Log::Warning(std::string("A tween could not read its start value and was killed: ") + ex.what());
        t->silentKill = true;
        return false;
    } catch (...) {
        Log::Warning("A tween could not read its start value and was killed");
        t->silentKill = true;
        return false;
    }
    if (t->duration <= 0.0f) t->ease = Ease::InternalZero;
    return true;
}

bool DoGoto(TweenRecord* t, float toPosition, int toCompletedLoops, UpdateMode mode) {
    if (!t->startupDone && !Startup(t)) return true;
    const uint32_t serial = ++t->gotoSerial;
    // A callback that killed this tween or moved it itself ends this goto.
    auto interrupted = [t, serial] { return !t->active || t->gotoSerial != serial; };

    if (!t->playedOnce && mode == UpdateMode::Update) {
        t->playedOnce = true;
        if (t->onStart) {
            Call(t->onStart);
            if (interrupted()) return false;
        }
    }

    const int prevCompleted = t->completedLoops;
    t->completedLoops = toCompletedLoops;
    const bool wasComplete = t->isComplete;
    if (t->loops >= 0) t->isComplete = t->completedLoops >= t->loops;
    int newSteps = 0;
    if (mode == UpdateMode::Update) newSteps = std::max(0, t->completedLoops - prevCompleted);

    t->position = toPosition;
    if (t->position > t->duration) {
        t->position = t->duration;
    } else if (t->position <= 0.0f) {
        // Position 0 after a finished loop shows that loop's end.
        t->position = (t->completedLoops > 0 || t->isComplete) ? t->duration : 0.0f;
    }
    if (t->isPlaying) t->isPlaying = !t->isComplete;

    const bool hasLoops = t->loops < 0 || t->loops > 1;
    const bool useInverse = hasLoops && t->loopType == LoopType::Yoyo &&
                            (t->position < t->duration ? t->completedLoops % 2 != 0 : t->completedLoops % 2 == 0);
    if (ApplyTween(t, useInverse, mode)) return true;
    if (interrupted()) return false;

    if (t->onUpdate) {
        Call(t->onUpdate);
        if (interrupted()) return false;
    }
    if (newSteps > 0 && mode == UpdateMode::Update && t->onStepComplete) {
        for (int i = 0; i < newSteps; ++i) {
            Call(t->onStepComplete);
            if (interrupted()) return false;
        }
    }
    if (t->isComplete && !wasComplete && t->onComplete) Call(t->onComplete);
    return t->autoKill && t->isComplete;
}

}  // namespace sw::detail
