// A level's saved progress: the best star count and the best score, each kept
// on its own (they may come from different attempts). Stored under the level's
// id as one line of JSON, {"Stars":3,"Score":180}.
#pragma once

#include <algorithm>

#include "engine/core/reflect.h"

namespace game {

struct LevelSaveData {
    int Stars = 0;
    int Score = 0;

    // With replaceOnlyIfBetter each field becomes the larger of old and new,
    // independently; without it both are overwritten.
    void ReplaceWith(int stars, int score, bool replaceOnlyIfBetter) {
        Stars = replaceOnlyIfBetter ? std::max(Stars, stars) : stars;
        Score = replaceOnlyIfBetter ? std::max(Score, score) : score;
    }
    void ReplaceWith(const LevelSaveData& data, bool replaceOnlyIfBetter) {
        ReplaceWith(data.Stars, data.Score, replaceOnlyIfBetter);
    }
    bool operator==(const LevelSaveData&) const = default;

    void Reflect(sw::Reflector& r) {
        r("Stars", Stars);
        r("Score", Score);
    }
};

}  // namespace game
