// steelwind: the game's executable.
//
// Options are one table: each row names the option, its value (if any), its
// help line and what it sets. A new option is a new row.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <malloc.h>

#include "app/game_setup.h"
#include "app/showcase.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/content/content_db.h"
#include "engine/content/validate.h"
#include "engine/services/notifications.h"
#include "engine/services/platform_services.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/services/services_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/autoplay/autoplay_player.h"
#include "game/offers/dialog_opener.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/level_events.h"
#include "game/game_types.h"
#include "game/progress/player_character.h"
#include "game/progress/result_screen.h"
#include "game/screens/item_icons.h"
#include "game/services/services_setup.h"
#include "game/shared/player_prefs.h"
#include "game/targets/material_palette.h"
#include "game/notifications/dovir_notification_manager.h"
#include "game/targets/targets_types.h"
#include "game/ui/audio_manager.h"
#include "game/ui/save_notice.h"
#include "game/ui/ui_demo.h"

namespace {

constexpr int kExitUsage = 2;

// --camera: puts the main camera where it was asked after everything else
// has moved it this frame, just before the frame is drawn.
class CameraHold final : public sw::WorldSystem {
public:
    CameraHold(sw::Vector3 position, sw::Quaternion rotation) : position_(position), rotation_(rotation) {}
    void AfterUpdate(float, float) override {
        if (sw::Camera* cam = sw::Camera::main()) {
            cam->transform()->set_position(position_);
            cam->transform()->set_rotation(rotation_);
        }
    }

private:
    sw::Vector3 position_;
    sw::Quaternion rotation_;
};

struct Settings {
    sw::AppOptions app;
    bool headless = false;
    bool offscreen = false;
    bool screenshotAtGiven = false;
    uint64_t seed = 1;
    bool seedGiven = false;  // --seed; else a player's run seeds from the clock
    std::string script;
    std::string quality = "full";
    bool uiDemo = false;    // --ui-demo: the UI test screen instead of the scene
    bool showcase = false;  // --showcase: the renderer's showcase instead of the game
    bool validate = false;  // --validate: check the content folder and stop
    bool notifications = false;
    bool holdCamera = false;  // --camera: the main camera is held at cameraPose every frame
    float cameraPose[5] = {};  // x, y, z, pitch, yaw
    float holdTimeScale = -1.0f;  // --time-scale: held every frame when >= 0  // --notifications: list the scheduled reminders and stop
    std::string dataDir;    // empty: sw::DefaultDataDir()
    std::string region;     // consent region override
    std::string audioOut;   // WAV file of the master mix
    bool autoplay = false;  // --autoplay: the built-in player plays
    int levels = -1;        // --levels N: stop after N level results
    std::string iconsOut;   // --icons-out DIR: write every baked item and level icon there, then stop
    std::string level;      // --level ID: play this level instead of the saved one
    std::string openDialog;  // --open-dialog NAME: open that screen once the menu shows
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

// A whole number in [lo, hi] from the whole of `text` (or up to `end`, which
// then points past it); anything out of range fails, however long.
bool ParseBounded(const char* text, long long lo, long long hi, long long& out, const char** end = nullptr) {
    if (std::isspace(static_cast<unsigned char>(*text))) return false;  // strtoll would skip it
    char* stop = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &stop, 10);
    if (errno != 0 || stop == text || v < lo || v > hi) return false;
    if (end) *end = stop;
    else if (*stop != '\0') return false;
    out = v;
    return true;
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
        {"--size", "WxH", "window or offscreen frame size in points (default 540x960)",
         [](Settings& s, const char* v) {
             long long w = 0, h = 0;
             const char* rest = nullptr;
             if (!ParseBounded(v, 64, 8192, w, &rest) || *rest != 'x' || !ParseBounded(rest + 1, 64, 8192, h))
                 return std::string("expects WIDTHxHEIGHT, each 64..8192 (e.g. 540x960)");
             s.app.width = static_cast<int>(w);
             s.app.height = static_cast<int>(h);
             return std::string();
         }},
        {"--report", "FILE", "write a JSON summary of the run (timings, draw calls)",
         [](Settings& s, const char* v) {
             s.app.reportPath = v;
             return std::string(*v ? "" : "expects a file name");
         }},
        {"--seed", "N",
         "seed of the game's random draws and the autoplay timing (default: the clock; 1 with --autoplay)",
         [](Settings& s, const char* v) {
             char* end = nullptr;
             errno = 0;
             s.seed = std::strtoull(v, &end, 10);
             s.seedGiven = true;
             // strtoull takes "-1" as its wrapped value.
             return std::string((errno || end == v || *end || *v == '-' || std::isspace(static_cast<unsigned char>(*v)))
                                    ? "expects a whole number"
                                    : "");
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
        {"--data-dir", "DIR", "folder of the saves and service logs (default ~/.local/share/steelwind)",
         [](Settings& s, const char* v) {
             s.dataDir = v;
             return std::string(*v ? "" : "expects a folder");
         }},
        {"--region", "gdpr|other|unknown", "consent region to report instead of the system locale's",
         [](Settings& s, const char* v) {
             s.region = v;
             return std::string((s.region == "gdpr" || s.region == "other" || s.region == "unknown")
                                    ? ""
                                    : "expects gdpr, other or unknown");
         }},
        {"--audio-out", "FILE", "also write the game's sound to a WAV file",
         [](Settings& s, const char* v) {
             s.audioOut = v;
             return std::string(*v ? "" : "expects a file name");
         }},
        {"--autoplay", nullptr, "let the built-in player play (through the same pointer input)",
         [](Settings& s, const char*) {
             s.autoplay = true;
             return std::string();
         }},
        {"--levels", "N", "stop after N level results",
         [](Settings& s, const char* v) {
             long long n = 0;
             if (!ParseBounded(v, 1, 100000, n)) return std::string("expects a whole number from 1 to 100000");
             s.levels = static_cast<int>(n);
             return std::string();
         }},
        {"--level", "ID", "play the level with this id (a campaign or boss level) instead of the saved one",
         [](Settings& s, const char* v) {
             s.level = v;
             return std::string(*v ? "" : "expects a level id");
         }},
        {"--icons-out", "DIR", "bake every item and level icon, write them as PNGs into DIR, then stop (needs a GPU)",
         [](Settings& s, const char* v) {
             s.iconsOut = v;
             return std::string(*v ? "" : "expects a folder");
         }},
        {"--open-dialog", "NAME", "open a screen once the menu shows (offer_equipment, offer_boss, levels, equipment; pause in a level)",
         [](Settings& s, const char* v) {
             s.openDialog = v;
             return std::string(game::DialogOpener::Known(v) ? "" : "expects one of offer_equipment, offer_boss, "
                                                                   "levels, equipment, pause, campaign_complete");
         }},
        {"--validate", nullptr, "check every content file and scene, print a summary; exit 3 on errors",
         [](Settings& s, const char*) {
             s.validate = true;
             return std::string();
         }},
        {"--time-scale", "S", "hold the game's time scale at S (0.05..1), e.g. to listen to slow motion",
         [](Settings& s, const char* v) {
             char* end = nullptr;
             const double t = std::strtod(v, &end);
             if (end == v || *end || !(t >= 0.05 && t <= 1.0)) return std::string("expects a number from 0.05 to 1");
             s.holdTimeScale = static_cast<float>(t);
             return std::string();
         }},
        {"--camera", "X,Y,Z,PITCH,YAW", "hold the main camera at this place and heading (degrees), e.g. for a close look",
         [](Settings& s, const char* v) {
             float* p = s.cameraPose;
             char tail = 0;
             if (std::sscanf(v, "%f,%f,%f,%f,%f%c", &p[0], &p[1], &p[2], &p[3], &p[4], &tail) != 5)
                 return std::string("expects five numbers: X,Y,Z,PITCH,YAW (e.g. 0,6,20,15,0)");
             s.holdCamera = true;
             return std::string();
         }},
        {"--notifications", nullptr, "list the scheduled reminder notifications of the data folder, then stop",
         [](Settings& s, const char*) {
             s.notifications = true;
             return std::string();
         }},
        {"--showcase", nullptr, "show the renderer's showcase scene instead of the game",
         [](Settings& s, const char*) {
             s.showcase = true;
             return std::string();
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

namespace {

namespace fs = std::filesystem;
using namespace steelwind;

// 0 when the saves are open (in the folder, or in memory when it is unusable);
// else the exit code: another game holds the folder.
int OpenSaves(const Settings& s, GameRun& run) {
    fs::path dir = s.dataDir.empty() ? sw::DefaultDataDir() : fs::path(s.dataDir);
    std::string error;
    std::unique_ptr<sw::PrefStore> unsaved;
    if (!dir.empty()) run.store = sw::OpenDataFolderStore(dir, &error, &unsaved);
    else error = "no home folder to keep the saves in (use --data-dir DIR)";
    if (!run.store) {
        if (error.find("already running") != std::string::npos) {
            std::fprintf(stderr, "steelwind: %s\n", error.c_str());
            return sw::kExitFailure;
        }
        // The file stays as it is; the session plays on what could be read.
        sw::Log::Error("steelwind: " + error + "; progress of this run will not be saved");
        run.store = unsaved ? std::move(unsaved) : std::make_unique<sw::MemoryPrefStore>();
        run.savesUnusable = true;
    }
    game::PlayerPrefs::SetStore(run.store.get());
    return 0;
}

// Where start-up time goes: seconds per phase, in order, for the report.
struct StartupPhases {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    nlohmann::ordered_json phases = nlohmann::ordered_json::object();
    void Mark(const char* phase) {
        const auto now = std::chrono::steady_clock::now();
        phases[phase] = std::chrono::duration<double>(now - last).count();
        last = now;
    }
};
StartupPhases& Startup() {
    static StartupPhases phases;
    return phases;
}

void MarkPhase(const char* phase) { Startup().Mark(phase); }

// SDL's stand-in video drivers: a "window" on them is seen by nobody.
bool NoDisplayDriver() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}

int PlayerCoinsNow() {
    const game::PlayerCharacter* pc = game::PlayerCharacter::INSTANCE();
    return pc ? pc->PlayerCoins() : 0;
}

// The process's peak resident set (VmHWM), 0 when unknown.
long PeakMemoryKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// The resident set now, split into private memory and mapped files (the GL
// driver's code, e.g. a software rasteriser's compiler library, is the latter).
nlohmann::ordered_json ResidentMemoryKiB() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return j;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1) j["anonymous"] = kib;
        if (std::sscanf(line, "RssFile: %ld kB", &kib) == 1) j["files"] = kib;
    }
    std::fclose(f);
    return j;
}

double StartupSeconds(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// --icons-out: after the first frame (the GPU is up), bakes every icon, writes
// them and prints what a bake costs. False when nothing could be baked or a
// file could not be written.
bool WriteIcons(sw::World& world, const sw::ContentDb& content, const std::string& dir) {
    if (!sw::IconRenderer::Of(world).canBake()) {
        std::fprintf(stderr, "steelwind: --icons-out needs a GPU (run with --offscreen or a window)\n");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool ok = true;
    std::vector<double> seconds;
    const auto started = std::chrono::steady_clock::now();
    const std::vector<game::ItemIcons::Picture> pictures = game::ItemIcons::Of(world).BakeAllForReview(content, seconds);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const game::ItemIcons::Picture& p : pictures) {
        std::string error;
        const std::string path = (fs::path(dir) / (p.name + ".png")).string();
        if (!sw::WritePng(path, p.rgba, p.width, p.height, error)) {
            std::fprintf(stderr, "steelwind: %s\n", error.c_str());
            ok = false;
        }
    }
    // The pictures come in the order of `seconds`: items, then levels, then the sheets.
    std::vector<double> items, levels;
    for (size_t i = 0; i < seconds.size() && i < pictures.size(); ++i)
        (pictures[i].name.rfind("item_", 0) == 0 ? items : levels).push_back(seconds[i] * 1e3);
    for (auto* list : {&items, &levels}) std::sort(list->begin(), list->end());
    auto median = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v[v.size() / 2]; };
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v.back(); };
    std::printf("steelwind: %zu icons baked into %s in %.1f ms: %zu items (median %.2f ms, worst %.2f ms), "
                "%zu levels (median %.2f ms, worst %.2f ms)\n",
                seconds.size(), dir.c_str(), total * 1e3, items.size(), median(items), worst(items), levels.size(),
                median(levels), worst(levels));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
#ifdef __GLIBC__
    // Sound synthesis starts dozens of short-lived threads, and glibc gives
    // each its own heap arena up to eight per core; the scratch they free then
    // stays resident in pieces all run (30 MB here). Two arenas keep the main
    // thread off the workers' lock and cost the synthesis nothing measurable.
    // A MALLOC_ARENA_MAX from the environment still wins.
    if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
    Startup().last = started;
    Settings s;
    if (int rc = Parse(argc, argv, s); rc != 0) return rc < 0 ? 0 : rc;

    GameRun run;
    if (s.validate) {
        game::RegisterGameTypes();
        const int rc = sw::RunValidate(ContentDir(), [&run] { LoadLibraries(ContentDir(), run, sw::SoundLoading::Now); });
        game::MaterialPalette::Uninstall();
        game::UseAnimationLibraryForContent(nullptr);
        return rc;
    }

    if (s.notifications) return game::ListNotifications(s.dataDir.empty() ? sw::DefaultDataDir() : fs::path(s.dataDir));

    // Every launch of a player's game draws anew (reminder texts, crowd, offers);
    // the autoplay player keeps its fixed seed so a run repeats.
    if (!s.seedGiven && !s.autoplay)
        s.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    sw::Random::InitState(s.seed);
    const bool playGame = !s.uiDemo && !s.showcase;
    if (playGame)
        if (int rc = OpenSaves(s, run); rc != 0) return rc;
    Startup().Mark("savesSeconds");

    int rc = sw::kExitOk;
    {
        sw::World world;
        if (s.holdTimeScale >= 0.0f)
            world.beforeFrame = [t = s.holdTimeScale] {
                sw::Time.timeScale = t;
                sw::Time.fixedDeltaTime = 0.02f * t;
            };
        auto* input = world.AddSystem<sw::InputSystem>();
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
        if (playGame) {
            bool audioDevice = s.app.mode == sw::AppMode::Window;
#ifdef __EMSCRIPTEN__
            // A page's fixed-step run (?offscreen) still plays through Web Audio.
            audioDevice = !s.headless;
#endif
            // Without a device or a file nobody hears the mix: the voices only keep time.
            const bool heard = audioDevice || !s.audioOut.empty();
            const fs::path dataDir = s.dataDir.empty() ? sw::DefaultDataDir() : fs::path(s.dataDir);
            auto* mixer = AddGameSystems(world, {s.headless, audioDevice, false, dataDir, s.region, s.autoplay, heard});
            if (!s.audioOut.empty() && !mixer->SetWavOutput(s.audioOut)) return sw::kExitFailure;
            // Only a game a person sees may start the browser; other runs log the link.
            sw::UrlOpener::Shared().launchesPrograms = s.app.mode == sw::AppMode::Window && !NoDisplayDriver();
            Startup().Mark("systemsAndServicesSeconds");
            // A player sees the first frame sooner while the sounds are made on
            // other threads; they fill in within the first seconds. A recorded mix
            // has every sound from the first frame, so it stays frame-for-frame
            // repeatable; a run nobody hears needs only the clips' lengths.
            const sw::SoundLoading soundLoading = !heard                ? sw::SoundLoading::LengthsOnly
                                                  : !s.audioOut.empty() ? sw::SoundLoading::Now
                                                                        : sw::SoundLoading::InBackground;
            if (const int loaded = LoadGame(world, run, soundLoading, &MarkPhase); loaded == 0 && run.savesUnusable) {
                world.CreateGameObject("SaveNotice")->AddComponent<game::SaveNotice>()->Show(
                    game::SaveNotice::kCannotSave);
            } else if (loaded != 0) {
                UnloadGame(world, run);
                game::PlayerPrefs::SetStore(nullptr);
                return loaded;
            }
        } else {
            world.AddSystem<sw::RenderSystem>();
            // ---- UI test screen ----
            if (s.uiDemo) {
                game::BuildUiDemo(world, ContentDir().string());
            } else {
                steelwind::BuildShowcase(world, assets);
            }
            // ---- end UI test screen ----
        }
        if (s.quality == "performant") sw::RenderSettings.set_renderPipeline(sw::RenderPipelineAsset::Performant());

        sw::EventToken levelStartToken = 0;  // --level: listens for the first level start
        if (playGame && !s.level.empty()) {
            const game::LevelAsset* asked = run.content->Asset<game::LevelAsset>(s.level);
            if (!asked) {
                std::fprintf(stderr, "steelwind: --level: no level with the id \"%s\"\n", s.level.c_str());
                UnloadGame(world, run);
                game::PlayerPrefs::SetStore(nullptr);
                return kExitUsage;
            }
            // Once the match has started its saved level (the first level
            // start), switch to the asked one the way the level list does.
            auto levelStarted = std::make_shared<bool>(false);
            levelStartToken = game::LevelEvents::LevelStarted.Subscribe(
                [levelStarted](const game::LevelAsset*) { *levelStarted = true; });
            world.beforeFrame = [before = world.beforeFrame, asked, levelStarted, switched = false]() mutable {
                if (before) before();
                game::LevelManager* lm = game::LevelManager::Instance();
                if (switched || !*levelStarted || !lm) return;
                switched = true;
                if (lm->GetCurrentLevelAsset() == asked) return;
                lm->StartLevel(asked);
                if (game::GameController* gc = game::GameController::Instance()) {
                    if (game::GameController::CurrentState == game::GameState::Menu) {
                        gc->ActivatePlayButton();
                        gc->FocusCharacter();
                    } else {
                        gc->ChangeState(game::GameState::Start);
                    }
                }
            };
        }

        game::AutoplayPlayer* bot = playGame && s.autoplay ? world.AddSystem<game::AutoplayPlayer>(world, s.seed) : nullptr;
        if (s.holdCamera) {
            const float* p = s.cameraPose;
            world.AddSystem<CameraHold>(sw::Vector3(p[0], p[1], p[2]), sw::Quaternion::Euler(p[3], p[4], 0.0f));
        }
        if (playGame && !s.openDialog.empty()) world.AddSystem<game::DialogOpener>(world, s.openDialog);
        // Counts every level result, whoever plays.
        int resultsShown = 0;
        const sw::EventToken resultToken = game::ResultScreen::Shown.Subscribe([&](bool, int) { ++resultsShown; });
        // Until the first frame has been drawn and presented (GL, shaders and the first frame included).
        double startupSeconds = 0.0;
        Startup().Mark("beforeRunSeconds");
        const int startCoins = playGame ? PlayerCoinsNow() : 0;

        sw::AppHooks hooks;
        if (s.levels > 0) hooks.shouldStop = [&] { return resultsShown >= s.levels; };
        bool iconsFailed = false;
        if (playGame && !s.iconsOut.empty())
            hooks.shouldStop = [&] {
                iconsFailed = !WriteIcons(world, *run.content, s.iconsOut);
                return true;
            };
        hooks.firstFrameShown = [&] {
            startupSeconds = StartupSeconds(started);
            Startup().Mark("glAndFirstFrameSeconds");
        };
        const int firstFrame = sw::Time.frameCount;
        hooks.fillReport = [&](sw::RunReport& report) {
            // null when the run ended before its first frame
            report.SetRunInfo("startupSecondsToFirstFrame",
                              startupSeconds > 0.0 ? nlohmann::ordered_json(startupSeconds) : nlohmann::ordered_json());
            report.SetRunInfo("peakMemoryKiB", PeakMemoryKiB());
            report.SetRunInfo("residentAtEndKiB", ResidentMemoryKiB());
            nlohmann::ordered_json& startup = report.section("startup");
            for (auto it = Startup().phases.begin(); it != Startup().phases.end(); ++it)
                startup[it.key()] = it.value();
            // Sounds made in the background: how long until the last one was ready (null: still making).
            const double soundsReady = run.sounds.readySeconds();
            startup["soundsReadySeconds"] =
                soundsReady >= 0.0 ? nlohmann::ordered_json(soundsReady) : nlohmann::ordered_json();
#ifdef __EMSCRIPTEN__
            startup["soundsFromWorker"] = run.sounds.soundsFromPageWorker();
#endif
            if (!playGame) return;
            nlohmann::ordered_json& levels = report.section("levels");
            levels = nlohmann::ordered_json::array();
            int wins = 0;
            size_t levelStart = 0;  // the frames of each result: from the previous result to this one
            if (bot)
                for (const game::AutoplayPlayer::LevelResult& r : bot->results()) {
                    levels.push_back({{"level", r.levelId}, {"outcome", r.won ? "won" : "lost"}, {"stars", r.stars},
                                      {"score", r.score}, {"attempts", r.attempts},
                                      {"attemptsLeft", r.attemptsLeft}});
                    const size_t levelEnd = static_cast<size_t>(std::max(0, r.frame - firstFrame));
                    levels.back()["timings"] = report.Timings(levelStart, levelEnd);
                    levelStart = levelEnd;
                    wins += r.won ? 1 : 0;
                }
            nlohmann::ordered_json& totals = report.section("totals");
            totals["results"] = resultsShown;
            totals["wins"] = wins;
            if (bot) {
                totals["offersShown"] = bot->offers().shown;
                totals["offersAccepted"] = bot->offers().accepted;
                totals["offersDeclined"] = bot->offers().declined;
                totals["bossOffersAccepted"] = bot->bossOffersAccepted();
                std::set<std::string> reached;
                for (const game::AutoplayPlayer::LevelResult& r : bot->results()) reached.insert(r.levelId);
                totals["levelsReached"] = reached.size();
            }
            if (const game::PlayerCharacter* pc = game::PlayerCharacter::INSTANCE()) {
                totals["coins"] = pc->PlayerCoins();
                totals["coinsGained"] = pc->PlayerCoins() - startCoins;
                totals["playerLevel"] = pc->PlayerLevel();
                totals["experience"] = pc->PlayerExp();
            }
        };
        rc = sw::RunApplication(world, s.app, hooks);
        if (rc == sw::kExitOk && iconsFailed) rc = sw::kExitFailure;
        if (rc == 0 && s.app.mode == sw::AppMode::Headless)
            std::printf("steelwind: ran %d frames headless\n", sw::Time.frameCount);
        game::ResultScreen::Shown.Unsubscribe(resultToken);
        if (levelStartToken != 0) game::LevelEvents::LevelStarted.Unsubscribe(levelStartToken);
        if (playGame) UnloadGame(world, run);
    }
    game::PlayerPrefs::SetStore(nullptr);
    return rc;
}
