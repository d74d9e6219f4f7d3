/*
 * Each late update copies how far a meter's slider has moved into an image's fill amount, doing
 * nothing while either reference is unset.
 */
#include "game/ui/meter_fill.h"

#include <algorithm>

namespace game {

float MeterFill::Fraction(const sw::RectTransform& meter) {
    const float width = meter.rect().width;
    if (width <= 0.0f) return 0.0f;
    // A slider at x 30 with width 120 gives 0.25.
    return std::clamp(meter.anchoredPosition.x / width, 0.0f, 1.0f);
}

void MeterFill::Awake() {
    if (!_fill) _fill = GetComponent<sw::Image>();
}

void MeterFill::LateUpdate() {
    const sw::RectTransform* meter = _meter.Get();
    sw::Image* fill = _fill.Get();
    if (!meter || !fill) return;
    fill->fillAmount = Fraction(*meter);
}

}  // namespace game
