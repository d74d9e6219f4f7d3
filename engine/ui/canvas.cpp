#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_registry.h"

namespace sw {

// The list is allocated on first use and not freed, so a canvas destroyed during static
// destruction can still erase itself from it.
std::vector<Canvas*>& ui_detail::LiveCanvases() {
    static std::vector<Canvas*>* list = new std::vector<Canvas*>();
    return *list;
}

float Canvas::ScaleFactorFor(Vector2 screen, Vector2 reference, float match) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    // Blending in log2 space makes doubling one axis and halving the other cancel out. A 1080 x
    // 960 window against 1080 x 1920 gives logs 0 and -1; at match 0.5 the blend is -0.5, a factor
    // of about 0.71.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    return std::exp2(Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(match)));
}

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    if (expand && referenceResolution.x > 0.0f && referenceResolution.y > 0.0f && Screen.width > 0 && Screen.height > 0)
        return std::min(static_cast<float>(Screen.width) / referenceResolution.x,
                        static_cast<float>(Screen.height) / referenceResolution.y);
    return ScaleFactorFor({static_cast<float>(Screen.width), static_cast<float>(Screen.height)}, referenceResolution,
                          matchWidthOrHeight);
}

Rect Canvas::canvasRect() const {
    Vector2 size;
    if (renderMode == RenderMode::WorldSpace) {
        const RectTransform* rt = GetComponent<RectTransform>();
        size = rt ? rt->sizeDelta : Vector2(100.0f);
    } else {
        size = Vector2(static_cast<float>(Screen.width), static_cast<float>(Screen.height)) / scaleFactor();
        if (safeArea) {
            // The canvas's origin stays at the screen's centre; only its edges move in.
            const float k = 1.0f / scaleFactor();
            const float left = std::max(0.0f, Screen.safeLeft) * k, right = std::max(0.0f, Screen.safeRight) * k;
            const float top = std::max(0.0f, Screen.safeTop) * k, bottom = std::max(0.0f, Screen.safeBottom) * k;
            const float w = std::max(0.0f, size.x - left - right), h = std::max(0.0f, size.y - top - bottom);
            return {-size.x * 0.5f + left, -size.y * 0.5f + bottom, w, h};
        }
    }
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::textPixelScale() const {
    return renderMode == RenderMode::WorldSpace ? std::max(0.01f, dynamicPixelsPerUnit) : scaleFactor();
}

Camera* Canvas::camera() const {
    if (Camera* c = worldCamera.Get()) return c;
    return Camera::main();
}

bool Canvas::CanvasToScreen(Vector2 p, Vector2& screen) const {
    if (renderMode != RenderMode::WorldSpace) {
        const Vector2 half(static_cast<float>(Screen.width) * 0.5f, static_cast<float>(Screen.height) * 0.5f);
        // In a 540 x 960 window with factor 0.5, canvas point (100, 0) lands on pixel (320, 480).
        screen = half + p * scaleFactor();
        return true;
    }
    Camera* cam = camera();
    if (!cam) return false;
    const Vector3 s = cam->WorldToScreenPoint(transform()->TransformPoint({p.x, p.y, 0.0f}));
    // On failure `screen` is left untouched, so callers must check the result.
    if (s.z <= 0.0f) return false;
    screen = {s.x, s.y};
    return true;
}

bool Canvas::ScreenToCanvas(Vector2 screen, Vector2& p) const {
    if (renderMode != RenderMode::WorldSpace) {
        const Vector2 half(static_cast<float>(Screen.width) * 0.5f, static_cast<float>(Screen.height) * 0.5f);
        p = (screen - half) / scaleFactor();
        return true;
    }
    Camera* cam = camera();
    if (!cam) return false;
    const Ray ray = cam->ScreenPointToRay({screen.x, screen.y, 0.0f});
    const Vector3 n = transform()->forward();
    const float denom = glm::dot(n, ray.direction);
    // The ray runs almost parallel to the canvas plane, and dividing by `denom` would give a huge
    // or infinite distance.
    if (std::fabs(denom) < 1e-6f) return false;
    const float dist = glm::dot(n, transform()->position() - ray.origin) / denom;
    // The plane is met behind the ray's origin.
    if (dist < 0.0f) return false;
    const Vector3 local = transform()->InverseTransformPoint(ray.GetPoint(dist));
    p = {local.x, local.y};
    return true;
}

void Canvas::OnEnable() {
    auto& l = ui_detail::LiveCanvases();
    // The search keeps a canvas listed once even if it is enabled twice in a row.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::OnDisable() {
    auto& l = ui_detail::LiveCanvases();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// Covers a canvas destroyed while still listed; if it has already left, the erase removes nothing.
Canvas::~Canvas() { Canvas::OnDisable(); }

void Canvas::Reflect(Reflector& r) {
    r("renderMode", renderMode);
    r("sortingOrder", sortingOrder);
    r("referenceResolution", referenceResolution);
    r("matchWidthOrHeight", matchWidthOrHeight);
    r("expand", expand);
    r("safeArea", safeArea);
    r("dynamicPixelsPerUnit", dynamicPixelsPerUnit);
    r("worldCamera", worldCamera);
}

void CanvasGroup::Reflect(Reflector& r) {
    r("alpha", alpha);
    r("interactable", interactable);
    r("blocksRaycasts", blocksRaycasts);
}

void ScaleToFit::Reflect(Reflector& r) { r("margin", margin); }

void ScaleToFit::OnDisable() {
    if (RectTransform* rt = GetComponent<RectTransform>()) rt->fitScale = 1.0f;
}

void ScaleToFit::Fit() {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return;
    const Rect own = rt->rect();
    const Rect room = rt->parentRect();
    float k = 1.0f;
    // An element 1000 wide in a parent 800 wide with margin 20 gets 760 / 1000 = 0.76. The tighter
    // axis wins.
    if (own.width > 0.0f) k = std::min(k, std::max(0.0f, room.width - 2.0f * margin) / own.width);
    if (own.height > 0.0f) k = std::min(k, std::max(0.0f, room.height - 2.0f * margin) / own.height);
    // The floor keeps the element from vanishing when the margins use up the parent; below it the
    // element may overflow.
    rt->fitScale = std::max(k, 0.05f);
}

}  // namespace sw
