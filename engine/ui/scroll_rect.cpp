#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_detail.h"

namespace sw {

void ScrollRect::Reflect(Reflector& r) {
    r("content", content);
    r("vertical", vertical);
    r("horizontal", horizontal);
    r("inertia", inertia);
    r("decelerationRate", decelerationRate);
    r("scrollSensitivity", scrollSensitivity);
}

Vector2 ScrollRect::ToCanvas(Vector2 d) const {
    const RectTransform* rt = GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    return scale > 0.0f ? d / scale : d;
}

Vector2 ScrollRect::MaxOffset() const {
    const RectTransform* viewport = GetComponent<RectTransform>();
    const RectTransform* c = content.Get();
    if (!viewport || !c) return Vector2(0.0f);
    Vector2 v[4];
    viewport->GetCanvasCorners(v);
    const Vector2 vLo = glm::min(v[0], v[2]), vHi = glm::max(v[0], v[2]);
    // The items' layout rectangles in the content's space: where the list puts
    // them, not how a press or a tween scales them for the moment.
    const Rect area = c->rect();
    const Matrix3 toCanvas = c->localToCanvas();
    bool any = false;
    Vector2 lo(0.0f), hi(0.0f);
    for (Transform* child : c->transform()->children()) {
        if (!child->gameObject()->activeSelf()) continue;
        const RectTransform* item = child->gameObject()->GetComponent<RectTransform>();
        if (!item) continue;
        Rect r;
        Matrix3 placed;
        ui_detail::ComputeLayout(*item, area, r, placed);
        const Vector2 at(placed[2][0], placed[2][1]);  // its pivot; its scale and turn are left out
        for (const Vector2& corner : {r.min(), r.max()}) {
            const Vector2 p = TransformPoint2D(toCanvas, at + corner);
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    }
    if (!any) return Vector2(0.0f);
    // The content stands scrolled by offset_; its far end may come up to the viewport's edge.
    return {horizontal ? std::max(0.0f, offset_.x + (hi.x - vHi.x)) : 0.0f,
            vertical ? std::max(0.0f, offset_.y + (vLo.y - lo.y)) : 0.0f};
}

void ScrollRect::Apply() {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!restKnown_) {
        rest_ = c->anchoredPosition;
        restKnown_ = true;
    }
    c->anchoredPosition = rest_ + Vector2(-offset_.x, offset_.y);
}

void ScrollRect::SetOffset(Vector2 offset) {
    if (!restKnown_) Apply();
    const Vector2 hi = MaxOffset();  // measured where the content stands now
    offset_ = glm::clamp(offset, Vector2(0.0f), hi);
    Apply();
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    dragging_ = true;
    velocity_ = Vector2(0.0f);
    OnDrag(e);
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    const Vector2 d = ToCanvas(e.delta);
    // The content follows the finger: up shows what lies below, left what lies right.
    const Vector2 step(horizontal ? -d.x : 0.0f, vertical ? d.y : 0.0f);
    const Vector2 before = offset_;
    SetOffset(offset_ + step);
    const float dt = Time.unscaledDeltaTime;
    if (dt > 0.0f) velocity_ = glm::mix(velocity_, (offset_ - before) / dt, 0.5f);
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging_ = false;
    if (!inertia) velocity_ = Vector2(0.0f);
}

void ScrollRect::OnScroll(const PointerEventData& e) {
    // Turned away from the user, the wheel brings back what lies above.
    const float step = -e.scroll * scrollSensitivity;
    velocity_ = Vector2(0.0f);
    SetOffset(offset_ + Vector2(vertical ? 0.0f : step, vertical ? step : 0.0f));
}

void ScrollRect::LateUpdate() {
    if (!restKnown_) Apply();
    if (dragging_ || velocity_ == Vector2(0.0f)) return;
    const float dt = Time.unscaledDeltaTime;  // menus scroll at the same pace in slow motion
    const Vector2 before = offset_;
    SetOffset(offset_ + velocity_ * dt);
    velocity_ *= std::pow(decelerationRate, dt);
    // Stopped by an end, or slower than a unit a second: at rest.
    for (int i = 0; i < 2; ++i)
        if (offset_[i] == before[i] || std::fabs(velocity_[i]) < 1.0f) velocity_[i] = 0.0f;
}

}  // namespace sw
