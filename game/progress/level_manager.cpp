#include "game/progress/level_manager.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/core/saturating.h"
#include "game/progress/level_events.h"
#include "game/progress/score_manager.h"
#include "game/shared/extended_player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/shared/progress_checkpoint.h"

namespace game {

void LevelManager::Awake() {
    ProgressCheckpoint::SetSaver(ProgressCheckpoint::Saver::Levels, [] {
        if (LevelManager* m = Instance()) m->Save();
    });
    instance_ = this;  // the newest catalogue serves, without a duplicate check
    RebuildLevelCache();
    Load();
}

void LevelManager::OnDestroy() {
    // An older catalogue destroyed after a newer one has woken must not clear the newer one's
    // registration.
    if (instance_.Get() == this) instance_.Reset();
}

void LevelManager::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void LevelManager::OnApplicationQuit() { Save(); }

void LevelManager::RebuildLevelCache() {
    // The cache keeps campaign order, which GetNextLevelAssetWithZeroStars relies on to find the
    // earliest level without stars. Null arenas and levels are left out.
    _cachedAllLevels.clear();
    for (const ArenaAsset* arena : _arenas) {
        if (!arena) continue;
        for (const LevelAsset* level : arena->Levels())
            if (level) _cachedAllLevels.push_back(LevelAsset::Progress(level));
    }
}

// ---------------------------------------------------------------- progress

void LevelManager::Load() {
    for (const ArenaAsset* arena : _arenas)
        if (arena) ArenaAsset::Progress(arena)->Load();
    levelsCompleted = PlayerPrefs::GetIntInRange(PrefKeys::kLevelsCompleted, levelsCompleted, 0,
                                                 std::numeric_limits<int>::max());
    lastNormalLevelId = PlayerPrefs::GetString(PrefKeys::kLastNormalLevelId, lastNormalLevelId);
    _currentLevel = GetLevelAssetById(lastNormalLevelId);
}

void LevelManager::Save() {
    sw::PrefBatch batch(PlayerPrefs::Store());
    for (const ArenaAsset* arena : _arenas)
        if (arena) ArenaAsset::Progress(arena)->Save();
    PlayerPrefs::SetInt(PrefKeys::kLevelsCompleted, levelsCompleted);
    PlayerPrefs::SetString(PrefKeys::kLastNormalLevelId, lastNormalLevelId);
}

// ---------------------------------------------------------------- playing

void LevelManager::CreateLevel(const LevelAsset* level) {
    sw::Transform* parent = levelParent.Get();
    // The old stage goes at the end of the frame; switched off now, its bodies
    // and triggers are out of the physics world before the new stage's first
    // step (a prop of the new stage must not meet one of the old).
    if (parent)
        for (sw::Transform* old : std::vector<sw::Transform*>(parent->children())) {
            old->gameObject()->SetActive(false);
            sw::Destroy(old->gameObject());
        }
    currentLevelInstance.Reset();
    if (const sw::GameObject* stage = level->LevelTemplate()) {
        currentLevelInstance = world().Instantiate(stage, parent);
    } else {
        sw::Log::Error("LevelManager: the level " + level->Id() + " has no level template");
    }
    if (sw::GameObject* created = currentLevelInstance.Get()) LevelSceneCreated.Raise(created);
    if (ScoreManager* score = ScoreManager::INSTANCE()) {
        const std::vector<int>& t = level->StarThreshold();
        if (t.size() >= 3) {
            score->SetStarThresholds(t[0], t[1], t[2]);
        } else {
            sw::Log::Error("LevelManager: the level " + level->Id() + " has " + std::to_string(t.size()) +
                           " star thresholds; it needs three");
        }
    }
}

// A null level only logs, so the reload and next-level calls can pass a failed lookup straight in.
void LevelManager::StartLevel(const LevelAsset* level) {
    if (!level) {
        sw::Log::Error("LevelManager: StartLevel without a level");
        return;
    }
    CreateLevel(level);
    _currentLevel = LevelAsset::Progress(level);
    if (!level->IsSpecialLevel()) {
        lastNormalLevelId = level->Id();
        PlayerPrefs::SetString(PrefKeys::kLastNormalLevelId, lastNormalLevelId);
    }
    LevelEvents::LevelStarted.Raise(level);
}

void LevelManager::LoadCurrent() {
    const LevelAsset* level = GetLevelAssetById(lastNormalLevelId);
    if (!level) level = FirstLevelOfFirstArena();
    if (!level) {
        sw::Log::Error("LevelManager: the campaign has no level to start");
        return;
    }
    StartLevel(level);
}

void LevelManager::ReloadCurrent() { StartLevel(_currentLevel); }

void LevelManager::ReloadLastNormal() { StartLevel(GetLastNormalLevelAsset()); }

void LevelManager::LoadNextLevel() { StartLevel(GetNextLevelAsset()); }

void LevelManager::CompleteCurrentLevel(const LevelSaveData& saveData) {
    LevelAsset* level = _currentLevel;
    if (!level) {
        sw::Log::Error("LevelManager: CompleteCurrentLevel without a current level");
        return;
    }
    levelsCompleted = sw::SaturatingAdd(levelsCompleted, 1);
    level->SetSavedData(saveData, true);
    // The result, the counter and everything else in memory reach the store
    // together, before the events let anything else happen.
    ProgressCheckpoint::Request();

    LevelEvents::LevelCompleted.Raise(level);
    if (level->IsSpecialLevel()) return;

    const ArenaAsset* arena = GetArenaForLevel(level);
    if (arena && IsLastLevel(arena, level)) {
        if (const ArenaAsset* next = GetNextArena(arena)) {
            LevelEvents::ArenaUnlocked.Raise(next);
            LevelEvents::LevelUnlocked.Raise(next->FirstLevel());
        } else {
            LevelEvents::NoMoreLevels.Raise();
        }
        return;
    }
    if (const LevelAsset* next = arena ? GetNextLevel(arena, level) : nullptr) {
        LevelEvents::LevelUnlocked.Raise(next);
    } else {
        sw::Log::Error("This shouldn't be possible. Check logics!!!");
    }
}

void LevelManager::RecordLostLevel(int score) {
    LevelAsset* level = _currentLevel;
    if (!level) {
        sw::Log::Error("LevelManager: RecordLostLevel without a current level");
        return;
    }
    // Still a result played (the offers count results), but no progress: no
    // stars, no completion, nothing unlocked; a better score is kept.
    ++levelsCompleted;
    level->SetSavedData(LevelSaveData{0, score}, true);
    ProgressCheckpoint::Request();
}

// ---------------------------------------------------------------- finding

const LevelAsset* LevelManager::FirstLevelOfFirstArena() const {
    if (_arenas.empty() || !_arenas.front()) return nullptr;
    return _arenas.front()->FirstLevel();
}

LevelAsset* LevelManager::GetLevelAssetById(std::string_view id) const {
    for (const ArenaAsset* arena : _arenas) {
        if (!arena) continue;
        for (const LevelAsset* level : arena->Levels())
            if (level && level->Id() == id) return LevelAsset::Progress(level);
    }
    return nullptr;
}

std::string LevelManager::PlaceName(const LevelAsset* level) const {
    if (!level) return {};
    const ArenaAsset* arena = GetArenaForLevel(level);
    if (!arena) return level->LevelName();
    const auto& levels = arena->Levels();
    const auto at = std::find(levels.begin(), levels.end(), level) - levels.begin();
    return arena->ArenaName() + " " + std::to_string(at + 1) + "/" + std::to_string(levels.size());
}

// Compares addresses, not ids. The current level comes from LevelAsset::Progress, so its arena is
// found only while that returns the very object the arena lists.
const ArenaAsset* LevelManager::GetArenaForLevel(const LevelAsset* level) const {
    if (!level) return nullptr;
    for (const ArenaAsset* arena : _arenas) {
        if (!arena) continue;
        const auto& levels = arena->Levels();
        if (std::find(levels.begin(), levels.end(), level) != levels.end()) return arena;
    }
    return nullptr;
}

const LevelAsset* LevelManager::GetNextLevel(const ArenaAsset* arena, const LevelAsset* level) {
    const auto& levels = arena->Levels();
    auto it = std::find(levels.begin(), levels.end(), level);
    if (it == levels.end()) return arena->FirstLevel();
    ++it;
    return it == levels.end() ? nullptr : *it;
}

bool LevelManager::IsLastLevel(const ArenaAsset* arena, const LevelAsset* level) {
    return arena && level && arena->LastLevel() == level;
}

// With arenas A and B: A gives B, B gives null, and an arena that is not in the list, or null,
// gives A.
const ArenaAsset* LevelManager::GetNextArena(const ArenaAsset* arena) const {
    auto it = std::find(_arenas.begin(), _arenas.end(), arena);
    if (it == _arenas.end()) return _arenas.empty() ? nullptr : _arenas.front();
    ++it;
    return it == _arenas.end() ? nullptr : *it;
}

// True only for the last level of the last arena. A level in no arena gives a null arena, for
// which IsLastLevel is false.
bool LevelManager::ThereAreNoMoreLevels() const {
    const ArenaAsset* arena = GetArenaForLevel(_currentLevel);
    if (GetNextArena(arena)) return false;
    return IsLastLevel(arena, _currentLevel);
}

const LevelAsset* LevelManager::GetNextLevelAsset() const {
    if (ThereAreNoMoreLevels()) {
        sw::Log::Error("NO MORE LEVELS, STARTING OVER");
        return FirstLevelOfFirstArena();
    }
    // Example: after A's fifth level and then a special one, the kept id still names A's fifth, so
    // B's first comes next.
    const LevelAsset* last = GetLevelAssetById(lastNormalLevelId);
    const ArenaAsset* arena = GetArenaForLevel(last);
    if (!arena) return FirstLevelOfFirstArena();
    if (IsLastLevel(arena, last)) {
        if (const ArenaAsset* next = GetNextArena(arena)) return next->FirstLevel();
        // After a special level the current level is in no arena, yet the
        // last normal one may have ended the campaign.
        sw::Log::Error("NO MORE LEVELS, STARTING OVER");
        return FirstLevelOfFirstArena();
    }
    return GetNextLevel(arena, last);
}

// Null levels still take a number, so those behind them keep their position; null arenas take
// none. With arenas of five levels, the second level of the second arena is 5 + 1 = 6.
int LevelManager::GetArtificialIndexOfLevel(const LevelAsset* level) const {
    if (!level) return -1;
    int index = 0;
    for (const ArenaAsset* arena : _arenas) {
        if (!arena) continue;
        for (const LevelAsset* l : arena->Levels()) {
            if (l && l->Id() == level->Id()) return index;
            ++index;
        }
    }
    return -1;
}

bool LevelManager::IsUnlockedSimple(const LevelAsset* level) const { return level && level->SavedData().Stars > 0; }

const LevelAsset* LevelManager::GetNextLevelAssetWithZeroStars() const {
    for (const LevelAsset* level : _cachedAllLevels)
        if (level->SavedData().Stars == 0) return level;
    return nullptr;
}

// A level is open when it has stars, is being played, or is the first in the campaign without
// stars. With stars 3, 0, 2, 0 the first three are open and the fourth stays locked unless it is
// the current one.
bool LevelManager::IsUnlocked(const LevelAsset* level) const {
    if (!level) return false;
    if (level->SavedData().Stars > 0) return true;
    const LevelManager* shared = Instance();
    if (shared && shared->_currentLevel == level) return true;
    return GetNextLevelAssetWithZeroStars() == level;
}

void LevelManager::UnlockAllLevels() {
    for (const ArenaAsset* arena : _arenas) {
        if (!arena) continue;
        for (const LevelAsset* l : arena->Levels()) {
            if (!l) continue;
            LevelAsset* level = LevelAsset::Progress(l);
            const sw::GameObject* stage = level->LevelTemplate();
            sw::Log::Error("clearing level: " + (stage ? stage->name() : std::string()));
            level->SetSavedData(LevelSaveData{3, 999}, false);
            // Each level is written by itself; the counter and the last normal id are neither
            // changed nor saved here.
            level->Save();
        }
    }
}

}  // namespace game
