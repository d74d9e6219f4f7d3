// The level-progress hub, raised by the level catalogue:
//   LevelStarted(level)    every StartLevel, after the level's scene is built
//   LevelCompleted(level)  every recorded result, won or lost
//   LevelUnlocked(level)   after a normal level: the next level of its arena,
//                          or the first level of the next arena
//   ArenaUnlocked(arena)   after an arena's last level when a next arena
//                          exists (raised before LevelUnlocked)
//   NoMoreLevels()         after the last level of the last arena
// Raising with no listener does nothing.
#pragma once

#include "engine/core/event.h"

namespace game {

class LevelAsset;
class ArenaAsset;

class LevelEvents {
public:
    static inline sw::Event<const LevelAsset*> LevelStarted;
    static inline sw::Event<const LevelAsset*> LevelCompleted;
    static inline sw::Event<const LevelAsset*> LevelUnlocked;
    static inline sw::Event<const ArenaAsset*> ArenaUnlocked;
    static inline sw::Event<> NoMoreLevels;

    // Drops every listener (tests, and a scene being torn down).
    static void ClearAll() {
        LevelStarted.Clear();
        LevelCompleted.Clear();
        LevelUnlocked.Clear();
        ArenaUnlocked.Clear();
        NoMoreLevels.Clear();
    }
};

}  // namespace game
