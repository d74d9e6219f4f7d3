// The level catalogue: the campaign of arenas and their levels. It starts a
// level (creates its scene under `levelParent`, hands it to the match, sets the
// score thresholds), records each result, raises the level events, chooses the
// level that follows, tells which levels count as unlocked, numbers every
// level across the campaign, and saves and loads the progress.
//
// Keys: each level's id (its LevelSaveData as JSON), "levelsCompleted",
// "lastNormalLevelId". They are written when the app is paused or quits, at a
// progress checkpoint after each recorded result, and "lastNormalLevelId" at
// every start of a normal level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_save_data.h"
#include "game/shared/save_and_load.h"

namespace game {

class LevelManager : public sw::Component, public ISaveAndLoad {
public:
    static LevelManager* Instance() { return instance_.Get(); }

    // The match takes over each newly created level scene here (its LevelInit).
    static inline sw::Event<sw::GameObject*> LevelSceneCreated;

    // ---- playing ----
    // The last normal level started, or the first level of the first arena.
    void LoadCurrent();
    void StartLevel(const LevelAsset* level);
    // Records a won result of the current level: the best stars and score,
    // then the completion and unlock events.
    void CompleteCurrentLevel(const LevelSaveData& saveData);
    // Records a lost result: counted, a better score kept, nothing unlocked.
    void RecordLostLevel(int score);
    void ReloadCurrent();
    void ReloadLastNormal();
    void LoadNextLevel();

    // ---- finding ----
    LevelAsset* GetCurrentLevelAsset() const { return _currentLevel; }
    const ArenaAsset* CurrentArena() const { return GetArenaForLevel(_currentLevel); }
    // The campaign level after the last normal level; the first level of the
    // first arena once the campaign is done ("NO MORE LEVELS, STARTING OVER").
    const LevelAsset* GetNextLevelAsset() const;
    const LevelAsset* GetLastNormalLevelAsset() const { return GetLevelAssetById(lastNormalLevelId); }
    bool ThereAreNoMoreLevels() const;
    const ArenaAsset* GetNextArena(const ArenaAsset* arena) const;
    int GetArtificialIndexForCurrentLevel() const { return GetArtificialIndexOfLevel(_currentLevel); }
    // 0-based position across all arenas, matched by id; -1 for a level in no arena.
    int GetArtificialIndexOfLevel(const LevelAsset* level) const;
    LevelAsset* GetLevelAssetById(std::string_view id) const;
    // What the player calls a level: its arena and place ("Training Pit 3/5"),
    // or its own name for a level in no arena (a boss level).
    std::string PlaceName(const LevelAsset* level) const;
    const ArenaAsset* GetArenaForLevel(const LevelAsset* level) const;
    bool IsUnlockedSimple(const LevelAsset* level) const;
    bool IsUnlocked(const LevelAsset* level) const;
    const LevelAsset* GetNextLevelAssetWithZeroStars() const;
    // Development only: 3 stars and score 999 on every level, written at once.
    void UnlockAllLevels();

    const std::vector<const ArenaAsset*>& Arenas() const { return _arenas; }
    int LevelsCompleted() const { return levelsCompleted; }
    const std::string& LastNormalLevelId() const { return lastNormalLevelId; }
    sw::GameObject* CurrentLevelInstance() const { return currentLevelInstance.Get(); }
    const std::vector<LevelAsset*>& AllLevels() const { return _cachedAllLevels; }

    // ---- progress ----
    void Save() override;
    void Load() override;

    // ---- lifecycle ----
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void Reflect(sw::Reflector& r) override {
        r("levelParent", levelParent);
        r("_arenas", _arenas);
        r("levelsCompleted", levelsCompleted);
        r("lastNormalLevelId", lastNormalLevelId);
    }

private:
    void CreateLevel(const LevelAsset* level);
    void RebuildLevelCache();
    // Within one arena: the entry after `level`; none after the last; the
    // first level when `level` is not in the arena.
    static const LevelAsset* GetNextLevel(const ArenaAsset* arena, const LevelAsset* level);
    static bool IsLastLevel(const ArenaAsset* arena, const LevelAsset* level);
    const LevelAsset* FirstLevelOfFirstArena() const;

    static inline sw::Ref<LevelManager> instance_;

    sw::Ref<sw::Transform> levelParent;
    std::vector<const ArenaAsset*> _arenas;
    std::vector<LevelAsset*> _cachedAllLevels;
    LevelAsset* _currentLevel = nullptr;
    std::string lastNormalLevelId;
    sw::Ref<sw::GameObject> currentLevelInstance;
    int levelsCompleted = 0;
};

}  // namespace game
