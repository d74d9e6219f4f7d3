// A scrolling list: drag inside the viewport (this object, usually with a
// RectMask2D) and the content slides with the finger, keeps gliding when let
// go, and stops at its ends; the mouse wheel scrolls it too. Vertical by
// default. The content's extent is the union of its children's layout
// rectangles, so a list that only places its items (never sizes its
// container) still scrolls exactly far enough.
#pragma once

#include "engine/core/gameobject.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"

namespace sw {

class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    // Share of the glide speed left after one second.
    float decelerationRate = 0.135f;
    // Canvas units one mouse-wheel notch scrolls.
    float scrollSensitivity = 90.0f;

    // How far the content is scrolled from where it was authored, in canvas
    // units (positive: moved up or left, showing what lay below or right).
    Vector2 offset() const { return offset_; }
    Vector2 velocity() const { return velocity_; }
    void SetOffset(Vector2 offset);

    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;
    void LateUpdate() override;
    void Reflect(Reflector& r) override;

private:
    Vector2 ToCanvas(Vector2 screenDelta) const;
    // The offsets the content may take: from 0 to this, per axis.
    Vector2 MaxOffset() const;
    void Apply();

    Vector2 offset_{0.0f};
    Vector2 velocity_{0.0f};
    Vector2 rest_{0.0f};  // the content's authored anchored position
    bool restKnown_ = false;
    bool dragging_ = false;
};

}  // namespace sw
