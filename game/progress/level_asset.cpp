#include "game/progress/level_asset.h"

#include <algorithm>
#include <cstring>

#include "game/shared/extended_player_prefs.h"

namespace game {

void LevelAsset::Save() { ExtendedPlayerPrefs::SetObject(Id(), _savedData); }

void LevelAsset::Load() {
    _savedData = ExtendedPlayerPrefs::GetObject(Id(), _savedData);
    // A record edited by hand (or saved by a build that overflowed) is
    // brought back to what the level can hold: 0 to its stars, a score of at
    // least 0.
    const LevelSaveData stored = _savedData;
    _savedData.Stars = std::clamp(stored.Stars, 0, std::max(0, _maxStars));
    _savedData.Score = std::max(stored.Score, 0);
    if (!(_savedData == stored))
        sw::Log::Error("LevelAsset: the record stored under \"" + Id() + "\" holds " +
                       std::to_string(stored.Stars) + " stars and a score of " +
                       std::to_string(stored.Score) + "; using " + std::to_string(_savedData.Stars) +
                       " and " + std::to_string(_savedData.Score));
}

int LevelAsset::PerfectScoreForTargets(int targets) {
    // Running sums of the kill-combo points 50, 60, ..., 120, then 150 each.
    static constexpr int kPerfect[12] = {50, 110, 180, 260, 350, 450, 560, 680, 830, 980, 1130, 1280};
    // Guards the table index, and also catches the -1 that CountTemplateTargets returns on
    // failure.
    if (targets < 1 || targets > 12) return -1;
    return kPerfect[targets - 1];
}

std::optional<std::array<int, 3>> LevelAsset::StarThresholdsForTargets(int targets) {
    int p = PerfectScoreForTargets(targets);
    if (p < 0) return std::nullopt;
    // Integer division comes first, so the second step is exactly twice the first: 5 targets give
    // 350, hence 116, 232 and 350.
    return std::array<int, 3>{p / 3, (p / 3) * 2, p};
}

int LevelAsset::CountTemplateTargets() const {
    const sw::GameObject* level = _levelTemplate.Get();
    if (!level) return -1;
    // Read through the reflected fields, so the rule needs only the
    // component's authored shape.
    for (const auto& c : level->components()) {
        if (std::strcmp(c->TypeName(), "GameLevel") != 0) continue;
        sw::FieldCollector fields;
        c->Reflect(fields);
        for (const sw::FieldEntry& f : fields.fields)
            if (std::strcmp(f.name, "_targets") == 0 && f.type->kind == sw::FieldKind::List)
                return static_cast<int>(f.type->listSize(f.ptr));
    }
    return -1;
}

bool LevelAsset::UpdateStarThresholds() {
    auto thresholds = StarThresholdsForTargets(CountTemplateTargets());
    if (!thresholds) {
        sw::Log::Error("Targets.count is outside of prepared range. See this script switch case and add case for value.");
        return false;
    }
    // Only ever grows the list; entries past the third keep their values.
    if (_starThresholds.size() < 3) _starThresholds.resize(3);
    for (size_t i = 0; i < 3; ++i) _starThresholds[i] = (*thresholds)[i];
    return true;
}

}  // namespace game
