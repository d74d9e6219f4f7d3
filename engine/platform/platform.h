// The application loop: a portrait window (resizable, high-DPI aware), an
// offscreen GL run for screenshots and timings, or a headless run with no
// window, GL or audio. Only this module talks to SDL's video and events.
//
//   sw::AppOptions o; o.mode = sw::AppMode::Offscreen; o.screenshotPath = "shot.png"; o.screenshotAt = 2;
//   return sw::RunApplication(world, o);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/run_report.h"

namespace sw {

enum class AppMode { Window, Offscreen, Headless };

struct AppOptions {
    AppMode mode = AppMode::Window;
    double seconds = -1.0;       // stop after this much real game time (unscaled); < 0 runs on
    std::string screenshotPath;  // write a PNG of the frame at `screenshotAt` and stop
    double screenshotAt = 0.0;
    std::string reportPath;      // write the run's JSON report here at the end
    int width = 540;             // window size in points (portrait)
    int height = 960;
    std::string title = "Steelwind Arena";
};

struct AppHooks {
    // Asked after every frame; true ends the run (e.g. after N level results).
    std::function<bool()> shouldStop;
    // Called once before the report is written, to add sections.
    std::function<void(RunReport&)> fillReport;
    // Called once, right after the first frame has been drawn and presented.
    std::function<void()> firstFrameShown;
};

// Exit codes of a run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // no display, no GL, a file that could not be written

// Runs `world` until it is closed or a stop condition holds. Adds an
// InputSystem and a RenderSystem to the world if it has none. The world's
// frames: Window mode uses the real clock, paced to Time.targetFrameRate (60
// when unset); Offscreen and Headless step a fixed world.headlessDelta so runs
// repeat exactly. Every run ends with World::ApplicationQuit. Offscreen runs
// time the GPU's work apart from the CPU's (RenderSystem::set_measureGpuWait);
// the report's "startup" section gets the seconds taken to open GL and to
// start the renderer.
int RunApplication(World& world, const AppOptions& options, const AppHooks& hooks = {});

// Writes RGBA8 pixels (top row first) as a PNG.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);

// An OpenGL ES 3.0 context without a display (SDL's offscreen driver over EGL),
// for tests and tools that render. `ok()` is false, with `error()`, where none
// can be made.
class OffscreenGl {
public:
    OffscreenGl(int width, int height);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    void Swap();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace sw
