#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_detail.h"

namespace sw {

// The third coordinate of 1 lets the map's translation column take effect; an affine map keeps it
// at 1, so no divide follows.
Vector2 TransformPoint2D(const Matrix3& m, Vector2 p) {
    const glm::vec3 r = m * glm::vec3(p.x, p.y, 1.0f);
    return {r.x, r.y};
}

namespace ui_detail {

// glm indexes by column first, so m[0] is the image of the x axis, m[1] of the y axis and m[2] the
// translation. With 90 degrees and scale (2, 1), the point (1, 0) lands at (0, 2) plus the
// translation.
Matrix3 Compose(Vector2 translation, float degrees, Vector2 scale) {
    const float rad = degrees * Mathf::Deg2Rad;
    const float c = std::cos(rad), s = std::sin(rad);
    Matrix3 m(1.0f);
    m[0][0] = c * scale.x;
    m[0][1] = s * scale.x;
    m[1][0] = -s * scale.y;
    m[1][1] = c * scale.y;
    m[2][0] = translation.x;
    m[2][1] = translation.y;
    return m;
}

// In a parent rect of {-50, -50, 100, 100}, anchors (0, 0) to (1, 1) with sizeDelta (-20, -20) and
// a centred pivot give size 80 x 80, reference (0, 0) and rect {-40, -40, 80, 80}.
void ComputeLayout(const RectTransform& rt, const Rect& parentRect, Rect& rect, Matrix3& localToParent) {
    const Vector2 pmin = parentRect.min();
    const Vector2 psize = parentRect.size();
    const Vector2 aMin = pmin + rt.anchorMin * psize;
    const Vector2 aMax = pmin + rt.anchorMax * psize;
    const Vector2 size = (aMax - aMin) + rt.sizeDelta;
    // The pivot also picks the point between the anchors from which anchoredPosition is measured.
    const Vector2 reference = aMin + (aMax - aMin) * rt.pivot;
    // Placing the pivot at the origin is what makes scale and rotation act about it.
    rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    const Transform* t = rt.transform();
    const Vector3 s = t->localScale();
    // An identity rotation yields exactly zero without the Euler conversion.
    const float z = t->localRotation() == Quaternion::identity() ? 0.0f : t->localEulerAngles().z;
    localToParent = Compose(reference + rt.anchoredPosition, z, Vector2(s.x, s.y) * (rt.feedbackScale * rt.fitScale));
}

// A nested canvas gives null here, so walks up the tree carry on past it. The object itself must
// not be null.
Canvas* RootCanvasOn(const GameObject* go) {
    Canvas* c = go->GetComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}

// Recurses with RectTransform::rect(), which calls back for its own parent; running out of parents
// ends in an empty rect at the origin.
Rect RectOf(const Transform* t) {
    if (!t) return {};
    if (Canvas* c = RootCanvasOn(t->gameObject())) return c->canvasRect();
    if (const RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) return rt->rect();
    return RectOf(t->parent());
}

// For a map built by Compose the determinant is the product of the two scales, so scale (0, 1)
// gives 0 and is refused, with out left untouched.
bool Invert(const Matrix3& m, Matrix3& out) {
    const float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    if (std::fabs(det) < 1e-12f) return false;
    out = glm::inverse(m);
    return true;
}

}  // namespace ui_detail

using namespace ui_detail;

Rect RectTransform::parentRect() const { return RectOf(transform()->parent()); }

Rect RectTransform::rect() const {
    if (Canvas* c = RootCanvasOn(gameObject())) return c->canvasRect();
    Rect r;
    Matrix3 m;
    ComputeLayout(*this, parentRect(), r, m);
    return r;
}

Matrix3 RectTransform::localToParent() const {
    // Canvas space starts at the root canvas, so its own anchors and scale add nothing.
    if (RootCanvasOn(gameObject())) return Matrix3(1.0f);
    Rect r;
    Matrix3 m;
    ComputeLayout(*this, parentRect(), r, m);
    return m;
}

// Each ancestor's map is multiplied on the left, so the element's own map acts first. Plain
// objects are skipped, matching RectOf, which hands their parent's rect through. Without a root
// canvas the result maps to the space of the topmost RectTransform's parent.
Matrix3 RectTransform::localToCanvas() const {
    Matrix3 m(1.0f);
    for (const Transform* t = transform(); t; t = t->parent()) {
        if (RootCanvasOn(t->gameObject())) return m;
        if (const RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) m = rt->localToParent() * m;
    }
    return m;
}

Canvas* RectTransform::rootCanvas() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = RootCanvasOn(t->gameObject())) return c;
    return nullptr;
}

void RectTransform::GetCanvasCorners(Vector2 out[4]) const {
    const Rect r = rect();
    const Matrix3 m = localToCanvas();
    out[0] = TransformPoint2D(m, {r.x, r.y});
    out[1] = TransformPoint2D(m, {r.x, r.y + r.height});
    out[2] = TransformPoint2D(m, {r.x + r.width, r.y + r.height});
    out[3] = TransformPoint2D(m, {r.x + r.width, r.y});
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    GetCanvasCorners(out);
    Canvas* c = rootCanvas();
    // A corner becomes zero when there is no root canvas or its conversion fails.
    for (int i = 0; i < 4; ++i)
        if (!c || !c->CanvasToScreen(out[i], out[i])) out[i] = Vector2(0.0f);
}

bool RectTransform::GetShownScreenCentre(Vector2& centre) const {
    Vector2 c[4];
    GetScreenCorners(c);
    centre = (c[0] + c[2]) * 0.5f;
    if (std::fabs(c[2].x - c[0].x) < 1.0f || std::fabs(c[2].y - c[0].y) < 1.0f) return false;
    return centre.x >= 0.0f && centre.y >= 0.0f && centre.x <= static_cast<float>(Screen.width) &&
           centre.y <= static_cast<float>(Screen.height);
}

// Solves ComputeLayout's size formula for sizeDelta: in a parent 200 wide with anchors 0.25 and
// 0.75, a size of 150 needs 150 - 100 = 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const Rect p = parentRect();
    const float parentSize = i == 0 ? p.width : p.height;
    sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::SetParentKeepingPlace(Transform* parent) {
    // Where the pivot sits on the canvas now...
    const Vector2 pivotOnCanvas = TransformPoint2D(localToCanvas(), {0.0f, 0.0f});
    // The canvas position above has to be read before this, because localToCanvas follows the
    // current parent.
    transform()->SetParent(parent, false);
    // ...and the anchored position that puts it there under the new parent.
    Matrix3 parentToCanvas(1.0f);
    for (const Transform* t = parent; t; t = t->parent()) {
        if (RootCanvasOn(t->gameObject())) break;
        if (const RectTransform* rt = t->gameObject()->GetComponent<RectTransform>())
            parentToCanvas = rt->localToParent() * parentToCanvas;
    }
    Matrix3 canvasToParent;
    // A new parent chain with a zero scale has no inverse; the element stays re-parented with its
    // old anchored position.
    if (!Invert(parentToCanvas, canvasToParent)) return;
    const Vector2 inParent = TransformPoint2D(canvasToParent, pivotOnCanvas);
    Rect r;
    Matrix3 m;
    const Vector2 saved = anchoredPosition;
    // With a zero anchored position the map sends the pivot to the bare anchor reference, and the
    // distance from there to the target is the position wanted.
    anchoredPosition = Vector2(0.0f);
    ComputeLayout(*this, parentRect(), r, m);
    anchoredPosition = saved;
    anchoredPosition = inParent - TransformPoint2D(m, {0.0f, 0.0f});
}

// The run-time feedbackScale and fitScale are left out on purpose of the reflected set.
void RectTransform::Reflect(Reflector& r) {
    r("anchorMin", anchorMin);
    r("anchorMax", anchorMax);
    r("pivot", pivot);
    r("anchoredPosition", anchoredPosition);
    r("sizeDelta", sizeDelta);
}

}  // namespace sw
