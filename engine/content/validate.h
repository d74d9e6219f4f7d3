// `steelwind --validate`: loads the whole content folder into a scratch world,
// builds every scene inertly, applies the content rules, and sums up.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/content_rules.h"

namespace sw {

struct ValidateSummary {
    size_t templates = 0;
    size_t assets = 0;
    size_t scenes = 0;
    size_t errors = 0;
    // Figures the content rules add (ContentRules::AddCount), shown after the scenes.
    std::vector<ContentRules::Count> counts;
    // "content: 12 templates, 30 assets, 1 scene, 20 campaign levels, 0 errors"
    std::string Line() const;
};

// Every problem is logged as an error line on the way.
ValidateSummary ValidateContent(const std::filesystem::path& contentDir,
                                const ContentRules& rules = ContentRules::Global());

// Runs `loadLibraries` (what the game loads beside the content files: physics
// settings, animation clips, sounds, sprites), then validates the folder.
// Every error line logged on the way counts in the summary, which goes to
// stdout; returns 0 when there was no error, else 3.
int RunValidate(const std::filesystem::path& contentDir, const std::function<void()>& loadLibraries = {});

}  // namespace sw
