// The application loop in a browser page: one world frame per
// requestAnimationFrame, drawn through WebGL 2 into the page's #canvas, fed by
// the page's touch, mouse, key, resize and visibility events (emscripten's
// html5.h). Built instead of application.cpp for the web.
//
// The canvas fills the viewport; its drawing buffer is the CSS size times the
// device pixel ratio, so a phone draws at its real resolution. The first
// finger is the pointer (the input system ignores the others). A hidden tab
// pauses the game; the clock restarts when it shows again. The phone's back
// gesture reaches the game as the Escape key through sw_web_back(), called by
// the page. AppMode::Offscreen (the page's ?offscreen) steps a fixed
// world.headlessDelta per animation frame instead of the real time between
// frames, as the native offscreen run does: a slow browser then plays slower
// but the same, frame for frame (the browser tests and the benchmark page).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render_system.h"

namespace sw {

namespace {

constexpr const char* kCanvas = "#canvas";

struct WebRun {
    World* world = nullptr;
    AppOptions options;
    AppHooks hooks;
    InputSystem* input = nullptr;
    RenderSystem* render = nullptr;
    RunReport report;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    double lastMs = 0.0;
    double pixelRatio = 1.0;  // drawing-buffer pixels per CSS pixel
    bool hidden = false;
    bool firstShown = false;
    bool finished = false;
};

WebRun* g_run = nullptr;

// Canvas size: the CSS box times the device pixel ratio.
void Resize(WebRun& r) {
    double cssW = 0.0, cssH = 0.0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    r.pixelRatio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int w = std::max(1, static_cast<int>(cssW * r.pixelRatio + 0.5));
    const int h = std::max(1, static_cast<int>(cssH * r.pixelRatio + 0.5));
    emscripten_set_canvas_element_size(kCanvas, w, h);
    Screen.width = w;
    Screen.height = h;
}

Vector2 CanvasPixels(const WebRun& r, long x, long y) {
    return Vector2(static_cast<float>(x), static_cast<float>(y)) * static_cast<float>(r.pixelRatio);
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& r = *static_cast<WebRun*>(user);
    const auto phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? InputSystem::FingerPhase::Down
                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? InputSystem::FingerPhase::Move
                                                            : InputSystem::FingerPhase::Up;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        r.input->QueueFinger(static_cast<int64_t>(t.identifier), phase, CanvasPixels(r, t.targetX, t.targetY));
    }
    return EM_TRUE;  // no emulated mouse events, no scrolling or zooming of the page
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& r = *static_cast<WebRun*>(user);
    const Vector2 p = CanvasPixels(r, e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        r.input->QueuePointerMove(p);
        return EM_FALSE;
    }
    if (e->button != 0) return EM_FALSE;
    r.input->QueuePointerButton(type == EMSCRIPTEN_EVENT_MOUSEDOWN, p);
    return EM_TRUE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
    auto& r = *static_cast<WebRun*>(user);
    // Browsers report pixels (mode 0), lines (1) or pages (2); a notch is about 100 pixels or 3 lines.
    const double unit = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
    r.input->QueueScroll(static_cast<float>(-e->deltaY / unit));
    return EM_TRUE;
}

Key MapKey(const char* code) {
    const std::string c(code);
    if (c.size() == 4 && c.rfind("Key", 0) == 0 && c[3] >= 'A' && c[3] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (c[3] - 'A'));
    if (c.size() == 6 && c.rfind("Digit", 0) == 0 && c[5] >= '0' && c[5] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (c[5] - '0'));
    if (c.size() >= 2 && c[0] == 'F' && c.size() <= 3) {
        const int n = std::atoi(c.c_str() + 1);
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
    }
    static const std::pair<const char*, Key> named[] = {
        {"Space", Key::Space},       {"Enter", Key::Return},          {"Escape", Key::Escape},
        {"Tab", Key::Tab},           {"Backspace", Key::Backspace},   {"ArrowLeft", Key::Left},
        {"ArrowRight", Key::Right},  {"ArrowUp", Key::Up},            {"ArrowDown", Key::Down},
        {"ShiftLeft", Key::LeftShift}, {"ShiftRight", Key::RightShift}, {"ControlLeft", Key::LeftCtrl},
        {"ControlRight", Key::RightCtrl},
    };
    for (const auto& [name, key] : named)
        if (c == name) return key;
    return Key::None;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& r = *static_cast<WebRun*>(user);
    const Key k = MapKey(e->code);
    if (k == Key::None || e->repeat) return EM_FALSE;
    r.input->QueueKey(k, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

void SetHidden(WebRun& r, bool hidden) {
    if (hidden == r.hidden) return;
    r.hidden = hidden;
    if (hidden) r.input->QueueReleaseAll();
    r.world->ApplicationPause(hidden);
    r.lastMs = emscripten_get_now();
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    SetHidden(*static_cast<WebRun*>(user), e->hidden != 0);
    return EM_FALSE;
}

// Leaving or reloading the page: the game pauses (and saves) as for a hidden tab.
const char* OnBeforeUnload(int, const void*, void* user) {
    SetHidden(*static_cast<WebRun*>(user), true);
    return nullptr;  // no "leave this page?" question
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    Resize(*static_cast<WebRun*>(user));
    return EM_FALSE;
}

bool TimeUp(const AppOptions& o) { return o.seconds >= 0.0 && Time.unscaledTime + 1e-9 >= o.seconds; }

void Finish(WebRun& r) {
    r.finished = true;
    emscripten_cancel_main_loop();
    r.world->ApplicationQuit();
    int rc = kExitOk;
    if (!r.options.reportPath.empty()) {
        if (r.hooks.fillReport) r.hooks.fillReport(r.report);
        std::string error;
        if (!r.report.Write(r.options.reportPath, error)) {
            Log::Error("steelwind: " + error);
            rc = kExitFailure;
        }
    }
    // The page may read the report from the virtual file system now.
    EM_ASM({ if (Module.onRunEnd) Module.onRunEnd($0); }, rc);
}

void Step(void* user) {
    auto& r = *static_cast<WebRun*>(user);
    if (r.finished || r.hidden) return;
    const double nowMs = emscripten_get_now();
    const double dt = r.options.mode == AppMode::Offscreen ? r.world->headlessDelta
                                                           : std::clamp((nowMs - r.lastMs) / 1000.0, 0.0, 0.25);
    r.lastMs = nowMs;
    const double t0 = emscripten_get_now();
    r.world->Frame(dt);
    const double t1 = emscripten_get_now();
    const double frameSeconds = (t1 - t0) / 1000.0;
    const double renderSeconds = r.render->lastRenderSeconds();
    // WebGL queues its work; the browser composites after this callback returns,
    // so there is no wait for the GPU to measure here.
    r.report.AddFrame(std::max(0.0, frameSeconds - renderSeconds),
                      std::max(0.0, renderSeconds - r.render->stats().driverDrawSeconds), r.render->stats().drawCalls,
                      r.render->stats().triangles, 0.0, r.render->stats().driverDrawSeconds);
    if (!r.firstShown) {
        r.firstShown = true;
        if (r.hooks.firstFrameShown) r.hooks.firstFrameShown();
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    }
    if (TimeUp(r.options) || (r.hooks.shouldStop && r.hooks.shouldStop())) Finish(r);
}

}  // namespace

int RunApplication(World& world, const AppOptions& options, const AppHooks& hooks) {
    if (!world.GetSystem<InputSystem>()) world.AddSystem<InputSystem>();
    if (!world.GetSystem<RenderSystem>()) world.AddSystem<RenderSystem>();
    auto run = std::make_unique<WebRun>();
    WebRun& r = *run;
    r.world = &world;
    r.options = options;
    r.hooks = hooks;
    r.input = world.GetSystem<InputSystem>();
    r.render = world.GetSystem<RenderSystem>();

    const double openStarted = emscripten_get_now();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the renderer does its own multisampling
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    r.gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (r.gl <= 0) {
        std::fprintf(stderr, "steelwind: this browser gives no WebGL 2 context (error %d)\n", static_cast<int>(r.gl));
        EM_ASM({ if (Module.onRunEnd) Module.onRunEnd(1); });
        return kExitFailure;
    }
    emscripten_webgl_make_context_current(r.gl);
    Resize(r);
    const double glOpened = emscripten_get_now();
    std::string error;
    if (!r.render->AttachGpu(error)) {
        std::fprintf(stderr, "steelwind: the renderer cannot start: %s\n", error.c_str());
        EM_ASM({ if (Module.onRunEnd) Module.onRunEnd(1); });
        return kExitFailure;
    }
    const double gpuReady = emscripten_get_now();
    world.PrepareSystemsToDraw();
    r.render->WarmGpu();  // at load, behind the start-up, rather than in the first frame
    r.report.section("startup")["openGlSeconds"] = (glOpened - openStarted) / 1000.0;
    r.report.section("startup")["rendererInitSeconds"] = (gpuReady - glOpened) / 1000.0;
    r.report.section("startup")["rendererWarmSeconds"] = (emscripten_get_now() - gpuReady) / 1000.0;
    r.report.SetRunInfo("mode", options.mode == AppMode::Offscreen ? "web-fixed-step" : "web");
    r.report.SetRunInfo("frameDelta", options.mode == AppMode::Offscreen ? nlohmann::ordered_json(world.headlessDelta)
                                                                         : nlohmann::ordered_json());
    r.report.SetRunInfo("width", Screen.width);
    r.report.SetRunInfo("height", Screen.height);
    r.report.SetRunInfo("renderer", "WebGL2");

    emscripten_set_touchstart_callback(kCanvas, &r, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, &r, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, &r, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, &r, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, &r, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &r, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, &r, EM_TRUE, OnMouse);
    emscripten_set_wheel_callback(kCanvas, &r, EM_TRUE, OnWheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &r, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &r, EM_TRUE, OnKey);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &r, EM_TRUE, OnResize);
    emscripten_set_visibilitychange_callback(&r, EM_TRUE, OnVisibility);
    emscripten_set_beforeunload_callback(&r, OnBeforeUnload);
    EmscriptenVisibilityChangeEvent vis;
    if (emscripten_get_visibility_status(&vis) == EMSCRIPTEN_RESULT_SUCCESS && vis.hidden) SetHidden(r, true);

    r.lastMs = emscripten_get_now();
    g_run = run.release();
    // The browser calls Step on every animation frame. Simulating an infinite
    // loop keeps the caller's stack (and the world living on it) in place.
    emscripten_set_main_loop_arg(Step, g_run, 0, EM_TRUE);
    return kExitOk;  // not reached
}

// ---------------------------------------------------------------- offscreen context for tests

struct OffscreenGl::Impl {};

OffscreenGl::OffscreenGl(int, int) { error_ = "no offscreen GL context in a browser page"; }
OffscreenGl::~OffscreenGl() = default;
void OffscreenGl::Swap() {}

}  // namespace sw

// The page's safe-area insets (CSS pixels): the notch, camera cut-out and rounded corners.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_web_safe_area(double left, double top, double right, double bottom) {
    const double k = sw::g_run ? sw::g_run->pixelRatio : std::max(1.0, emscripten_get_device_pixel_ratio());
    sw::Screen.safeLeft = static_cast<float>(std::max(0.0, left) * k);
    sw::Screen.safeTop = static_cast<float>(std::max(0.0, top) * k);
    sw::Screen.safeRight = static_cast<float>(std::max(0.0, right) * k);
    sw::Screen.safeBottom = static_cast<float>(std::max(0.0, bottom) * k);
}

// The phone's back gesture, as the page sees it (a history step back): the Escape key, pressed and released.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_web_back() {
    if (!sw::g_run || sw::g_run->finished) return;
    sw::g_run->input->QueueKey(sw::Key::Escape, true);
    sw::g_run->input->QueueKey(sw::Key::Escape, false);
}
