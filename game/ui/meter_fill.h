// The visible fill of a sliding meter. A meter's state is the anchored x of
// its (invisible) slider, from 0 to the slider's own width; with no clipping
// in the UI, a filled image beside it shows the same fraction instead of a
// rectangle sliding out of the bar.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace game {

class MeterFill : public sw::Component {
public:
    sw::Ref<sw::RectTransform> _meter;
    sw::Ref<sw::Image> _fill;  // its own object's image when left empty

    // 0..1: the slider's anchored x over its width (0 for a zero width).
    static float Fraction(const sw::RectTransform& meter);

    void Awake() override;
    void LateUpdate() override;
    void Reflect(sw::Reflector& r) override {
        r("_meter", _meter);
        r("_fill", _fill);
    }
};

}  // namespace game
