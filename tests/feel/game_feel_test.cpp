// The timing rules of game feel, run frame by frame: a kill's hit-stop lasts
// its length in real time whatever the slow motion, the slow-motion look
// follows the time scale both ways, and a shake always ends.
#include <gtest/gtest.h>

#include "engine/render/look.h"
#include "game/feel/game_feel.h"
#include "tests/support/test_world.h"

namespace {

using game::GameFeel;

class GameFeelTest : public sw::testing::TestWorld {
protected:
    GameFeel* feel = nullptr;
    void SetUp() override {
        sw::Time.timeScale = 1.0f;
        feel = Create("Feel")->AddComponent<GameFeel>();
        Step();
    }
    void TearDown() override { sw::Time.timeScale = 1.0f; }
};

TEST_F(GameFeelTest, AKillHoldsTheGameForItsLengthInRealTimeAndHandsTheTimeScaleBack) {
    struct Case {
        float timeScale;
        int killCombo;
    };
    for (const Case c : {Case{1.0f, 1}, Case{0.2f, 1}, Case{0.2f, 3}, Case{0.5f, 9}}) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << ", combo " << c.killCombo);
        sw::Time.timeScale = c.timeScale;
        Step();
        const double gameTime = sw::Time.time;
        const double realStart = sw::Time.unscaledTime;
        feel->OnThrowOutcome(true, c.killCombo);
        int frames = 0;
        while (sw::Time.timeScale == 0.0f && frames < 600) {
            Step();
            ++frames;
        }
        const float held = static_cast<float>(sw::Time.unscaledTime - realStart);
        EXPECT_NEAR(held, game::HitStopSeconds(c.killCombo, false), 1.0f / 60.0f + 1e-4f);
        EXPECT_NEAR(sw::Time.time, gameTime, 1e-6) << "the game clock stood still";
        EXPECT_FLOAT_EQ(sw::Time.timeScale, c.timeScale);
        EXPECT_FALSE(feel->Stop().Active());
    }
    // Longer for combos, longest for the last kill.
    EXPECT_LT(game::HitStopSeconds(1, false), game::HitStopSeconds(3, false));
    EXPECT_LT(game::HitStopSeconds(9, false), game::HitStopSeconds(1, true));
}

TEST_F(GameFeelTest, AHitStopGivesWayWhenSomeoneElseSetsTheTime) {
    sw::Time.timeScale = 0.2f;
    feel->OnThrowOutcome(true, 1);
    Step();
    ASSERT_EQ(sw::Time.timeScale, 0.0f);
    sw::Time.timeScale = 1.0f;  // a restart mid-stop
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(sw::Time.timeScale, 1.0f);
    EXPECT_FALSE(feel->Stop().Active());
}

TEST_F(GameFeelTest, TheSlowMotionLookFollowsTheTimeScaleInAndOut) {
    const float scales[] = {1.0f, 0.8f, 0.5f, 0.3f, 0.2f, 0.5f, 1.0f};
    for (const float scale : scales) {
        sw::Time.timeScale = scale;
        Step();
        // Deeper slow motion: greyer and darker at the edges; and back.
        const float amount = game::SlowMotionAmount(scale);
        EXPECT_FLOAT_EQ(feel->SlowAmount(), amount) << "scale " << scale;
        EXPECT_NEAR(sw::ScreenLook.saturation, 1.0f + (feel->_slowSaturation - 1.0f) * amount, 1e-5f);
        EXPECT_NEAR(sw::ScreenLook.vignette, feel->_slowVignette * amount, 1e-5f);
    }
    EXPECT_FLOAT_EQ(game::SlowMotionAmount(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(game::SlowMotionAmount(0.2f), 1.0f);
    EXPECT_TRUE(sw::ScreenLook.IsNeutral()) << "normal speed, no arena grade: the picture as drawn";
}

TEST_F(GameFeelTest, EveryShakeEndsAndLeavesThePictureStill) {
    struct Case {
        bool kill;
        int killCombo;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}, Case{true, 5}}) {
        SCOPED_TRACE(testing::Message() << (c.kill ? "kill, combo " : "miss ") << c.killCombo);
        feel->OnThrowOutcome(c.kill, c.killCombo);
        Step(2);
        EXPECT_NE(sw::ScreenLook.shake, sw::Vector2(0.0f));
        // The trauma drains in real time, at most 1 / drainPerSecond seconds.
        StepSeconds(1.0 / feel->Shake().drainPerSecond + 0.2);
        EXPECT_FALSE(feel->Shake().Active());
        EXPECT_EQ(sw::ScreenLook.shake, sw::Vector2(0.0f));
        Step(30);
        EXPECT_EQ(sw::ScreenLook.shake, sw::Vector2(0.0f));
    }
}

}  // namespace
