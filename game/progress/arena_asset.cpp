#include "game/progress/arena_asset.h"

#include "engine/core/saturating.h"

namespace game {

int ArenaAsset::TotalCollectedStars() const {
    int total = 0;
    for (const LevelAsset* level : _levels)
        if (level) total = sw::SaturatingAdd(total, level->SavedData().Stars);
    return total;
}

int ArenaAsset::TotalAvailableStars() const {
    int total = 0;
    for (const LevelAsset* level : _levels)
        if (level) total = sw::SaturatingAdd(total, level->MaxStars());
    return total;
}

// The list holds const pointers, so Progress supplies the mutable view that the level's own Save
// needs.
void ArenaAsset::Save() {
    for (const LevelAsset* level : _levels)
        if (level) LevelAsset::Progress(level)->Save();
}

void ArenaAsset::Load() {
    for (const LevelAsset* level : _levels)
        if (level) LevelAsset::Progress(level)->Load();
}

}  // namespace game
