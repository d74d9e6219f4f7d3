// Shared by the layout pass and RectTransform's on-demand queries (private).
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace sw::ui_detail {

// The element's rect (own space) and its map to the parent's space, given the
// parent's rect.
void ComputeLayout(const RectTransform& rt, const Rect& parentRect, Rect& rect, Matrix3& localToParent);
// T(translation) * R(degrees about z) * S(scale).
Matrix3 Compose(Vector2 translation, float degrees, Vector2 scale);
// A root canvas on this object, or null.
Canvas* RootCanvasOn(const GameObject* go);
// The rect of any object of a UI tree in its own space: a root canvas's size,
// a RectTransform's rect, or (for a plain object) its parent's rect.
Rect RectOf(const Transform* t);
// Inverse of an affine 2D map; false when it is degenerate (a zero scale).
bool Invert(const Matrix3& m, Matrix3& out);

}  // namespace sw::ui_detail
