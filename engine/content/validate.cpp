#include "engine/content/validate.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"

namespace sw {
namespace {
std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string ValidateSummary::Line() const {
    std::string line = "content: " + Count(templates, "template", "templates") + ", " +
                       Count(assets, "asset", "assets") + ", " + Count(scenes, "scene", "scenes") + ", ";
    // Each figure brings its own trailing comma, so the line stays well formed with no extra
    // counts.
    for (const ContentRules::Count& c : counts) line += Count(c.value, c.one.c_str(), c.many.c_str()) + ", ";
    return line + Count(errors, "error", "errors");
}

ValidateSummary ValidateContent(const std::filesystem::path& contentDir, const ContentRules& rules) {
    ValidateSummary s;
    World world;
    ContentDb content(world);
    content.LoadDirectory(contentDir);
    for (const std::string& id : content.SceneIds()) content.BuildSceneTemplates(id);
    rules.Run(content, content.report());
    s.templates = content.TemplateCount();
    s.assets = content.AssetCount();
    s.scenes = content.SceneCount();
    s.counts = rules.Counts(content, content.report());
    // Read last, so the total includes whatever loading, building, rules and counts reported.
    s.errors = content.report().ErrorCount();
    return s;
}

int RunValidate(const std::filesystem::path& contentDir, const std::function<void()>& loadLibraries) {
    // Every error line of the run counts, whoever logs it: the content
    // report's and those of the libraries loaded beside the content files
    // (physics settings, animation clips, sounds, sprites), which keep no report.
    LogCapture logged;
    ValidateSummary s;
    try {
        if (loadLibraries) loadLibraries();
        s = ValidateContent(contentDir);
    } catch (const std::exception& e) {
        Log::Error(std::string("content: validation stopped: ") + e.what());
        s.errors += 1;
    }
    s.errors = std::max(s.errors, logged.Texts(LogLevel::Error).size());
    std::printf("%s\n", s.Line().c_str());
    std::fflush(stdout);
    return s.errors == 0 ? 0 : 3;
}

}  // namespace sw
