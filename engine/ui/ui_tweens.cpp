/*
 * Builds tweens that change one field of a UI component through a getter and a setter. A null
 * component yields a default Tween and starts nothing. The lambdas hold the raw pointer, so the
 * SetTarget call at the end matters: it ties the tween's life to the component that is written to.
 */
#include "engine/ui/ui_tweens.h"

namespace sw {

Tween DOFade(Graphic* g, float endAlpha, float duration) {
    if (!g) return {};
    return Tweens::ToAlpha([g] { return g->color; }, [g](Color c) { g->color = c; }, endAlpha, duration).SetTarget(g);
}

Tween DOColor(Graphic* g, const Color& end, float duration) {
    if (!g) return {};
    return Tweens::To([g] { return g->color; }, [g](Color c) { g->color = c; }, end, duration).SetTarget(g);
}

// Changes the group's own alpha and leaves the colours of the graphics under it alone.
Tween DOFade(CanvasGroup* g, float endAlpha, float duration) {
    if (!g) return {};
    return Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, endAlpha, duration).SetTarget(g);
}

Tween DOFillAmount(Image* image, float end, float duration) {
    if (!image) return {};
    // Only the end is clamped: asking for 1.5 runs to 1, from whatever fill the image has now.
    return Tweens::To([image] { return image->fillAmount; }, [image](float f) { image->fillAmount = f; },
                      Mathf::Clamp01(end), duration)
        .SetTarget(image);
}

Tween DOAnchorPos(RectTransform* rt, const Vector2& end, float duration) {
    if (!rt) return {};
    return Tweens::To([rt] { return rt->anchoredPosition; }, [rt](Vector2 p) { rt->anchoredPosition = p; }, end,
                      duration)
        .SetTarget(rt);
}

// Writes x alone, so a DOAnchorPosY on the same element can run beside it.
Tween DOAnchorPosX(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    return Tweens::To([rt] { return rt->anchoredPosition.x; }, [rt](float x) { rt->anchoredPosition.x = x; }, end,
                      duration)
        .SetTarget(rt);
}

Tween DOAnchorPosY(RectTransform* rt, float end, float duration) {
    if (!rt) return {};
    return Tweens::To([rt] { return rt->anchoredPosition.y; }, [rt](float y) { rt->anchoredPosition.y = y; }, end,
                      duration)
        .SetTarget(rt);
}

Tween DOSizeDelta(RectTransform* rt, const Vector2& end, float duration) {
    if (!rt) return {};
    return Tweens::To([rt] { return rt->sizeDelta; }, [rt](Vector2 s) { rt->sizeDelta = s; }, end, duration)
        .SetTarget(rt);
}

}  // namespace sw
