// Pictures of the start-up and the rewarded video, drawn offscreen through
// OpenGL ES and written as PNGs (SW_SCREENS_DIR) for review: the loading
// cover, the consent dialog's question and options pages, and the video
// counting down and at its reward. Skips where no GL context can be made.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "game/services/rewarded_video_overlay.h"
#include "tests/services_game/services_fixture.h"

namespace game {
namespace {

class ScreensTest : public testing::ServicesWorld {
protected:
    static void SetUpTestSuite() { gl_ = new sw::OffscreenGl(540, 960); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }
    void SetUp() override {
        if (!gl_->ok()) GTEST_SKIP() << "no GL context: " << gl_->error();
        render = world().AddSystem<sw::RenderSystem>();
        std::string error;
        ASSERT_TRUE(render->AttachGpu(error)) << error;
        sw::GameObject* c = Create("Main Camera");
        c->set_tag("MainCamera");
        auto* cam = c->AddComponent<sw::Camera>();
        cam->clearFlags = sw::CameraClearFlags::SolidColor;
        cam->backgroundColor = sw::Color(0.35f, 0.55f, 0.75f, 1.0f);
        std::filesystem::create_directories(SW_SCREENS_DIR);
    }
    void TearDown() override {
        if (render) render->DetachGpu();
    }
    // Writes the last frame; returns the pixel at (x, y from the bottom).
    sw::Color Shoot(const std::string& name, int x, int yFromBottom) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(render->ReadPixels(px, w, h));
        std::string error;
        EXPECT_TRUE(sw::WritePng(std::string(SW_SCREENS_DIR) + "/" + name + ".png", px, w, h, error)) << error;
        const size_t i = (static_cast<size_t>(h - 1 - yFromBottom) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1.0f};
    }
    static void ExpectNear(const sw::Color& got, const sw::Color& want, const char* what) {
        EXPECT_NEAR(got.r, want.r, 0.05f) << what;
        EXPECT_NEAR(got.g, want.g, 0.05f) << what;
        EXPECT_NEAR(got.b, want.b, 0.05f) << what;
    }
    static sw::OffscreenGl* gl_;
    sw::RenderSystem* render = nullptr;
};
sw::OffscreenGl* ScreensTest::gl_ = nullptr;

TEST_F(ScreensTest, LoadingCoverThenTheConsentQuestionAndItsOptions) {
    network.regionState = sw::ConsentDialogState::Applies;
    network.behaviour.initLatency = 1.0f;
    BuildStartupScene();
    StepReal(0.4);  // the cover has popped in; the network is still starting
    ExpectNear(Shoot("loading_cover", 20, 20), sw::Color(0.16f, 0.1f, 0.06f), "the cover hides the game");

    ASSERT_TRUE(StepUntil([&] { return consent->IsOpen(); }, 2.0));
    StepReal(0.5);  // the pop and the shade
    ExpectNear(Shoot("consent_page0", 270, 700), sw::Color(0.965f, 0.925f, 0.851f), "the dialog's panel");

    Press(consent->gameObject(), "Page0/Manage");
    Step(2);
    Shoot("consent_page1", 270, 480);
}

TEST_F(ScreensTest, RewardedVideoCountingDownAndAtItsReward) {
    network.regionState = sw::ConsentDialogState::DoesNotApply;
    network.behaviour.initLatency = 0.05f;
    network.behaviour.loadLatency = 0.05f;
    network.behaviour.videoLength = 3.0f;
    BuildStartupScene();
    auto* overlay = Create("RewardedVideo")->AddComponent<RewardedVideoOverlay>();
    ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 3.0));
    ads->ShowRewarded([](bool) {});
    StepReal(1.2);
    ASSERT_TRUE(overlay->Showing());
    ExpectNear(Shoot("rewarded_video", 10, 480), sw::Color(0.02f, 0.02f, 0.04f), "the backdrop covers the game");
    ASSERT_TRUE(StepUntil([&] { return overlay->RewardBannerShown(); }, 5.0));
    StepReal(0.5);  // the pop settles
    Shoot("rewarded_video_earned", 270, 220);
}

}  // namespace
}  // namespace game
