#include "tools/star_thresholds/star_threshold_tool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/anim/anim.h"
#include "engine/content/json_text.h"
#include "engine/core/file_write.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/game_types.h"
#include "game/progress/level_asset.h"
#include "game/targets/material_palette.h"
#include "game/targets/targets_types.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string ListText(const std::vector<int>& values) {
    std::string s = "[";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + std::to_string(values[i]);
    return s + "]";
}

// Only the first three entries come from the rule; authored entries from index 3 on are kept.
// Authored [1, 2, 3, 9] with expected 4, 8, 12 gives [4, 8, 12, 9], and an authored list shorter
// than three grows to exactly three.
std::vector<int> NewList(const StarThresholdChange& c) {
    std::vector<int> list(c.expected.begin(), c.expected.end());
    for (size_t i = 3; i < c.authored.size(); ++i) list.push_back(c.authored[i]);
    return list;
}

// Binary mode keeps the line endings as they are on disk, so an in-place edit does not change them
// elsewhere in the file.
bool ReadFile(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in) || in.eof();
}

// The file's text with the level's list replaced; the rest stays as written.
bool Rewrite(const StarThresholdChange& c, std::string& text, std::string* error) {
    // The bracket part matches any characters except a closing bracket, line breaks included, so a
    // list spread over several lines is found too.
    static const std::regex kList(R"re("_starThresholds"\s*:\s*\[[^\]]*\])re");
    const std::string replacement = "\"_starThresholds\": " + ListText(NewList(c));
    const auto begin = std::sregex_iterator(text.begin(), text.end(), kList);
    const auto count = std::distance(begin, std::sregex_iterator());
    // The text edit needs both conditions: a single match leaves no doubt which list is meant, and
    // an empty pointer means the level is the whole file. A level inside a larger file goes
    // through its pointer even when the file holds just one list.
    if (count == 1 && c.pointer.empty()) {
        text = std::regex_replace(text, kList, replacement, std::regex_constants::format_first_only);
        return true;
    }
    // No list yet, or several in one file: edit the parsed document.
    sw::Json doc;
    sw::JsonParseError parseError;
    if (!sw::ParseJson(text, doc, parseError)) {
        if (error) *error = c.file + ": " + parseError.message;
        return false;
    }
    sw::Json* asset = &doc;
    if (!c.pointer.empty()) {
        try {
            // at() throws when the pointer leads nowhere, for example if the file changed after it
            // was loaded; the catch turns that into an error, and the file is not written.
            asset = &doc.at(sw::Json::json_pointer(c.pointer));
        } catch (const std::exception&) {
            if (error) *error = c.file + ": " + c.pointer + ": the level is no longer there";
            return false;
        }
    }
    (*asset)["_starThresholds"] = NewList(c);
    // This path writes the whole document out again with two-space indentation, unlike the text
    // edit above.
    text = doc.dump(2) + "\n";
    return true;
}

}  // namespace

void RegisterContentTypes() { game::RegisterGameTypes(); }

std::vector<StarThresholdChange> FindStarThresholdChanges(const sw::ContentDb& content) {
    std::vector<StarThresholdChange> changes;
    for (const game::LevelAsset* level : content.Assets<game::LevelAsset>()) {
        const int targets = level->CountTemplateTargets();
        auto expected = game::LevelAsset::StarThresholdsForTargets(targets);
        // No value means the rule does not cover this target count, so the level's hand-set
        // thresholds are left out of the check.
        if (!expected) continue;
        const std::vector<int>& authored = level->StarThreshold();
        // A list shorter than three counts as different without being indexed, because the loop
        // stops as soon as same is false. Entries after the third are not compared.
        bool same = authored.size() >= 3;
        for (size_t i = 0; same && i < 3; ++i) same = authored[i] == (*expected)[i];
        if (same) continue;
        StarThresholdChange c;
        // A level without an origin is still reported, but its file stays empty and
        // ApplyStarThresholdChanges refuses it.
        if (const sw::ContentDb::Origin* o = content.OriginOf(level)) {
            c.file = o->file;
            c.pointer = o->pointer;
        }
        c.levelId = level->Id();
        c.targets = targets;
        c.authored = authored;
        c.expected = *expected;
        changes.push_back(std::move(c));
    }
    return changes;
}

bool ApplyStarThresholdChanges(const std::vector<StarThresholdChange>& changes, std::string* error) {
    for (const StarThresholdChange& c : changes) {
        if (c.file.empty()) {
            if (error) *error = "the level " + c.levelId + " was not read from a file";
            return false;
        }
        std::string text;
        if (!ReadFile(c.file, text)) {
            if (error) *error = c.file + ": cannot be read";
            return false;
        }
        if (!Rewrite(c, text, error)) return false;
        if (!sw::ReplaceFile(c.file, text, error)) return false;
    }
    return true;
}

int RunStarThresholdTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: star_thresholds [--content DIR] [--fix]\n"
        "       star_thresholds --targets N\n";
    std::string dir;
    bool fix = false;
    // -1 means --targets was not given; parsed values are never negative.
    int targets = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--fix") {
            fix = true;
        } else if (args[i] == "--content" && i + 1 < args.size()) {
            dir = args[++i];
        } else if (args[i] == "--targets" && i + 1 < args.size()) {
            char* end = nullptr;
            const long n = std::strtol(args[i + 1].c_str(), &end, 10);
            // The end check rejects trailing text such as "5x", and the empty check is needed
            // because strtol on "" also stops at the terminator. The upper bound makes the cast to
            // int lossless and turns away values that strtol clamps on overflow.
            if (!end || *end != '\0' || args[i + 1].empty() || n < 0 || n > 1000) {
                err << "star_thresholds: --targets needs a number of targets, got \"" << args[i + 1] << "\"\n"
                    << usage;
                return 2;
            }
            targets = static_cast<int>(n);
            ++i;
        } else if (args[i] == "--help" || args[i] == "-h") {
            out << usage;
            return 0;
        } else {
            // An option missing its value, such as a final --content, also ends up here.
            err << "star_thresholds: unknown argument \"" << args[i] << "\"\n" << usage;
            return 2;
        }
    }

    // This mode needs no content, so it answers before anything is loaded.
    if (targets >= 0) {
        auto t = game::LevelAsset::StarThresholdsForTargets(targets);
        if (!t) {
            out << targets << " targets: outside the rule (1 to 12); set the thresholds by hand\n";
            return 0;
        }
        out << targets << (targets == 1 ? " target" : " targets") << ": " << (*t)[0] << ", " << (*t)[1] << ", "
            << (*t)[2] << "\n";
        return 0;
    }

    if (dir.empty()) {
        const char* env = std::getenv("SW_CONTENT_DIR");
        dir = env && *env ? env : "content";
    }
    RegisterContentTypes();
    sw::Log::SetQuiet(true);  // every problem is printed below
    // What content names outside its own files, read as the game reads it:
    // physics layers, animation clips and controllers, the palette's materials.
    // A folder without one of them (a small test folder) simply goes without;
    // content that names something from it is reported below.
    const fs::path root(dir);
    // With an error code, the file checks below return false for a missing path instead of
    // throwing.
    std::error_code ec;
    if (fs::is_regular_file(root / "physics.json", ec)) sw::LoadPhysicsSettings((root / "physics.json").string());
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });
    sw::AnimationLibrary animations;
    if (fs::is_directory(root / "anim", ec)) animations = sw::LoadAnimationLibrary(root / "anim");
    // The library is handed over by address, so it must stay alive until the pointer is reset to
    // null after loading.
    game::UseAnimationLibraryForContent(&animations);
    game::MaterialPalette palette;
    if (fs::is_regular_file(root / "props" / "palette.json", ec))
        palette = game::MaterialPalette::Load((root / "props" / "palette.json").string());
    palette.Install();
    sw::World world;
    size_t contentErrors = animations.errors().size() + palette.errors().size();
    for (const std::string& e : animations.errors()) err << e << "\n";
    for (const std::string& e : palette.errors()) err << e << "\n";
    std::vector<StarThresholdChange> changes;
    {
        sw::ContentDb content(world);
        content.LoadDirectory(dir);
        for (const sw::ContentIssue& issue : content.report().errors()) err << issue.Text() << "\n";
        contentErrors += content.report().ErrorCount();
        changes = FindStarThresholdChanges(content);
    }
    game::MaterialPalette::Uninstall();
    game::UseAnimationLibraryForContent(nullptr);
    sw::Log::SetQuiet(false);

    // The differences are printed before any rewriting, so the list appears even if the fix then
    // fails.
    for (const StarThresholdChange& c : changes)
        out << c.file << (c.pointer.empty() ? "" : ": " + c.pointer) << ": " << c.levelId << " has " << c.targets
            << (c.targets == 1 ? " target" : " targets") << ": " << ListText(c.authored) << " -> "
            << ListText(std::vector<int>(c.expected.begin(), c.expected.end())) << "\n";
    if (fix && !changes.empty()) {
        std::string error;
        if (!ApplyStarThresholdChanges(changes, &error)) {
            err << "star_thresholds: " << error << "\n";
            return 3;
        }
        out << "rewrote " << changes.size() << (changes.size() == 1 ? " level\n" : " levels\n");
    } else if (changes.empty()) {
        out << "every level follows the star-threshold rule\n";
    }
    // Content errors decide the exit code even after a successful --fix, since a level that failed
    // to load may not have been checked.
    if (contentErrors > 0) {
        err << "star_thresholds: " << contentErrors << " content errors; the check ran on what loaded\n";
        return 3;
    }
    // Two differing levels give 1 in check mode and 0 once --fix has rewritten them.
    return (changes.empty() || fix) ? 0 : 1;
}

}  // namespace tools
