/*
 * Shows the player's place in the current arena and animates the step to the next level. OnEnable
 * sets the strip up from the level manager; NextPosition then moves `_currentPositionIndex` on and
 * starts the slide. Past the last segment the work runs on through tween callbacks: slide, punch
 * of the next arena's picture, NewArena, AnimateIn. This relies on the level manager still
 * reporting the finished arena as current, so the new one is looked up as the arena after it.
 */
#include "game/progress/level_progression.h"

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_manager.h"

namespace game {
namespace {
const sw::Vector3 kMarkerScale{0.35f, 0.5f, 0.5f};
// An unstamped mark waits at the larger scale, so the stamp shows it shrinking from 3 to 1.5.
constexpr float kCheckScaleOn = 1.5f;
constexpr float kCheckScaleOff = 3.0f;

sw::Transform* TransformOf(const sw::Component* c) { return c ? c->transform() : nullptr; }

void SetScale(const sw::Component* c, const sw::Vector3& s) {
    if (sw::Transform* t = TransformOf(c)) t->set_localScale(s);
}

// UI layout reads the anchored position, not the transform's: the stamp
// shakes that.
sw::Tween ShakeAnchoredPosition(sw::RectTransform* rt, float duration, float strength, int vibrato) {
    if (!rt) return {};
    sw::Ref<sw::RectTransform> alive(rt);
    // The Ref is checked on each read and write because the tween can outlive the rect. The rect
    // is set as target so that CompleteAndKillTweens can find the shake.
    return sw::Tweens::Shake(
               [rt, alive] { return alive ? sw::Vector3(rt->anchoredPosition, 0.0f) : sw::Vector3(0.0f); },
               [rt, alive](sw::Vector3 v) {
                   if (alive) rt->anchoredPosition = {v.x, v.y};
               },
               duration, strength, vibrato, 90.0f, true, true)
        .SetTarget(rt);
}
}  // namespace

void LevelProgression::Reflect(sw::Reflector& r) {
    r("_currentArenaImage", _currentArenaImage);
    r("_nextArenaImage", _nextArenaImage);
    r("_segmentTransforms", _segmentTransforms);
    r("_backgroundLine", _backgroundLine);
    r("_currentPosition", _currentPosition);
    r("_currentArenaTransform", _currentArenaTransform);
    r("_nextArenaTransform", _nextArenaTransform);
    r("_checkMarkColor", _checkMarkColor);
    r("_checkMarkColorOff", _checkMarkColorOff);
    r("_enterTime", _enterTime);
    r("_strength", _strength);
    r("_vibrato", _vibrato);
    r("_shakeDuration", _shakeDuration);
}

sw::Image* LevelProgression::CheckMark(int segment) const {
    if (segment < 0 || segment >= SegmentCount()) return nullptr;
    const sw::RectTransform* seg = _segmentTransforms[static_cast<size_t>(segment)].Get();
    if (!seg || seg->transform()->childCount() == 0) return nullptr;
    return seg->transform()->GetChild(0)->gameObject()->GetComponent<sw::Image>();
}

float LevelProgression::SegmentX(int segment) const {
    if (segment < 0 || segment >= SegmentCount()) return 0.0f;
    const sw::RectTransform* seg = _segmentTransforms[static_cast<size_t>(segment)].Get();
    return seg ? seg->anchoredPosition.x : 0.0f;
}

// ---------------------------------------------------------------- opening

void LevelProgression::OnEnable() {
    const LevelManager* lm = LevelManager::Instance();
    const LevelAsset* level = lm ? lm->GetCurrentLevelAsset() : nullptr;
    if (!lm || !level || level->IsSpecialLevel()) return;

    if (const ArenaAsset* arena = lm->CurrentArena())
        if (sw::Image* img = _currentArenaImage.Get()) img->spriteName = arena->ArenaBackground();
    if (const ArenaAsset* next = NextOrFirstArena(false))
        if (sw::Image* img = _nextArenaImage.Get()) img->spriteName = next->ArenaBackground();
    SetScale(_nextArenaTransform.Get(), sw::Vector3(1.0f));

    // Index 6, the seventh level of the campaign, gives 6 % 5 = 1, the second segment. This holds
    // only while each arena lists exactly kLevelsPerArena levels: after a first arena of four, the
    // next arena's first level would have index 4 and land on the fifth segment.
    _currentPositionIndex = lm->GetArtificialIndexForCurrentLevel() % kLevelsPerArena;
    MoveCurrentPositionArrow(_currentPositionIndex, true, false);
    SetScale(_currentPosition.Get(), kMarkerScale);
    LoadChecks(false);
}

void LevelProgression::OnDisable() { CompleteAndKillTweens(); }

void LevelProgression::OnDestroy() { CompleteAndKillTweens(); }

// Completing before killing leaves each object at its end value instead of halfway. The tweens are
// started on different targets (the rect, its transform, the mark image), so each of these is
// stopped.
void LevelProgression::CompleteAndKillTweens() {
    auto stop = [](const sw::Object* target) {
        if (!target) return;
        sw::Tweens::Complete(target);
        sw::Tweens::Kill(target);
    };
    for (const sw::RectTransform* rt : {_backgroundLine.Get(), _currentPosition.Get(), _currentArenaTransform.Get(),
                                        _nextArenaTransform.Get()}) {
        stop(rt);
        stop(TransformOf(rt));
    }
    for (int s = 0; s < SegmentCount(); ++s) {
        const sw::RectTransform* seg = _segmentTransforms[static_cast<size_t>(s)].Get();
        stop(seg);
        stop(TransformOf(seg));
        if (sw::Image* mark = CheckMark(s)) {
            stop(mark);
            stop(mark->transform());
            stop(mark->rectTransform());
        }
    }
}

// ---------------------------------------------------------------- arenas and checks

const ArenaAsset* LevelProgression::NextOrFirstArena(bool nextNext) const {
    const LevelManager* lm = LevelManager::Instance();
    if (!lm) return nullptr;
    const ArenaAsset* arena = lm->GetNextArena(lm->CurrentArena());
    if (nextNext && arena) arena = lm->GetNextArena(arena);
    if (!arena && !lm->Arenas().empty()) arena = lm->Arenas().front();
    return arena;
}

void LevelProgression::LoadChecks(bool nextArena) {
    const LevelManager* lm = LevelManager::Instance();
    const ArenaAsset* arena = !lm ? nullptr : nextArena ? NextOrFirstArena(false) : lm->CurrentArena();
    for (int s = 0; s < SegmentCount(); ++s) {
        const LevelAsset* level = nullptr;
        if (arena && s < static_cast<int>(arena->Levels().size())) level = arena->Levels()[static_cast<size_t>(s)];
        // The level just played keeps its mark off even when it has stars, so AnimateComplete has
        // something to stamp when the marker leaves.
        const bool complete = level && lm->IsUnlockedSimple(level) && s != _currentPositionIndex;
        if (sw::Image* mark = CheckMark(s)) {
            mark->transform()->set_localScale(sw::Vector3(complete ? kCheckScaleOn : kCheckScaleOff));
            mark->color = complete ? _checkMarkColor : _checkMarkColorOff;
        }
    }
}

// ---------------------------------------------------------------- moving

void LevelProgression::MoveCurrentPositionArrow(int newSegmentNumber, bool instant, bool lastLevel) {
    if (newSegmentNumber < 0 || newSegmentNumber >= SegmentCount()) {
        sw::Log::Error("Chosen Segment is outside of 5. Defaulting to [0]");
        newSegmentNumber = 0;
    }
    sw::RectTransform* marker = _currentPosition.Get();
    if (lastLevel) {
        const sw::RectTransform* nextFrame = _nextArenaTransform.Get();
        AnimateComplete(SegmentCount() - 1);
        if (!marker || !nextFrame) return;
        // The callbacks hold a Ref, not `this`, because they can run after the component is gone.
        sw::Ref<LevelProgression> self(this);
        sw::DOAnchorPosX(marker, nextFrame->anchoredPosition.x, kSlideSeconds)
            .SetEase(sw::Ease::OutBack)
            .OnComplete([self] {
                LevelProgression* p = self.Get();
                if (!p) return;
                SetScale(p->_currentPosition.Get(), sw::Vector3(0.0f));
                sw::Transform* frame = TransformOf(p->_nextArenaTransform.Get());
                sw::Tween punch = sw::DOPunchScale(frame, sw::Vector3(1.0f), 0.4f, 10, 1.0f).OnComplete([self] {
                    if (LevelProgression* q = self.Get()) q->NewArena();
                });
                // With no running punch nothing would call back, so the new arena is built right
                // away.
                if (!punch.IsActive()) p->NewArena();
            });
        return;
    }
    if (!instant) {
        // Moving to segment 3 stamps segment 2; segment 0 has none before it.
        if (newSegmentNumber != 0) AnimateComplete(newSegmentNumber - 1);
        if (marker) sw::DOAnchorPosX(marker, SegmentX(newSegmentNumber), kSlideSeconds).SetEase(sw::Ease::OutBack);
        return;
    }
    if (marker) marker->anchoredPosition.x = SegmentX(newSegmentNumber);
}

void LevelProgression::AnimateComplete(int segmentNumber) {
    sw::Image* mark = CheckMark(segmentNumber);
    if (!mark) return;
    sw::DOScale(mark->transform(), kCheckScaleOn, _enterTime);
    sw::DOFade(mark, 1.0f, 0.1f);
    // The delay starts the shake when the mark has reached its size. With the default times it
    // runs from 0.15 to 0.35 s, inside the 0.4 s slide.
    ShakeAnchoredPosition(mark->rectTransform(), _shakeDuration, _strength, _vibrato).SetDelay(_enterTime);
}

void LevelProgression::NextPosition() {
    _currentPositionIndex += 1;
    // With five segments, index 3 becomes 4 and slides; 4 becomes 5 and leaves the arena. The
    // index then stays at 5 until NewArena sets it to 0.
    if (_currentPositionIndex < SegmentCount())
        MoveCurrentPositionArrow(_currentPositionIndex, false, false);
    else
        MoveCurrentPositionArrow(0, false, true);
}

// ---------------------------------------------------------------- a new arena

void LevelProgression::NewArena() {
    sw::Image* current = _currentArenaImage.Get();
    sw::Image* next = _nextArenaImage.Get();
    // The left picture must take the right one's sprite before that is overwritten. After
    // finishing A of A, B and C, the strip shows B on the left and C on the right.
    if (current && next) current->spriteName = next->spriteName;
    if (next)
        if (const ArenaAsset* after = NextOrFirstArena(true)) next->spriteName = after->ArenaBackground();
    // Set before LoadChecks, which reads it.
    _currentPositionIndex = 0;
    MoveCurrentPositionArrow(0, true, false);
    LoadChecks(true);
    AnimateIn();
}

void LevelProgression::AnimateIn() {
    // Older tweens have to end first, or they would go on writing over the zero scales set below.
    CompleteAndKillTweens();
    SetScale(_backgroundLine.Get(), {0.0f, 1.0f, 1.0f});
    SetScale(_currentArenaTransform.Get(), sw::Vector3(0.0f));
    SetScale(_nextArenaTransform.Get(), sw::Vector3(0.0f));
    SetScale(_currentPosition.Get(), sw::Vector3(0.0f));
    for (const auto& seg : _segmentTransforms) SetScale(seg.Get(), sw::Vector3(0.0f));

    auto grow = [](const sw::Component* c, const sw::Vector3& to, float delay) {
        if (sw::Transform* t = TransformOf(c)) sw::DOScale(t, to, 0.2f).SetEase(sw::Ease::OutBack).SetDelay(delay);
    };
    grow(_currentArenaTransform.Get(), sw::Vector3(1.0f), 0.0f);
    if (sw::Transform* line = TransformOf(_backgroundLine.Get())) sw::DOScale(line, sw::Vector3(1.0f), 1.0f).SetDelay(0.2f);
    // Five segments start at 0.2, 0.3, 0.4, 0.5 and 0.6 s; the fifth is full at 0.8 s, just as the
    // next arena's picture begins.
    for (int i = 0; i < SegmentCount(); ++i)
        grow(_segmentTransforms[static_cast<size_t>(i)].Get(), sw::Vector3(1.0f), 0.2f + 0.1f * static_cast<float>(i));
    grow(_nextArenaTransform.Get(), sw::Vector3(1.0f), 0.8f);
    grow(_currentPosition.Get(), kMarkerScale, 0.4f);
}

}  // namespace game
