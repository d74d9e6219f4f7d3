/*
 * Checks authored levels against the star-threshold rule and counts campaign and boss levels for
 * the content summary. RegisterProgressContentRules hands these functions to the rule set, which
 * calls them with the loaded content; they keep no state between calls. Problems go into the
 * report and the loop carries on, so one run lists all levels that break the rule.
 */
#include "game/progress/progress_content_rules.h"

#include <set>
#include <string>

#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"

namespace game {
namespace {
// Stops at the shorter of count and the list, so a list with too few entries can still be printed.
std::string List(const std::vector<int>& values, size_t count) {
    std::string s = "[";
    for (size_t i = 0; i < count && i < values.size(); ++i) {
        if (i > 0) s += ", ";
        s += std::to_string(values[i]);
    }
    return s + "]";
}
}  // namespace

void CheckLevelStarThresholds(const sw::ContentDb& content, sw::ContentReport& report) {
    const bool canCount = sw::ComponentTypes::Find("GameLevel") != nullptr;
    for (const LevelAsset* level : content.Assets<LevelAsset>()) {
        const sw::ContentDb::Origin* origin = content.OriginOf(level);
        const std::string file = origin ? origin->file : std::string("content");
        const std::string at = (origin ? origin->pointer : std::string()) + "/_starThresholds";
        if (!canCount || !level->LevelTemplate()) continue;
        const int targets = level->CountTemplateTargets();
        // A negative count means the targets could not be found, which is reported separately from
        // a wrong threshold.
        if (targets < 0) {
            report.Error(file, (origin ? origin->pointer : std::string()) + "/_levelTemplate",
                         "the level template " + sw::Quote(level->LevelTemplate()->name()) +
                             " has no GameLevel with a _targets list, so its star thresholds cannot be checked");
            continue;
        }
        auto expected = LevelAsset::StarThresholdsForTargets(targets);
        if (!expected) continue;  // hand-authored thresholds
        const std::vector<int>& t = level->StarThreshold();
        // Fewer than three entries fail straight away, which also keeps the loop below within the
        // list. Entries after the third are not compared.
        bool same = t.size() >= 3;
        for (size_t i = 0; same && i < 3; ++i) same = t[i] == (*expected)[i];
        if (same) continue;
        const std::vector<int> want(expected->begin(), expected->end());
        report.Error(file, at,
                     "expected " + List(want, 3) + " for " + std::to_string(targets) +
                         (targets == 1 ? " target" : " targets") + " (the star-threshold rule), got " +
                         List(t, t.size()) + "; tools/star_thresholds --fix rewrites it");
    }
}

size_t CountCampaignLevels(const sw::ContentDb& content) {
    // A set, so a level shared between arenas counts once: arenas holding {A, B} and {B, C} give
    // 3.
    std::set<const LevelAsset*> levels;
    // Walks the template trees with an explicit stack, since a LevelManager may sit at any depth.
    // The order of the walk does not affect the count.
    std::vector<const sw::GameObject*> open = content.TemplateRoots();
    while (!open.empty()) {
        const sw::GameObject* g = open.back();
        open.pop_back();
        for (sw::Transform* child : g->transform()->children()) open.push_back(child->gameObject());
        for (const auto& c : g->components()) {
            const auto* manager = dynamic_cast<const LevelManager*>(c.get());
            if (!manager || !content.OriginOf(manager)) continue;  // copies count at their source
            for (const ArenaAsset* arena : manager->Arenas())
                if (arena)
                    for (const LevelAsset* level : arena->Levels())
                        if (level) levels.insert(level);
        }
    }
    return levels.size();
}

// Looks at all level assets, whether or not an arena lists them, because boss levels are offered
// outside the campaign order.
size_t CountBossLevels(const sw::ContentDb& content) {
    size_t n = 0;
    for (const LevelAsset* level : content.Assets<LevelAsset>())
        if (level->IsSpecialLevel()) ++n;
    return n;
}

void RegisterProgressContentRules(sw::ContentRules& rules) {
    rules.RequireReference("LevelAsset", "_levelTemplate");
    rules.Add("star thresholds follow the targets", &CheckLevelStarThresholds);
    rules.AddCount("campaign level", "campaign levels", &CountCampaignLevels);
    rules.AddCount("boss level", "boss levels", &CountBossLevels);
}

}  // namespace game
