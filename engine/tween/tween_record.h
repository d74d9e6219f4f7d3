// Private to engine/tween: the pooled tween record and the system's state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/tween/tween.h"

namespace sw::detail {

struct HandleAccess {
    static Tween Make(uint32_t system, uint32_t slot, uint32_t generation) { return Tween(system, slot, generation); }
    static uint32_t System(const Tween& t) { return t.system_; }
    static uint32_t Slot(const Tween& t) { return t.slot_; }
    static uint32_t Generation(const Tween& t) { return t.generation_; }
};

enum class TweenKind : uint8_t { Tweener, Sequence };
// Startup work some tweens need beyond reading their start value.
enum class Special : uint8_t { None, Punch, Shake, LookAt };
// Update: a normal step (every callback). Goto: a jump (no OnStart, no OnStepComplete).
enum class UpdateMode : uint8_t { Update, Goto };

template <class T>
struct Accessor {
    std::function<T()> get;
    std::function<void(T)> set;
};
using AnyAccessor = std::variant<std::monostate, Accessor<float>, Accessor<int>, Accessor<Vector2>, Accessor<Vector3>,
                                 Accessor<Vector4>, Accessor<Color>, Accessor<Quaternion>>;

struct SeqItem {
    float start = 0.0f;
    float end = 0.0f;
    TweenRecord* tween = nullptr;  // null for a callback
    std::function<void()> callback;
};

struct TweenRecord {
    // ---- pool ----
    uint32_t slot = 0;
    uint32_t generation = 1;
    bool inUse = false;
    bool queued = false;     // in the kill queue
    bool silentKill = false;  // despawn without OnKill

    // ---- life and time ----
    TweenKind kind = TweenKind::Tweener;
    bool active = false;
    bool isPlaying = true;
    bool startupDone = false;
    bool playedOnce = false;
    bool creationLocked = false;
    bool delayComplete = true;
    bool isComplete = false;
    bool autoKill = true;
    bool independent = false;
    bool isRelative = false;
    bool isFrom = false;
    bool hasManualStart = false;
    bool snapping = false;
    bool alphaOnly = false;
    float duration = 0.0f;
    float position = 0.0f;
    float delay = 0.0f;
    float elapsedDelay = 0.0f;
    int loops = 1;
    int completedLoops = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    float period = 0.0f;
    uint32_t gotoSerial = 0;  // bumped by every goto, so a callback's nested goto is noticed

    Ref<Object> target;
    bool hasTarget = false;
    std::string id;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // ---- value ----
    ValueKind valueKind = ValueKind::None;
    Special special = Special::None;
    AnyAccessor access;
    Vector4 start{0.0f}, end{0.0f}, change{0.0f};
    AxisConstraint axis = AxisConstraint::None;
    RotateMode rotateMode = RotateMode::Fast;
    std::vector<Vector3> pathEnds;      // punch and shake targets, offsets until startup
    std::vector<float> pathDurations;   // seconds per segment
    Ref<Transform> frame;               // look-at: the turning transform; camera shake: its frame
    Vector3 up{0.0f, 1.0f, 0.0f};       // look-at
    bool shakeInFrame = false;          // rotate shake offsets by frame's localRotation

    // ---- sequences ----
    TweenRecord* parent = nullptr;      // set while nested in a sequence
    int parentIterations = 0;           // the parent's incremental loop count
    float lastLocal = -1.0f;            // the nested position last applied (-1: none)
    std::vector<SeqItem> items;         // sorted by start (stable)
    float lastInsertTime = 0.0f;
    float seqTime = 0.0f;               // the timeline position children were left at
    bool seqFresh = true;               // no pass has run since the sequence (re)started
    int seqCycle = 0;                   // the loop the children's timeline is in
    int seqIterations = 0;

    bool IsSequenced() const { return parent != nullptr; }
    bool TargetGone() const { return hasTarget && !target.IsAlive(); }
    bool HasInfiniteLoops() const { return loops < 0; }
    void ResetForReuse();
};

}  // namespace sw::detail

namespace sw {

struct TweenSystem::Impl {
    uint32_t id = 0;
    std::vector<std::unique_ptr<detail::TweenRecord>> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<detail::TweenRecord*> active;  // top-level tweens in creation order
    std::vector<detail::TweenRecord*> killQueue;
    int depth = 0;        // > 0 while tweens update or an operation runs callbacks
    bool dirty = false;   // `active` holds dead or nested entries

    detail::TweenRecord* Create(detail::TweenKind kind, float duration);
    Tween HandleOf(const detail::TweenRecord* r) const;
    detail::TweenRecord* Resolve(uint32_t slot, uint32_t generation) const;

    // Marks a tween dead; it is despawned (OnKill unless silent) when the
    // outermost operation ends.
    void MarkKill(detail::TweenRecord* r, bool silent = false);
    // Despawns queued tweens and compacts the active list; only at depth 0.
    void Flush();
    void Release(detail::TweenRecord* r);

    void Update(float dt, float unscaledDt);
    // Jumps to the end; false for infinite loops or a finished tween.
    bool Complete(detail::TweenRecord* r, detail::UpdateMode mode);
    void Kill(detail::TweenRecord* r, bool complete);

    // Runs `op` for every live top-level tween matched by `match`.
    template <class Match, class Op>
    int ForEach(Match match, Op op) {
        int n = 0;
        const size_t len = active.size();
        for (size_t i = 0; i < len; ++i) {
            detail::TweenRecord* r = active[i];
            if (!r->active || r->IsSequenced() || !match(*r)) continue;
            if (op(r)) ++n;
        }
        return n;
    }
};

// Holds an operation open: callbacks run inside it, and kills they request are
// despawned when the outermost scope closes.
struct TweenOpScope {
    TweenSystem::Impl& sys;
    explicit TweenOpScope(TweenSystem::Impl& s) : sys(s) { ++sys.depth; }
    ~TweenOpScope() {
        if (--sys.depth == 0) sys.Flush();
    }
    TweenOpScope(const TweenOpScope&) = delete;
    TweenOpScope& operator=(const TweenOpScope&) = delete;
};

namespace detail {
// The system a handle belongs to, if it still exists.
TweenSystem::Impl* SystemById(uint32_t id);
// tween_update.cpp
bool Startup(TweenRecord* t);
bool DoGoto(TweenRecord* t, float toPosition, int toCompletedLoops, UpdateMode mode);
// Reads the property now (Euler tweens: as angles).
Vector4 ReadValue(TweenRecord* t);
// Writes a start-like value (respects axis constraint and snapping).
void WriteValue(TweenRecord* t, const Vector4& v);
// From(): the current value becomes the end; the old end (or current + old
// end) the start, written at once.
void SetFromNow(TweenRecord* t, bool relative);
// Runs a callback slot; see tween_update.cpp.
void Call(std::function<void()>& slot);

// tweens.cpp: shared by the creation functions and the shortcuts.
TweenSystem::Impl* CurrentSystem();
Tween MakeShake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                Vector3 strength, int vibrato, float randomness, bool ignoreZAxis, bool vectorBased, bool fadeOut,
                ShakeRandomnessMode mode, Transform* frame);
Tween MakeLookAt(Transform* t, const Vector3& towards, float duration, AxisConstraint axis, const Vector3& up);
// Resolves a handle; null when stale.
TweenRecord* Resolve(const Tween& h, TweenSystem::Impl** system = nullptr);
}  // namespace detail

}  // namespace sw
