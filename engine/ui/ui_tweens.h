// Tween shortcuts for UI elements. Each targets the component it changes, so
// DOKill(image) or DOKill(rectTransform) stops it and it dies with it.
#pragma once

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sw {

Tween DOFade(Graphic* g, float endAlpha, float duration);
Tween DOColor(Graphic* g, const Color& end, float duration);
Tween DOFade(CanvasGroup* g, float endAlpha, float duration);
Tween DOFillAmount(Image* image, float end, float duration);
Tween DOAnchorPos(RectTransform* rt, const Vector2& end, float duration);
Tween DOAnchorPosX(RectTransform* rt, float end, float duration);
Tween DOAnchorPosY(RectTransform* rt, float end, float duration);
Tween DOSizeDelta(RectTransform* rt, const Vector2& end, float duration);

}  // namespace sw
