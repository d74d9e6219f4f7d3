#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"

namespace sw {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Letters, digits and function keys map by offset, so 'c' becomes Key::A + 2. This needs the Key
// enumerators of each run to stay contiguous and in SDL's order. A key without a mapping gives
// Key::None.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;  // Android's back button arrives as AC_BACK
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftCtrl;
        case SDLK_RCTRL: return Key::RightCtrl;
        default: return Key::None;
    }
}

// Systems the world already has are kept, so a caller may install its own beforehand.
void EnsureSystems(World& world) {
    if (!world.GetSystem<InputSystem>()) world.AddSystem<InputSystem>();
    if (!world.GetSystem<RenderSystem>()) world.AddSystem<RenderSystem>();
}

// The small tolerance absorbs rounding in summed frame times: a total a hair under 1.0 still meets
// a limit of 1. A negative limit never ends the run.
bool TimeUp(const AppOptions& o) { return o.seconds >= 0.0 && Time.unscaledTime + 1e-9 >= o.seconds; }

int Finish(World& world, const AppOptions& o, const AppHooks& hooks, RunReport& report) {
    // The world quits even when no report is wanted, and before fillReport runs, so the hook sees
    // the state after shutdown callbacks.
    world.ApplicationQuit();
    if (o.reportPath.empty()) return kExitOk;
    if (hooks.fillReport) hooks.fillReport(report);
    std::string error;
    if (!report.Write(o.reportPath, error)) {
        Log::Error("steelwind: " + error);
        return kExitFailure;
    }
    return kExitOk;
}

int RunHeadless(World& world, const AppOptions& o, const AppHooks& hooks) {
    EnsureSystems(world);
    RunReport report;
    report.SetRunInfo("mode", "headless");
    report.SetRunInfo("frameDelta", world.headlessDelta);
    if (!o.screenshotPath.empty()) Log::Warning("steelwind: --screenshot needs a GL run (--offscreen); ignored headless");
    // Without a stop condition a headless run would never end: one second by default.
    AppOptions opts = o;
    if (opts.seconds < 0.0 && !hooks.shouldStop) opts.seconds = 1.0;
    bool first = true;
    const bool keepTimings = !o.reportPath.empty();  // only a report reads them
    while (!TimeUp(opts)) {
        const auto t0 = Clock::now();
        world.Frame(world.headlessDelta);
        if (keepTimings) report.AddFrame(Seconds(Clock::now() - t0), 0.0, 0, 0);
        if (first && hooks.firstFrameShown) hooks.firstFrameShown();
        first = false;
        if (hooks.shouldStop && hooks.shouldStop()) break;
    }
    return Finish(world, opts, hooks, report);
}

// Releases what was acquired, in reverse order: context, window, then subsystems. Each step is
// guarded, so a session that OpenGl left half built is cleaned up as well.
struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool videoUp = false;
    ~SdlSession() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

void NoDisplay(const std::string& why) {
    std::fprintf(stderr,
                 "steelwind: no display to open a window on (%s).\n"
                 "  Run with --headless to play without a window, GL or audio, or with --offscreen to render\n"
                 "  without a display (for example: steelwind --offscreen --screenshot shot.png --at 2).\n",
                 why.c_str());
}

// Opens SDL video, a window and a GLES 3.0 context. Offscreen uses SDL's offscreen driver (EGL).
bool OpenGl(SdlSession& s, bool offscreen, int width, int height, const std::string& title, bool resizable,
            std::string& error, bool& noDisplay) {
    noDisplay = false;
    const char* envDriver = std::getenv("SDL_VIDEODRIVER");
    if (offscreen) {
        // Override priority makes this hint win over an SDL_VIDEODRIVER set in the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (!envDriver || !*envDriver) {
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        // Checked only when the user named no driver. Failing here, before SDL starts, gives a
        // clear message instead of a fallback to a driver that shows nothing.
        if ((!x || !*x) && (!wl || !*wl)) {
            noDisplay = true;
            error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // noDisplay selects the advice printed by RunWithGl; an offscreen run needs no display, so
        // its failure is reported as an ordinary error.
        noDisplay = !offscreen;
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Set as soon as the init succeeds, so that every later early return still shuts the
    // subsystems down.
    s.videoUp = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL may settle on a driver with no visible output. That counts as having no display unless
    // the user asked for it through SDL_VIDEODRIVER.
    if (!offscreen && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(envDriver && *envDriver)) {
        noDisplay = true;
        error = std::string("SDL found only its ") + driver + " video driver";
        return false;
    }
    // These attributes must be set before the window is created, since SDL uses them to choose its
    // pixel format and context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (offscreen) flags |= SDL_WINDOW_HIDDEN;
    s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!s.window) {
        error = std::string("cannot create a window: ") + SDL_GetError();
        return false;
    }
    s.gl = SDL_GL_CreateContext(s.window);
    if (!s.gl) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.gl);
    SDL_GL_SetSwapInterval(0);  // the loop paces itself to the target frame rate
    return true;
}

void UpdateScreenSize(SDL_Window* w) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // An empty drawable leaves the last usable size in Screen, so later scaling never sees zero.
    if (dw > 0 && dh > 0) {
        Screen.width = dw;
        Screen.height = dh;
    }
}

int RunWithGl(World& world, const AppOptions& o, const AppHooks& hooks) {
    const bool offscreen = o.mode == AppMode::Offscreen;
    SdlSession s;
    std::string error;
    bool noDisplay = false;
    const auto openStarted = Clock::now();
    if (!OpenGl(s, offscreen, o.width, o.height, o.title, !offscreen, error, noDisplay)) {
        if (noDisplay)
            NoDisplay(error);
        else
            std::fprintf(stderr, "steelwind: %s\n  --headless runs without GL.\n", error.c_str());
        return kExitFailure;
    }
    UpdateScreenSize(s.window);
    EnsureSystems(world);
    InputSystem* input = world.GetSystem<InputSystem>();
    RenderSystem* render = world.GetSystem<RenderSystem>();
    const auto glOpened = Clock::now();
    if (offscreen) render->set_measureGpuWait(true);
    if (!render->AttachGpu(error)) {
        std::fprintf(stderr, "steelwind: the renderer cannot start: %s\n", error.c_str());
        return kExitFailure;
    }

    const auto gpuReady = Clock::now();
    world.PrepareSystemsToDraw();
    render->WarmGpu();  // at load, behind the start-up, rather than in the first frame

    RunReport report;
    report.section("startup")["openGlSeconds"] = Seconds(glOpened - openStarted);
    report.section("startup")["rendererInitSeconds"] = Seconds(gpuReady - glOpened);
    report.section("startup")["rendererWarmSeconds"] = Seconds(Clock::now() - gpuReady);
    report.SetRunInfo("mode", offscreen ? "offscreen" : "window");
    report.SetRunInfo("width", Screen.width);
    report.SetRunInfo("height", Screen.height);
    report.SetRunInfo("renderer", "GLES3");

    bool minimised = false, unfocused = false, paused = false, quit = false;
    auto setPaused = [&]() {
        const bool p = minimised || unfocused;
        if (p == paused) return;
        paused = p;
        if (p) input->QueueReleaseAll();
        world.ApplicationPause(p);
    };
    float pointScale = 1.0f;  // drawable pixels per window point (high-DPI)
    auto refreshScale = [&]() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(s.window, &ww, &wh);
        UpdateScreenSize(s.window);
        pointScale = ww > 0 ? static_cast<float>(Screen.width) / static_cast<float>(ww) : 1.0f;
    };
    refreshScale();

    auto last = Clock::now();
    auto nextFrame = last;
    bool firstShown = false;
    int exitCode = kExitOk;
    bool screenshotDone = false;
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_APP_WILLENTERBACKGROUND: minimised = true; setPaused(); break;
                case SDL_APP_DIDENTERFOREGROUND: minimised = false; setPaused(); break;
                case SDL_WINDOWEVENT:
                    if (offscreen) break;
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED: refreshScale(); break;
                        case SDL_WINDOWEVENT_MINIMIZED: minimised = true; setPaused(); break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED: minimised = false; setPaused(); break;
                        case SDL_WINDOWEVENT_FOCUS_LOST: unfocused = true; setPaused(); break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused = false; setPaused(); break;
                        default: break;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                    input->QueuePointerButton(e.type == SDL_MOUSEBUTTONDOWN,
                                              Vector2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) *
                                                  pointScale);
                    break;
                case SDL_MOUSEWHEEL:
                    if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                    input->QueueScroll(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                                                     : e.wheel.y));
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                    input->QueuePointerMove(Vector2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) *
                                            pointScale);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    const Vector2 p(e.tfinger.x * static_cast<float>(Screen.width),
                                    e.tfinger.y * static_cast<float>(Screen.height));
                    const auto phase = e.type == SDL_FINGERDOWN   ? InputSystem::FingerPhase::Down
                                       : e.type == SDL_FINGERUP ? InputSystem::FingerPhase::Up
                                                                : InputSystem::FingerPhase::Move;
                    input->QueueFinger(static_cast<int64_t>(e.tfinger.fingerId), phase, p);
                    break;
                }
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat) break;
                    input->QueueKey(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                    break;
                default: break;
            }
        }
        if (quit) break;
        if (paused) {
            // Nothing runs while the game is away; the clock restarts on return.
            SDL_WaitEventTimeout(nullptr, 100);
            last = nextFrame = Clock::now();
            continue;
        }

        const auto t0 = Clock::now();
        const double dt = offscreen ? world.headlessDelta : std::min(Seconds(t0 - last), 0.25);
        last = t0;
        world.Frame(dt);
        const auto t1 = Clock::now();
        // The picture is read before presenting: after a swap the back buffer's content is undefined.
        const bool shotDue =
            !o.screenshotPath.empty() && !screenshotDone && Time.unscaledTime + 1e-9 >= o.screenshotAt;
        if (shotDue) {
            std::vector<uint8_t> px;
            int w = 0, h = 0;
            error.clear();
            if (!render->ReadPixels(px, w, h) || !WritePng(o.screenshotPath, px, w, h, error)) {
                std::fprintf(stderr, "steelwind: screenshot failed: %s\n",
                             error.empty() ? "the frame could not be read" : error.c_str());
                exitCode = kExitFailure;
            } else {
                std::printf("steelwind: wrote %s (%dx%d) at %.2f s\n", o.screenshotPath.c_str(), w, h,
                            Time.unscaledTime);
            }
            screenshotDone = true;
        }
        const auto t1b = Clock::now();
        SDL_GL_SwapWindow(s.window);
        const auto t2 = Clock::now();
        // Simulation, our own drawing work, the time inside the driver's draw calls and the wait
        // for the GPU (its sync points and the present), each apart.
        const double gpuWait = render->stats().gpuWaitSeconds;
        const double driverDraw = render->stats().driverDrawSeconds;
        const double renderCpu = std::max(0.0, render->lastRenderSeconds() - gpuWait - driverDraw);
        if (!o.reportPath.empty())  // only a report reads them
            report.AddFrame(std::max(0.0, Seconds(t1 - t0) - render->lastRenderSeconds()), renderCpu,
                            render->stats().drawCalls, render->stats().triangles, gpuWait + Seconds(t2 - t1b),
                            driverDraw);
        if (!firstShown && hooks.firstFrameShown) hooks.firstFrameShown();
        firstShown = true;
        if (screenshotDone) break;
        if (TimeUp(o)) break;
        if (hooks.shouldStop && hooks.shouldStop()) break;

        if (!offscreen) {
            // Frame pacing: sleep to the next slot of the target rate; a late frame does not bunch up the next.
            const int fps = Time.targetFrameRate > 0 ? Time.targetFrameRate : 60;
            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            nextFrame += period;
            const auto now = Clock::now();
            if (nextFrame < now - period) nextFrame = now;
            std::this_thread::sleep_until(nextFrame);
        }
    }
    if (quit) Log::Debug("steelwind: window closed");
    report.SetRunInfo("quality", RenderSettings.renderPipeline()->name);
    const int rc = Finish(world, o, hooks, report);
    render->DetachGpu();  // GL objects go while the context is still current
    return exitCode != kExitOk ? exitCode : rc;
}

}  // namespace

int RunApplication(World& world, const AppOptions& options, const AppHooks& hooks) {
    if (options.mode == AppMode::Headless) return RunHeadless(world, options, hooks);
    return RunWithGl(world, options, hooks);
}

// ---------------------------------------------------------------- offscreen context for tests

struct OffscreenGl::Impl {
    // Kept behind Impl so that the public header needs no SDL types.
    SdlSession s;
};

OffscreenGl::OffscreenGl(int width, int height) : impl_(std::make_unique<Impl>()) {
    bool noDisplay = false;
    // On failure error_ holds the reason, and whatever was opened stays in the session until this
    // object is destroyed.
    ok_ = OpenGl(impl_->s, true, width, height, "steelwind-test", false, error_, noDisplay);
    // This changes the global Screen, which code outside this object reads too.
    if (ok_) UpdateScreenSize(impl_->s.window);
}

// Defaulted here because unique_ptr can delete Impl only where its definition is complete.
OffscreenGl::~OffscreenGl() = default;

void OffscreenGl::Swap() {
    if (ok_) SDL_GL_SwapWindow(impl_->s.window);
}

}  // namespace sw
