// The visible fill of a sliding meter follows the slider's anchored x.
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "game/ui/meter_fill.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

class MeterFillTest : public sw::testing::TestWorld {};

TEST_F(MeterFillTest, TheFillShowsTheSlidersShareOfItsWidthClamped) {
    sw::GameObject* bar = Create("Bar");
    bar->AddComponent<sw::RectTransform>()->sizeDelta = {400.0f, 40.0f};
    sw::GameObject* slider = Create("Meter", bar->transform());
    auto* meter = slider->AddComponent<sw::RectTransform>();
    // Stretched anchors with a zero size delta make the meter exactly as wide as the bar, so
    // resizing the bar later also resizes the meter.
    meter->anchorMin = {0.0f, 0.0f};
    meter->anchorMax = {1.0f, 1.0f};
    meter->sizeDelta = {0.0f, 0.0f};
    sw::GameObject* fillObject = Create("Fill", bar->transform());
    fillObject->AddComponent<sw::RectTransform>();
    auto* image = fillObject->AddComponent<sw::Image>();
    image->type = sw::ImageType::Filled;
    fillObject->AddComponent<MeterFill>()->_meter = meter;

    // The fill is the meter's anchored x divided by the width of 400, held between 0 and 1. So 100
    // gives 0.25, while 520 stops at 1 and -30 at 0.
    const struct {
        float x, fill;
    } cases[] = {{0.0f, 0.0f}, {100.0f, 0.25f}, {400.0f, 1.0f}, {520.0f, 1.0f}, {-30.0f, 0.0f}};
    for (const auto& c : cases) {
        meter->anchoredPosition.x = c.x;
        // MeterFill copies the position into the image during a frame, so the fill is read after
        // stepping.
        Step(1);
        EXPECT_FLOAT_EQ(image->fillAmount, c.fill) << c.x;
    }
    bar->GetComponent<sw::RectTransform>()->sizeDelta = {0.0f, 40.0f};  // a zero width never divides
    Step(1);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.0f);
}

}  // namespace
}  // namespace game
