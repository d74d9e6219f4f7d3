// The star-threshold rule as a content tool. A level's thresholds follow from
// the number of targets in its template's GameLevel: the perfect score p (every
// target in one kill combo) gives star 3 = p, star 2 = (p / 3) x 2 and
// star 1 = p / 3 (LevelAsset::StarThresholdsForTargets). Levels with no
// targets or more than 12 keep hand-authored thresholds.
//
//   star_thresholds [--content DIR] [--fix]     check (or rewrite) every level
//   star_thresholds --targets N                 print the rule's thresholds for N targets
//
// Exit codes: 0 every level follows the rule (or --fix rewrote them), 1 some
// levels do not (check mode), 2 bad usage, 3 content errors (the check still
// runs on what loaded). `steelwind --validate` applies the same check through
// game::RegisterProgressContentRules.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/content_db.h"

namespace tools {

struct StarThresholdChange {
    std::string file;     // the level's content file, as the loader names it
    std::string pointer;  // the asset's place in the file ("" for the whole file)
    std::string levelId;
    int targets = 0;
    std::vector<int> authored;
    std::array<int, 3> expected{};
};

// Registers every component and asset type the content can hold (engine and game).
void RegisterContentTypes();

// The levels whose first three thresholds differ from what their targets give.
std::vector<StarThresholdChange> FindStarThresholdChanges(const sw::ContentDb& content);

// Writes each change's thresholds into its file: the first three entries of
// "_starThresholds", the rest of the text as it was. False, with *error naming
// the file, when a file cannot be read or written; files are replaced whole
// (written beside, then renamed), never left half-written.
bool ApplyStarThresholdChanges(const std::vector<StarThresholdChange>& changes, std::string* error);

// The command line above; `args` without the program name.
int RunStarThresholdTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tools
