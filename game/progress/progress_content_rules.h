// Authoring rules of the level catalogue for `steelwind --validate`:
//  - every LevelAsset names its level template;
//  - the star-threshold rule: a level whose template's GameLevel lists 1 to 12
//    targets has the thresholds the rule gives for that count (perfect score
//    p, then p / 3, (p / 3) x 2, p). Levels outside that range keep
//    hand-authored thresholds (still ascending, by the shared rules). Until a
//    GameLevel component type is registered, targets cannot be counted and
//    only the authored form is checked.
// It also adds "N campaign levels" and "N boss levels" to the summary line.
// tools/star_thresholds lists and rewrites the levels that break the rule.
#pragma once

#include "engine/content/content_rules.h"

namespace game {

void CheckLevelStarThresholds(const sw::ContentDb& content, sw::ContentReport& report);
// Figures of the summary line: the distinct levels of the arenas an authored
// LevelManager plays (the campaign), and the boss levels (special levels,
// offered outside the campaign order).
size_t CountCampaignLevels(const sw::ContentDb& content);
size_t CountBossLevels(const sw::ContentDb& content);

// Registers the rules above; registering again is harmless.
void RegisterProgressContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

}  // namespace game
