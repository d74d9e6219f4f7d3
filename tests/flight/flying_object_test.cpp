// The thrown weapon in flight: slow motion, steering, the juice kill and the
// field-of-view kick, played in a real level with the authored axe.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "tests/play/play_harness.h"

namespace play {
namespace {

using game::GameState;

class FlyingObjectFlight : public PlayHarness {
protected:
    // Launched and flying, the pointer up.
    game::FlyingObject* LaunchIn(const GameOptions& o) {
        StartGame(o);
        LaunchByTap();
        return Weapon();
    }
    float Yaw(const game::FlyingObject* w) const {
        return sw::Mathf::DeltaAngle(0.0f, w->transform()->localEulerAngles().y);
    }
};

TEST_F(FlyingObjectFlight, HoldingSlowsTimeToOneFifthAndReleasingRestoresIt) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("far_target"));
    ASSERT_NE(w, nullptr);
    Press({0.5f, 0.5f});
    ASSERT_TRUE(StepUntil([&] { return w->TimeLerpIncrement() >= 1.0f; }, 2.0));
    Step(2);  // at least one physics step at the full blend
    EXPECT_FLOAT_EQ(sw::Time.timeScale, 0.2f);
    EXPECT_FLOAT_EQ(sw::Time.fixedDeltaTime, 0.004f);
    EXPECT_FLOAT_EQ(w->Audio()->pitch(), 0.4f);  // 1/5 clamped up to 0.4
    EXPECT_EQ(State(), GameState::Flying);

    Release();
    ASSERT_TRUE(StepUntil([&] { return w->TimeLerpIncrement() < 0.0f; }, 2.0));
    Step(2);
    EXPECT_EQ(sw::Time.timeScale, 1.0f);
    EXPECT_EQ(sw::Time.fixedDeltaTime, 0.02f);
    EXPECT_EQ(w->Audio()->pitch(), 1.0f);
}

TEST_F(FlyingObjectFlight, SlowMotionKeepsFiftyPhysicsStepsPerRealSecond) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("far_target"));
    ASSERT_NE(w, nullptr);
    Press({0.5f, 0.5f});
    ASSERT_TRUE(StepUntil([&] { return w->TimeLerpIncrement() >= 1.0f; }, 2.0));
    Step(2);
    const double fixedBefore = sw::Time.fixedTime;
    StepSeconds(1.0);
    // One real second at a fifth of the time: 0.2 s of game time in steps of 0.004 s.
    EXPECT_NEAR((sw::Time.fixedTime - fixedBefore) / sw::Time.fixedDeltaTime, 50.0, 1.5);
}

TEST_F(FlyingObjectFlight, DragTurnsTheWeaponAndASecondPressContinuesFromTheKeptAngles) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("far_target"));
    ASSERT_NE(w, nullptr);
    // Half the view width to the right: 45 degrees of yaw, a bank target of -12.5.
    Press({0.25f, 0.5f});
    Step(1);
    MoveTo({0.75f, 0.5f});
    Step(1);
    EXPECT_NEAR(Yaw(w), 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(w->ZRotationCurrent(), -12.5f);
    Step(2);
    // The bank pivot rolls to the target (within one step at the normal step).
    EXPECT_NEAR(sw::Mathf::DeltaAngle(0.0f, w->ZRotator()->localEulerAngles().z), -12.5f, 0.5f);
    // The velocity follows the new heading.
    const sw::Vector3 v = w->Body()->velocity();
    EXPECT_NEAR(sw::Vec3::Angle(v, w->transform()->forward()), 0.0f, 0.5f);
    Release();
    Step(2);

    // A second press: a quarter width more to the right adds 22.5 degrees.
    Press({0.5f, 0.5f});
    Step(1);
    MoveTo({0.75f, 0.5f});
    Step(1);
    EXPECT_NEAR(Yaw(w), 67.5f, 1e-3f);
    Release();
    Step(1);
    EXPECT_FLOAT_EQ(w->RotationLast().y, 67.5f);
}

TEST_F(FlyingObjectFlight, DraggingUpPitchesTheNoseUp) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("far_target"));
    ASSERT_NE(w, nullptr);
    Press({0.5f, 0.4f});
    Step(1);
    MoveTo({0.5f, 0.5f});
    Step(4);  // a physics step after the turn sets the velocity along it
    EXPECT_GT(w->transform()->forward().y, 0.1f);
    EXPECT_GT(w->Body()->velocity().y, 0.0f);
}

TEST_F(FlyingObjectFlight, ANonLastKillStopsAndReacceleratesAndPausesLethality) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("two_in_line").SpeedStat(50));
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->FlyingSpeedBonus(), 0.5f);
    sw::Camera* cam = MainCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.0f);

    bool killed = false;
    double killTime = 0.0, killRealTime = 0.0;
    w->Collided.Subscribe(
        [&](bool success) {
            if (!success || killed) return;
            killed = true;
            killTime = sw::Time.time;
            killRealTime = sw::Time.unscaledTime;
            // Stopped, not lethal, the time blend frozen where it was.
            EXPECT_EQ(w->Body()->velocity(), sw::Vec3::zero);
            EXPECT_FALSE(w->CanKill());
            EXPECT_TRUE(w->IgnoreTimeLerping());
            EXPECT_EQ(w->FlyingSpeed(), 0.0f);
        },
        w);
    ASSERT_TRUE(StepUntil([&] { return killed; }, 3.0));
    EXPECT_EQ(Match()->TargetsRemaining(), 1);
    EXPECT_EQ(State(), GameState::Flying);

    // Not lethal for 0.1 s of game time, then lethal again.
    ASSERT_TRUE(StepUntil([&] { return w->CanKill(); }, 1.0));
    EXPECT_NEAR(sw::Time.time - killTime, 0.1, 1.0 / 60.0 + 1e-6);

    // The field of view kicks to 90 and comes back to 65.
    float widest = 0.0f;
    ASSERT_TRUE(StepUntil(
        [&] {
            widest = std::max(widest, cam->fieldOfView);
            return !w->IgnoreTimeLerping();
        },
        2.0));
    // Back at launch speed plus the bonus within one real second.
    EXPECT_LE(sw::Time.unscaledTime - killRealTime, 1.0 + 1.5 / 60.0);
    EXPECT_FLOAT_EQ(w->FlyingSpeed(), 10.5f);
    EXPECT_NEAR(glm::length(w->Body()->velocity()), 10.5f, 0.05f);
    EXPECT_FLOAT_EQ(widest, 90.0f);
    StepSeconds(0.2);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 65.0f);
}

TEST_F(FlyingObjectFlight, TheImpactSoundsForTargetHitsToo) {
    LaunchIn(GameOptions::Level("one_target"));
    ASSERT_TRUE(StepUntilState(GameState::Results));
    EXPECT_GE(sounds.Count("impact_metal"), 1);
    // The kill's cheer, and the launch sounds.
    EXPECT_EQ(sounds.Count("launch_gust"), 1);
    EXPECT_EQ(sounds.Count("launch_voice"), 1);
}

TEST_F(FlyingObjectFlight, RestartingInSlowMotionLeavesNormalTime) {
    game::FlyingObject* w = LaunchIn(GameOptions::Level("far_target"));
    ASSERT_NE(w, nullptr);
    Press({0.5f, 0.5f});
    ASSERT_TRUE(StepUntil([&] { return w->TimeLerpIncrement() >= 1.0f; }, 2.0));
    Step(2);
    ASSERT_FLOAT_EQ(sw::Time.timeScale, 0.2f);
    Release();
    Match()->RestartLevel();
    Step(1);
    EXPECT_EQ(sw::Time.timeScale, 1.0f);
    EXPECT_EQ(sw::Time.fixedDeltaTime, 0.02f);
    EXPECT_EQ(State(), GameState::LevelPreview);
}

}  // namespace
}  // namespace play
