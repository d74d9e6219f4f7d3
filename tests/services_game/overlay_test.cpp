// The rewarded video as the player sees it.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/services/rewarded_video_overlay.h"
#include "tests/services_game/services_fixture.h"

namespace game {
namespace {

using testing::ServicesWorld;

// These tests play a rewarded video through the ads manager and check what the overlay shows and
// which answer the game receives. The constructor builds the start-up scene in a region outside
// the consent rules, adds the overlay and waits until a rewarded ad is ready. ShowVideo then
// requests the ad and collects its callbacks in answers, which stays empty until the video is
// closed. A second video needs another wait for readiness.
class OverlayTest : public ServicesWorld {
protected:
    OverlayTest() {
        network.regionState = sw::ConsentDialogState::DoesNotApply;
        BuildStartupScene();
        overlay = Create("RewardedVideo")->AddComponent<RewardedVideoOverlay>();
        EXPECT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 3.0));
    }
    void ShowVideo() {
        answers.clear();
        ads->ShowRewarded([this](bool earned) { answers.push_back(earned); });
        Step();
    }
    // Casts at the middle of a 540 by 960 screen. Any part of the overlay counts as a hit, and
    // hitting nothing counts as no.
    bool TakesTheCentreOfTheScreen() {
        sw::GameObject* hit = sw::UiSystem::Current()->Raycast({270, 480});
        return hit && hit->transform()->IsChildOf(overlay->transform());
    }
    RewardedVideoOverlay* overlay = nullptr;
    std::vector<bool> answers;
};

TEST_F(OverlayTest, CountsDownShowsTheRewardMomentAndClosesWithTheReward) {
    EXPECT_FALSE(overlay->Showing());
    EXPECT_FALSE(TakesTheCentreOfTheScreen());
    ShowVideo();
    ASSERT_TRUE(overlay->Showing());
    EXPECT_TRUE(TakesTheCentreOfTheScreen());  // the game behind gets no touches
    EXPECT_EQ(overlay->CountdownText(), "Reward in 5");
    EXPECT_FALSE(overlay->RewardBannerShown());
    StepReal(1.5);
    // After 1.5 of 5 seconds 3.5 remain, which the text rounds up to 4.
    EXPECT_EQ(overlay->CountdownText(), "Reward in 4");
    EXPECT_NEAR(overlay->Progress(), 1.5f / 5.0f, 0.02f);

    ASSERT_TRUE(StepUntil([&] { return overlay->RewardBannerShown(); }, 5.0));
    EXPECT_EQ(overlay->CountdownText(), "Reward earned");
    EXPECT_FLOAT_EQ(overlay->Progress(), 1.0f);
    EXPECT_TRUE(overlay->Showing());  // waits for the player to close it
    EXPECT_TRUE(answers.empty());

    overlay->CloseButton()->Press();
    Step();
    EXPECT_FALSE(overlay->Showing());
    // Comparing the whole vector also proves that the callback ran exactly once.
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(OverlayTest, TheCloseButtonWorksAtOnceAndClosingEarlyEarnsNothing) {
    ShowVideo();
    StepReal(0.5);
    ASSERT_TRUE(overlay->CloseButton()->gameObject()->activeInHierarchy());
    EXPECT_TRUE(overlay->transform()->Find("Video/Hint")->gameObject()->activeSelf());
    overlay->CloseButton()->Press();
    Step();
    EXPECT_FALSE(overlay->Showing());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(ServiceCalls("ads", "RewardEarned").size(), 0u);

    // The next video starts from the beginning again.
    ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 3.0));
    ShowVideo();
    EXPECT_EQ(overlay->CountdownText(), "Reward in 5");
    // The overlay is reused, so its text and banner must be reset for each video.
    EXPECT_FALSE(overlay->RewardBannerShown());
}

TEST_F(OverlayTest, TheCountdownRunsInRealTimeDuringSlowMotion) {
    sw::Time.timeScale = 0.2f;
    ShowVideo();
    StepReal(2.1);
    // In real time 2.9 seconds remain, shown as 3. Scaled time would have passed only 0.42 seconds
    // and still show 5.
    EXPECT_EQ(overlay->CountdownText(), "Reward in 3");
    // The time scale is global and would slow whatever runs afterwards.
    sw::Time.timeScale = 1.0f;
}

TEST_F(OverlayTest, AnAutoplayRunClosesTheVideoAfterItsReward) {
    network.behaviour.autoCloseAfterReward = 1.0f;
    ShowVideo();
    // Nothing presses the close button here, so only the setting above can end the video; 10
    // seconds leave room for its 5.
    ASSERT_TRUE(StepUntil([&] { return !overlay->Showing(); }, 10.0));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

}  // namespace
}  // namespace game
