// steelwind: the game's executable.
//
// Options are one table: each row names the option, its value (if any), its
// help line and what it sets. A new option is a new row.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/showcase.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "game/ui/ui_demo.h"

namespace {

constexpr int kExitUsage = 2;

struct Settings {
    sw::AppOptions app;
    bool headless = false;
    bool offscreen = false;
    bool screenshotAtGiven = false;
    uint64_t seed = 1;
    std::string script;
    std::string quality = "full";
    bool uiDemo = false;  // --ui-demo: the UI test screen instead of the scene
};

struct Option {
    const char* name;
    const char* value;  // null: a flag
    const char* help;
    // Returns an error message, or an empty string when the value is good.
    std::function<std::string(Settings&, const char*)> apply;
};

std::string ParseSeconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= 0.0) || v > 1e7) return "expects seconds (a number >= 0)";
    out = v;
    return {};
}

const std::vector<Option>& Options() {
    static const std::vector<Option> options = {
        {"--headless", nullptr, "no window, GL or audio device; steps the game at 1/60 s",
         [](Settings& s, const char*) { s.headless = true; return std::string(); }},
        {"--offscreen", nullptr, "render without a window or display (EGL), at a fixed 1/60 s step",
         [](Settings& s, const char*) { s.offscreen = true; return std::string(); }},
        {"--seconds", "S", "stop after S seconds of real game time",
         [](Settings& s, const char* v) { return ParseSeconds(v, s.app.seconds); }},
        {"--screenshot", "FILE", "write a PNG of the frame at --at SECONDS, then stop",
         [](Settings& s, const char* v) {
             s.app.screenshotPath = v;
             return std::string(*v ? "" : "expects a file name");
         }},
        {"--at", "SECONDS", "when --screenshot is taken (default 0: the first frame)",
         [](Settings& s, const char* v) {
             s.screenshotAtGiven = true;
             return ParseSeconds(v, s.app.screenshotAt);
         }},
        {"--report", "FILE", "write a JSON summary of the run (timings, draw calls)",
         [](Settings& s, const char* v) {
             s.app.reportPath = v;
             return std::string(*v ? "" : "expects a file name");
         }},
        {"--seed", "N", "seed of the game's random draws",
         [](Settings& s, const char* v) {
             char* end = nullptr;
             errno = 0;
             s.seed = std::strtoull(v, &end, 10);
             return std::string((errno || end == v || *end) ? "expects a whole number" : "");
         }},
        {"--script", "FILE", "play a timeline of pointer input ({\"pointer\": [{\"t\", \"down\", \"x\", \"y\"}]})",
         [](Settings& s, const char* v) {
             s.script = v;
             return std::string();
         }},
        {"--quality", "full|performant", "render quality to start with",
         [](Settings& s, const char* v) {
             s.quality = v;
             return std::string((s.quality == "full" || s.quality == "performant") ? "" : "expects full or performant");
         }},
        // ---- UI test screen ----
        {"--ui-demo", nullptr, "show the UI test screen (buttons, text, a dialog over the shade)",
         [](Settings& s, const char*) {
             s.uiDemo = true;
             return std::string();
         }},
        // ---- end UI test screen ----
        {"--verbose", nullptr, "print debug log lines",
         [](Settings&, const char*) {
             sw::Log::SetVerbose(true);
             return std::string();
         }},
    };
    return options;
}

void Usage(std::FILE* to) {
    std::fprintf(to, "usage: steelwind [options]\n");
    for (const Option& o : Options()) {
        std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(to, "  %-26s %s\n", left.c_str(), o.help);
    }
    std::fprintf(to, "  %-26s %s\n", "--help", "this text");
}

// 0 when parsed, else the exit code to leave with.
int Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return -1;
        }
        const Option* opt = nullptr;
        for (const Option& o : Options())
            if (a == o.name) opt = &o;
        if (!opt) {
            std::fprintf(stderr, "steelwind: unknown option %s\n", a.c_str());
            Usage(stderr);
            return kExitUsage;
        }
        const char* value = "";
        if (opt->value) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "steelwind: %s needs a value (%s)\n", opt->name, opt->value);
                return kExitUsage;
            }
            value = argv[++i];
        }
        const std::string err = opt->apply(s, value);
        if (!err.empty()) {
            std::fprintf(stderr, "steelwind: %s %s\n", opt->name, err.c_str());
            return kExitUsage;
        }
    }
    if (s.headless && s.offscreen) {
        std::fprintf(stderr, "steelwind: choose one of --headless and --offscreen\n");
        return kExitUsage;
    }
    if (s.screenshotAtGiven && s.app.screenshotPath.empty()) {
        std::fprintf(stderr, "steelwind: --at belongs to --screenshot FILE\n");
        return kExitUsage;
    }
    if (!s.app.screenshotPath.empty() && s.headless) {
        std::fprintf(stderr, "steelwind: --screenshot needs rendering; use --offscreen instead of --headless\n");
        return kExitUsage;
    }
    s.app.mode = s.headless ? sw::AppMode::Headless : s.offscreen ? sw::AppMode::Offscreen : sw::AppMode::Window;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (int rc = Parse(argc, argv, s); rc != 0) return rc < 0 ? 0 : rc;

    sw::Random::InitState(s.seed);
    sw::World world;
    auto* input = world.AddSystem<sw::InputSystem>();
    world.AddSystem<sw::RenderSystem>();
    if (!s.script.empty()) {
        sw::PointerTimeline timeline;
        std::string error;
        if (!sw::PointerTimeline::Load(s.script, timeline, error)) {
            std::fprintf(stderr, "steelwind: %s\n", error.c_str());
            return kExitUsage;
        }
        input->PlayTimeline(std::move(timeline));
    }

    steelwind::ShowcaseAssets assets;
    // ---- UI test screen ----
    if (s.uiDemo) {
        const char* contentDir = std::getenv("SW_CONTENT_DIR");
        game::BuildUiDemo(world, contentDir && *contentDir ? contentDir : "content");
    } else {
        steelwind::BuildShowcase(world, assets);
    }
    // ---- end UI test screen ----
    if (s.quality == "performant") sw::RenderSettings.set_renderPipeline(sw::RenderPipelineAsset::Performant());

    const int rc = sw::RunApplication(world, s.app);
    if (rc == 0 && s.app.mode == sw::AppMode::Headless)
        std::printf("steelwind: ran %d frames headless\n", sw::Time.frameCount);
    return rc;
}
