// The arena strip on the result panel: one segment per level of the current
// arena, a check mark on every level already won, a marker on the level just
// played, the current arena's picture at the left end and the next arena's at
// the right. After a won normal level the result screen calls NextPosition:
// the marker moves on one segment and stamps the level it leaves; from the
// arena's last level it runs into the next arena's picture and the strip is
// rebuilt for that arena.
//
// The marker, the segments and the two arena frames are siblings laid out on
// the same anchors, so their anchored x positions compare directly. The first
// child of each segment carries its check mark image. The stamp only scales
// the mark and makes it opaque, so the "off" colour is authored as the "on"
// colour at alpha 0: an unwon level shows no mark.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace game {

class ArenaAsset;

class LevelProgression : public sw::Component {
public:
    static constexpr int kLevelsPerArena = 5;
    static constexpr float kSlideSeconds = 0.4f;

    sw::Ref<sw::Image> _currentArenaImage;
    sw::Ref<sw::Image> _nextArenaImage;
    std::vector<sw::Ref<sw::RectTransform>> _segmentTransforms;
    sw::Ref<sw::RectTransform> _backgroundLine;
    sw::Ref<sw::RectTransform> _currentPosition;
    sw::Ref<sw::RectTransform> _currentArenaTransform;
    sw::Ref<sw::RectTransform> _nextArenaTransform;
    sw::Color _checkMarkColor{1.0f, 0.0f, 1.0f, 1.0f};
    sw::Color _checkMarkColorOff{1.0f, 0.0f, 1.0f, 1.0f};
    float _enterTime = 0.15f;
    float _strength = 15.0f;
    int _vibrato = 30;
    float _shakeDuration = 0.2f;
    int _currentPositionIndex = 0;

    // One segment on after a won normal level.
    void NextPosition();
    // The arena after the current one (nextNext: the one after that); the
    // campaign's first arena when there is none.
    const ArenaAsset* NextOrFirstArena(bool nextNext) const;
    // Check marks for the current arena, or with nextArena the following one.
    void LoadChecks(bool nextArena);
    void MoveCurrentPositionArrow(int newSegmentNumber, bool instant, bool lastLevel);
    // The stamp of a won level's check mark.
    void AnimateComplete(int segmentNumber);
    // Rebuilds the strip for the arena that follows.
    void NewArena();

    int SegmentCount() const { return static_cast<int>(_segmentTransforms.size()); }
    sw::Image* CheckMark(int segment) const;
    float SegmentX(int segment) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void AnimateIn();
    void CompleteAndKillTweens();
};

}  // namespace game
