// The tween pool and the per-frame update. Records are pooled and reused; a
// frame's update walks the active list by index and allocates nothing.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_record.h"

namespace sw {
namespace {
// Systems by id (index + 1), so a handle can outlive its world safely.
std::vector<TweenSystem::Impl*>& Registry() {
    // Built on first call, so a system constructed during static initialisation still finds a
    // ready list.
    static std::vector<TweenSystem::Impl*> registry;
    return registry;
}
}  // namespace

namespace detail {

// Null for id 0, for ids not yet given out, and for a destroyed system, whose entry stays in the
// list as null.
TweenSystem::Impl* SystemById(uint32_t id) {
    auto& reg = Registry();
    if (id == 0 || id > reg.size()) return nullptr;
    return reg[id - 1];
}

// Writes *system only on success, so a caller must test the result before using it.
TweenRecord* Resolve(const Tween& h, TweenSystem::Impl** system) {
    TweenSystem::Impl* sys = SystemById(HandleAccess::System(h));
    if (!sys) return nullptr;
    TweenRecord* r = sys->Resolve(HandleAccess::Slot(h), HandleAccess::Generation(h));
    if (r && system) *system = sys;
    return r;
}

void TweenRecord::ResetForReuse() {
    // The new generation makes every older handle to this slot stale. The counter skips 0 when it
    // wraps: 4294967295 goes to 1. The slot number is left alone, because it is the record's fixed
    // index in the pool.
    if (++generation == 0) generation = 1;
    inUse = queued = silentKill = false;
    kind = TweenKind::Tweener;
    active = false;
    isPlaying = true;
    startupDone = playedOnce = creationLocked = false;
    delayComplete = true;
    isComplete = false;
    autoKill = true;
    independent = isRelative = isFrom = hasManualStart = snapping = alphaOnly = false;
    duration = position = delay = elapsedDelay = 0.0f;
    loops = 1;
    completedLoops = 0;
    loopType = LoopType::Restart;
    ease = kDefaultEase;
    overshoot = kDefaultOvershoot;
    period = 0.0f;
    target.Reset();
    hasTarget = false;
    id.clear();
    onStart = nullptr;
    onUpdate = nullptr;
    onStepComplete = nullptr;
    onComplete = nullptr;
    onKill = nullptr;
    valueKind = ValueKind::None;
    special = Special::None;
    access = std::monostate{};
    start = end = change = Vector4(0.0f);
    axis = AxisConstraint::None;
    rotateMode = RotateMode::Fast;
    pathEnds.clear();
    pathDurations.clear();
    frame.Reset();
    up = Vector3(0.0f, 1.0f, 0.0f);
    shakeInFrame = false;
    parent = nullptr;
    parentIterations = 0;
    lastLocal = -1.0f;
    items.clear();
    lastInsertTime = 0.0f;
    seqTime = 0.0f;
    seqFresh = true;
    seqCycle = 0;
    seqIterations = 0;
}

}  // namespace detail

using detail::TweenRecord;
using detail::UpdateMode;

TweenRecord* TweenSystem::Impl::Create(detail::TweenKind kind, float duration) {
    TweenRecord* r;
    if (!freeSlots.empty()) {
        r = slots[freeSlots.back()].get();
        freeSlots.pop_back();
    } else {
        slots.push_back(std::make_unique<TweenRecord>());
        r = slots.back().get();
        r->slot = static_cast<uint32_t>(slots.size() - 1);
        // Room for every record, so releasing and killing never allocate in the update.
        if (freeSlots.capacity() < slots.size()) {
            // Grows by at least doubling: with capacity 4, the fifth record reserves 8. One place
            // per record is enough for the kill queue, since the queued flag keeps a record from
            // entering twice.
            const size_t room = std::max<size_t>(slots.size(), freeSlots.capacity() * 2);
            freeSlots.reserve(room);
            killQueue.reserve(room);
        }
    }
    r->inUse = true;
    r->active = true;
    r->kind = kind;
    r->duration = duration > 0.0f ? duration : 0.0f;  // negative and NaN read as 0
    if (kind == detail::TweenKind::Sequence) r->ease = Ease::Linear;
    active.push_back(r);
    return r;
}

Tween TweenSystem::Impl::HandleOf(const TweenRecord* r) const {
    return detail::HandleAccess::Make(id, r->slot, r->generation);
}

TweenRecord* TweenSystem::Impl::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= slots.size()) return nullptr;
    TweenRecord* r = slots[slot].get();
    // A killed record still resolves until Flush releases it, because only the reset clears inUse
    // and changes the generation.
    return r->inUse && r->generation == generation ? r : nullptr;
}

// A second kill of the same record is ignored, its silent flag included. At depth 0 the record is
// already reset and back in the pool when this returns, so callers that still need it must hold a
// TweenOpScope.
void TweenSystem::Impl::MarkKill(TweenRecord* r, bool silent) {
    if (r->queued) return;
    r->active = false;
    r->queued = true;
    r->silentKill = r->silentKill || silent;
    killQueue.push_back(r);
    dirty = true;
    if (depth == 0) Flush();
}

namespace {
// Silence passes down: a silent sequence also silences its nested tweens, while a silent child
// leaves its parent's OnKill alone. The parent's callback runs before its children's.
void FireKill(TweenRecord* r, bool silent) {
    silent = silent || r->silentKill;
    if (!silent && r->onKill) detail::Call(r->onKill);
    for (detail::SeqItem& item : r->items)
        if (item.tween) FireKill(item.tween, silent);
}
}  // namespace

void TweenSystem::Impl::Flush() {
    if (depth != 0 || !dirty) return;
    ++depth;  // kills requested by OnKill callbacks join this flush
    // Walked by index because an OnKill callback may append to the queue.
    for (size_t i = 0; i < killQueue.size(); ++i) FireKill(killQueue[i], false);
    --depth;
    // Dead entries must be gone before their slots are reused, or Create would list the same
    // record twice and it would advance twice per frame.
    std::erase_if(active, [](const TweenRecord* r) { return !r->active || r->IsSequenced(); });
    // Releasing waits until all OnKill callbacks are done, so a tween created in one cannot take
    // the slot of a record still in the queue.
    for (TweenRecord* r : killQueue) Release(r);
    killQueue.clear();
    dirty = false;
}

// Children go first, because the reset clears items and their slots could no longer be reached.
void TweenSystem::Impl::Release(TweenRecord* r) {
    for (detail::SeqItem& item : r->items)
        if (item.tween) Release(item.tween);
    r->ResetForReuse();
    freeSlots.push_back(r->slot);
}

void TweenSystem::Impl::Update(float dt, float unscaledDt) {
    TweenOpScope scope(*this);
    // Tweens created by callbacks below start on the next update.
    const size_t len = active.size();
    // Callbacks may append and reallocate the list, so it is indexed. Nothing is erased meanwhile,
    // as the open scope holds Flush back.
    for (size_t i = 0; i < len; ++i) {
        TweenRecord* t = active[i];
        if (!t->active || t->IsSequenced()) continue;
        if (t->TargetGone()) {
            MarkKill(t, true);
            continue;
        }
        if (!t->isPlaying) continue;
        t->creationLocked = true;
        float td = t->independent ? unscaledDt : dt;
        // A step of practically zero runs no callbacks. Independent tweens go on while scaled time
        // stands still.
        if (td < 1e-6f && td > -1e-6f) continue;
        if (!t->delayComplete) {
            const float elapsed = t->elapsedDelay + td;
            if (elapsed <= t->delay) {
                t->elapsedDelay = elapsed;
                continue;
            }
            t->elapsedDelay = t->delay;
            t->delayComplete = true;
            // With a delay of 0.5, 0.45 elapsed and a step of 0.1, the tween starts with 0.05.
            // Landing exactly on the delay still waits for the next update.
            td = elapsed - t->delay;  // the leftover plays this frame
        }
        if (!t->startupDone && !detail::Startup(t)) {
            MarkKill(t, t->silentKill);
            continue;
        }
        float toPosition = t->position;
        int toLoops = t->completedLoops;
        if (t->duration <= 0.0f) {
            toPosition = 0.0f;
            // With no duration, a finite tween finishes all its loops at once and an infinite one
            // counts one loop per update.
            toLoops = t->loops < 0 ? t->completedLoops + 1 : t->loops;
        } else {
            // A finished loop can rest at position == duration with that loop already counted.
            // With duration 1, position 1, one loop done and a step of 0.25, the wrap gives 0.25
            // and two loops, and the decrement below restores one.
            const bool wasEnd = toPosition >= t->duration;
            toPosition += td;
            if (toPosition >= t->duration) {
                // For an infinite tween of duration 1 at 0.75, a step of 2.5 gives 3.25: three
                // wraps, leaving 0.25. The cap keeps the cast within int range.
                int wraps = static_cast<int>(std::min(std::floor(toPosition / t->duration), 1.0e6f));
                if (t->loops >= 0) wraps = std::min(wraps, std::max(0, t->loops - toLoops));
                toPosition -= static_cast<float>(wraps) * t->duration;
                toLoops += wraps;
                while (toPosition >= t->duration && (t->loops < 0 || toLoops < t->loops)) {
                    toPosition -= t->duration;
                    ++toLoops;
                }
                if (toPosition < 0.0f) toPosition = 0.0f;
            }
            if (wasEnd) --toLoops;
            if (t->loops >= 0 && toLoops >= t->loops) toPosition = t->duration;
        }
        // True means either finished with autoKill or failed. Failures have set silentKill, so
        // passing it on lets only the former fire OnKill.
        if (detail::DoGoto(t, toPosition, toLoops, UpdateMode::Update)) MarkKill(t, t->silentKill);
    }
}

bool TweenSystem::Impl::Complete(TweenRecord* r, UpdateMode mode) {
    if (!r->active || r->IsSequenced() || r->loops < 0 || r->isComplete) return false;
    TweenOpScope scope(*this);
    if (r->TargetGone()) {
        MarkKill(r, true);
        return false;
    }
    // DoGoto also returns true for an ordinary autoKill finish, so silentKill is what marks a
    // failure here.
    const bool failed = detail::DoGoto(r, r->duration, r->loops, mode) && r->silentKill;
    r->isPlaying = false;
    if (failed || r->autoKill) MarkKill(r, r->silentKill);
    return true;
}

void TweenSystem::Impl::Kill(TweenRecord* r, bool complete) {
    if (!r->active) return;
    if (r->IsSequenced()) {
        Log::Warning("A tween inside a sequence cannot be killed on its own; kill the sequence");
        return;
    }
    TweenOpScope scope(*this);
    if (complete) {
        // The scope above keeps the record from being reset inside Complete, so its autoKill and
        // loops can still be read. Infinite loops are refused there and fall through to MarkKill.
        Complete(r, UpdateMode::Goto);
        if (r->autoKill && r->loops >= 0) return;  // completing killed it
    }
    MarkKill(r);
}

// ---------------------------------------------------------------- system

TweenSystem::TweenSystem() : impl_(std::make_unique<Impl>()) {
    auto& reg = Registry();
    reg.push_back(impl_.get());
    impl_->id = static_cast<uint32_t>(reg.size());
}

TweenSystem::~TweenSystem() {
    // Nulled rather than erased, since erasing would shift the ids of later systems.
    Registry()[impl_->id - 1] = nullptr;
    // The world is going away: release everything without callbacks.
    impl_->active.clear();
    impl_->killQueue.clear();
    impl_->slots.clear();
}

void TweenSystem::AfterUpdate(float dt, float unscaledDt) { impl_->Update(dt, unscaledDt); }

TweenSystem* TweenSystem::Current() {
    World* w = World::Current();
    return w ? w->GetSystem<TweenSystem>() : nullptr;
}

// Counts free records too; the pool keeps its peak size until the system is destroyed.
size_t TweenSystem::PoolSize() const { return impl_->slots.size(); }

}  // namespace sw
