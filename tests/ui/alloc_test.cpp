// Laying out, hit-testing and drawing an unchanging screen allocates nothing
// once the first frame has sized the buffers and atlases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/render/render_system.h"
#include "tests/support/counting_new.h"
#include "tests/ui/ui_fixture.h"

namespace sw::testing {
namespace {

class UiAllocTest : public UiWorld {};

TEST_F(UiAllocTest, AStaticScreenCostsNoAllocationsPerFrame) {
    GameObject* canvas = MakeCanvas();
    for (int i = 0; i < 40; ++i) {
        // Five columns and eight rows, 200 units apart: i = 7 gives x = 2 * 200 - 400 = 0 and y =
        // 1 * 200 - 700 = -500.
        GameObject* go = MakeRect(canvas, "b" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f},
                                  {static_cast<float>(i % 5) * 200.0f - 400.0f, static_cast<float>(i / 5) * 200.0f - 700.0f},
                                  {180, 120});
        auto* img = go->AddComponent<Image>();
        img->spriteName = i % 2 ? "roundedRect" : "star";
        img->type = i % 2 ? ImageType::Sliced : ImageType::Simple;
        go->AddComponent<Button>();
        if (i % 4 == 0) {
            GameObject* label = MakeRect(go, "label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
            auto* t = label->AddComponent<Text>();
            t->text = "Level <b>" + std::to_string(i) + "</b> <color=#ffcc00>★</color>";
            t->alignment = TextAnchor::MiddleCenter;
        }
    }
    OverlayBatch batch;
    auto frame = [&] {
        ui->BeginFrame();
        batch.Clear();
        ui->Draw(batch);
    };
    // Warm-up runs with counting off and shares one batch with the measured frames, so first-time
    // growth is not counted.
    for (int i = 0; i < 3; ++i) frame();
    // Forty images at four vertices each make 160; a screen that drew nothing would pass the zero
    // check below without proving anything.
    ASSERT_GT(batch.vertices().size(), 40u * 4u);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 60; ++i) frame();
    // Counting stops before the expectation, so allocations made by the test framework itself stay
    // out of the total.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace sw::testing
