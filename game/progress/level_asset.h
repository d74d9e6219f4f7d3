// One level of the campaign (or a special level outside it): its object
// template, the score needed for each star, bonus coins, and the saved progress
// that travels with it at run time.
//
//   {"kind": "asset", "type": "LevelAsset", "id": "t1_l3", "_levelName": "Three in a row",
//    "_levelTemplate": "levels/stages/t1_l3", "_starThresholds": [60, 120, 180],
//    "_extraCoins": {"Coins": 5, "Reason": "EXTRA"}}
//
// The id is also the preference-store key of the saved record (LevelSaveData).
//
// Authored fields never change at run time; `SavedData` does. Content and
// arena lists hand levels out as `const LevelAsset*` (the form reference fields
// take); the objects themselves are not const, and `Progress()` gives the
// mutable view for the catalogue that owns the progress.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/progress/extra_coins_and_reason.h"
#include "game/progress/level_save_data.h"
#include "game/services/tracked_assets.h"
#include "game/shared/save_and_load.h"
#include "game/shared/scriptable_object_with_id.h"

namespace game {

class LevelAsset : public ScriptableObjectWithId, public ISaveAndLoad, public ITrackedLevel {
public:
    bool IsSpecialLevel() const { return _isSpecialLevel; }
    const std::string& TrackedId() const override { return Id(); }
    bool TrackedAsSpecial() const override { return _isSpecialLevel; }
    const ExtraCoinsAndReason& ExtraCoins() const { return _extraCoins; }
    const std::string& Icon() const { return _icon; }
    int MaxStars() const { return _maxStars; }
    const std::string& LevelName() const { return _levelName; }
    // The level's object template; null when not authored.
    const sw::GameObject* LevelTemplate() const { return _levelTemplate.Get(); }
    const std::vector<int>& StarThreshold() const { return _starThresholds; }

    int CollectedStars() const { return _savedData.Stars; }
    const LevelSaveData& SavedData() const { return _savedData; }
    LevelSaveData& SavedData() { return _savedData; }
    // Merges a record into SavedData (see LevelSaveData::ReplaceWith).
    void SetSavedData(const LevelSaveData& saveData, bool replaceOnlyIfBetter) {
        _savedData.ReplaceWith(saveData, replaceOnlyIfBetter);
    }

    // The record under the level's id: written as JSON; read back with the
    // current record as default.
    void Save() override;
    void Load() override;

    // ---- the star-threshold rule (authoring tools, never in play) ----
    // Perfect score for a number of targets: the kill-combo points when every
    // target falls in one throw. -1 outside 1..12.
    static int PerfectScoreForTargets(int targets);
    // {p / 3, (p / 3) * 2, p} for the perfect score p; none outside 1..12.
    static std::optional<std::array<int, 3>> StarThresholdsForTargets(int targets);
    // Entries in the `_targets` list of the template's GameLevel; -1 when the
    // template has no GameLevel with such a list.
    int CountTemplateTargets() const;
    // Sets the first three thresholds from the template's targets. Outside
    // 1..12 targets it logs the authoring error and changes nothing (false).
    bool UpdateStarThresholds();

    // The mutable view of a level handed out as const (see the header note).
    static LevelAsset* Progress(const LevelAsset* level) { return const_cast<LevelAsset*>(level); }

    void Reflect(sw::Reflector& r) override {
        r("_icon", _icon);
        r("_maxStars", _maxStars);
        r("_starThresholds", _starThresholds);
        r("_levelName", _levelName);
        r("_levelTemplate", _levelTemplate);
        r("_extraCoins", _extraCoins);
        r("_isSpecialLevel", _isSpecialLevel);
    }

private:
    std::string _icon;  // sprite id
    int _maxStars = 3;
    std::vector<int> _starThresholds;
    std::string _levelName;
    sw::Ref<sw::GameObject> _levelTemplate;
    ExtraCoinsAndReason _extraCoins;
    bool _isSpecialLevel = false;
    LevelSaveData _savedData;  // run-time progress, not authored
};

}  // namespace game
