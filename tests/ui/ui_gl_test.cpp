// The UI drawn through OpenGL ES over the 3D view. Skips where no GL context
// can be made.
#include <gtest/gtest.h>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "tests/ui/ui_fixture.h"

namespace sw {
namespace {

class UiGlTest : public testing::UiWorld {
protected:
    static void SetUpTestSuite() { gl_ = new OffscreenGl(540, 960); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        if (!gl_->ok()) GTEST_SKIP() << "no GL context: " << gl_->error();
        render = world().AddSystem<RenderSystem>();
        std::string error;
        ASSERT_TRUE(render->AttachGpu(error)) << error;
        GameObject* c = Create("Main Camera");
        c->set_tag("MainCamera");
        auto* cam = c->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::black();
    }
    void TearDown() override {
        if (render) render->DetachGpu();
    }
    Color PixelAt(int x, int yFromBottom) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(render->ReadPixels(px, w, h));
        const size_t i = (static_cast<size_t>(h - 1 - yFromBottom) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1.0f};
    }
    static OffscreenGl* gl_;
    RenderSystem* render = nullptr;
};
OffscreenGl* UiGlTest::gl_ = nullptr;

TEST_F(UiGlTest, ImagesAndTextAreDrawnOverTheSceneWhereTheLayoutPutsThem) {
    // The UI system was added before the renderer: it finds it on the next frame.
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect(canvas, "panel", {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});  // bottom-left quarter
    panel->AddComponent<Image>()->color = Color(1, 0, 0);
    GameObject* half = MakeRect(canvas, "half", {0.5f, 0.5f}, {1, 1}, {0, 0}, {0, 0});  // top-right quarter
    half->AddComponent<Image>()->color = Color(0, 0, 1, 0.5f);
    GameObject* label = MakeRect(canvas, "label", {0.5f, 0}, {0.5f, 0}, {0, 400}, {1000, 200});
    auto* t = label->AddComponent<Text>();
    t->text = "<b>MMMM</b>";
    t->fontSize = 120;
    t->color = Color::white();
    t->alignment = TextAnchor::MiddleCenter;
    Step(2);
    EXPECT_EQ(PixelAt(60, 60), Color(1, 0, 0));
    const Color blended = PixelAt(480, 900);
    EXPECT_NEAR(blended.b, 0.5f, 0.02f);
    EXPECT_NEAR(blended.r, 0.0f, 0.02f);
    EXPECT_EQ(PixelAt(480, 300), Color::black());
    // The bold M's stems are solid white in the middle of the label (y = 200 px).
    int white = 0;
    for (int x = 100; x < 440; ++x) white += PixelAt(x, 200) == Color::white();
    EXPECT_GT(white, 40);
}

TEST_F(UiGlTest, PreparedAtLoadTheUiJoinsTheWarmUpOnceAndTheFirstFrameDrawsItOnce) {
    // As the game starts: the UI system exists before the renderer, and joins it at load
    // (asked twice here) rather than on the first frame, so the warm-up makes its atlas.
    GameObject* canvas = MakeCanvas();
    GameObject* half = MakeRect(canvas, "half", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    half->AddComponent<Image>()->color = Color(0, 0, 1, 0.5f);
    world().PrepareSystemsToDraw();
    world().PrepareSystemsToDraw();
    render->WarmGpu();
    Step(1);
    // Drawn twice, half-transparent blue over black would read 0.75.
    EXPECT_NEAR(PixelAt(270, 480).b, 0.5f, 0.02f);
}

}  // namespace
}  // namespace sw
