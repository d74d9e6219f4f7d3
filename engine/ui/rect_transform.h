// The 2D layout of a UI element: anchors in the parent's rectangle, a pivot,
// an anchored position and a size delta. It sits beside the object's
// Transform, which keeps the element's sibling order, its scale (x, y) and its
// rotation about z; the Transform's position is not used by UI layout.
//
// Units are canvas units: a screen canvas is 1080 x 1920 of them at the
// reference resolution whatever the window's pixels (see Canvas).
#pragma once

#include <glm/mat3x3.hpp>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"

namespace sw {

class Canvas;

// An axis-aligned rectangle: x, y is the bottom-left corner.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// 2D affine maps (column vectors, homogeneous z = 1).
using Matrix3 = glm::mat3;
Vector2 TransformPoint2D(const Matrix3& m, Vector2 p);

class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    // A run-time scale on top of the Transform's, for press feedback and the
    // like; not authored, never copied.
    float feedbackScale = 1.0f;
    // A run-time scale that shrinks the element to fit its parent (ScaleToFit).
    float fitScale = 1.0f;

    // The rectangle in the element's own space (the pivot is the origin).
    Rect rect() const;
    // The parent's rectangle in the parent's own space; a canvas root's rect
    // is the canvas's size.
    Rect parentRect() const;
    // Element space -> parent space.
    Matrix3 localToParent() const;
    // Element space -> the root canvas's space (origin at the canvas centre).
    Matrix3 localToCanvas() const;
    // The corners in root canvas space: bottom-left, top-left, top-right, bottom-right.
    void GetCanvasCorners(Vector2 out[4]) const;
    // The corners in screen pixels (bottom-left origin), for the element's root canvas.
    void GetScreenCorners(Vector2 out[4]) const;
    // The centre in screen pixels; false when the element is scaled away (less
    // than a pixel across) or its centre is off the screen, so nobody could press it.
    bool GetShownScreenCentre(Vector2& centre) const;
    // The root canvas above (or on) this element, or null.
    Canvas* rootCanvas() const;

    // Sets the size along one axis so the anchors stay where they are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Re-parents and moves the anchored position so the element keeps its place
    // on the canvas (anchors, size and pivot are unchanged).
    void SetParentKeepingPlace(Transform* parent);

    void Reflect(Reflector& r) override;
};

}  // namespace sw
