// The camera director: the preview move, the aiming move, following and
// watching the weapon, the skip tap and the speed lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "tests/play/play_harness.h"

namespace play {
namespace {

using game::GameState;

class CameraDirectorTest : public PlayHarness {
protected:
    sw::Transform* Cam() const { return MainCamera()->transform(); }
    sw::Transform* Point(const std::string& path) const {
        return Match()->CurrentLevel()->transform()->Find(path);
    }
    // Position within 1 cm and rotation within a tenth of a degree.
    void ExpectAt(const std::string& path) const {
        sw::Transform* p = Point(path);
        ASSERT_NE(p, nullptr) << path;
        EXPECT_LT(glm::distance(Cam()->position(), p->position()), 0.01f) << path;
        EXPECT_LT(sw::Quaternion::Angle(Cam()->rotation(), p->rotation()), 0.1f) << path;
    }
};

TEST_F(CameraDirectorTest, ThePreviewFliesFromItsStartToBehindThePlayerInFourSeconds) {
    StartGame(GameOptions::Level("one_target"));
    // Placed at the preview start when the preview began (one frame ago).
    EXPECT_LT(glm::distance(Cam()->position(), Point("CameraPoints/PreviewStart")->position()), 0.5f);
    EXPECT_TRUE(CameraDirector()->IsTweening());
    StepSeconds(2.0);
    EXPECT_GT(glm::distance(Cam()->position(), Point("CameraPoints/BehindPlayer")->position()), 1.0f);
    ASSERT_TRUE(StepUntilState(GameState::Prepare, 2.1));
    ExpectAt("CameraPoints/BehindPlayer");
    // Then the aiming placement in 1 s, after which it follows the weapon.
    StepSeconds(0.9);
    EXPECT_TRUE(CameraDirector()->IsTweening());
    ASSERT_TRUE(StepUntil([&] { return !CameraDirector()->IsTweening(); }, 0.2));
    EXPECT_TRUE(log.Contains("TweenToPosition Complete"));
    EXPECT_TRUE(CameraDirector()->LookAndFollow());
    EXPECT_FALSE(CameraDirector()->LookOnly());
}

TEST_F(CameraDirectorTest, ASkippingTapAlsoCompletesTheAimingMoveOnlyWhenAllowed) {
    for (bool skippable : {false, true}) {
        SCOPED_TRACE(skippable);
        RestartWorld();
        StartGame(GameOptions::Level("one_target").Skippable(skippable));
        ASSERT_TRUE(StepUntilState(GameState::Prepare));
        StepSeconds(0.3);
        const sw::Vector3 before = Cam()->position();
        Press({0.5f, 0.8f});
        Step(1);
        if (skippable) {
            // Completed at once (and, done, it follows the weapon from this frame on).
            EXPECT_FALSE(CameraDirector()->IsTweening());
            EXPECT_TRUE(log.Contains("TweenToPosition Complete"));
            EXPECT_TRUE(CameraDirector()->LookAndFollow());
        } else {
            EXPECT_TRUE(CameraDirector()->IsTweening());
            EXPECT_LT(glm::distance(Cam()->position(), before), 0.2f);
        }
        Release();
        Step(1);
    }
}

TEST_F(CameraDirectorTest, InFlightTheCameraFollowsBehindAndAfterAMissItOnlyWatches) {
    StartGame(GameOptions::Level("one_target"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    StepSeconds(1.1);  // the aiming move is over
    Tap();
    ASSERT_EQ(State(), GameState::Flying);
    game::FlyingObject* w = Weapon();
    StepSeconds(0.3);
    const float distance = CameraDirector()->CameraDistance();
    EXPECT_NEAR(glm::distance(Cam()->position(), w->transform()->position()), distance, 0.05f);
    const sw::Vector3 toWeapon = glm::normalize(w->transform()->position() - Cam()->position());
    EXPECT_LT(sw::Vec3::Angle(Cam()->forward(), toWeapon), 1.0f);

    // Steer into the side wall: a miss, after which the camera stays and turns after the weapon.
    SteerAt(Point("Stage/RightWall")->position() + sw::Vector3(0, 0, -6));
    ASSERT_TRUE(StepUntil([&] { return log.Contains("A miss!"); }, 5.0));
    Step(1);
    EXPECT_TRUE(CameraDirector()->LookOnly());
    EXPECT_FALSE(CameraDirector()->LookAndFollow());
    const sw::Vector3 still = Cam()->position();
    StepSeconds(0.5);
    EXPECT_EQ(Cam()->position(), still);
    const sw::Vector3 look = glm::normalize(w->transform()->position() - Cam()->position());
    EXPECT_LT(sw::Vec3::Angle(Cam()->forward(), look), 1.0f);
}

TEST_F(CameraDirectorTest, SpeedLinesStartOnceAndStopOnce) {
    StartGame(GameOptions::Level("one_target"));
    game::CameraHandler* cam = CameraDirector();
    sw::ParticleSystem* lines = cam->SpeedLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_FALSE(lines->isPlaying());
    cam->ParticleSystemEnabled(true);
    StepSeconds(0.5);
    const float t = lines->time();
    cam->ParticleSystemEnabled(true);  // already playing: not restarted
    EXPECT_TRUE(lines->isPlaying());
    EXPECT_EQ(lines->time(), t);
    cam->ParticleSystemEnabled(false);
    EXPECT_FALSE(cam->IsPlaying());
    EXPECT_FALSE(lines->isEmitting());
}

TEST_F(CameraDirectorTest, TheResultsFocusTheCharacterInHalfASecond) {
    StartGame(GameOptions::Level("one_target"));
    LaunchByTap();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    StepSeconds(0.55);
    sw::GameObject* holder = world().Find("Player/CameraHolder");
    ASSERT_NE(holder, nullptr);
    EXPECT_LT(glm::distance(Cam()->position(), holder->transform()->position()), 0.01f);
    EXPECT_FALSE(CameraDirector()->LookAndFollow());
}

}  // namespace
}  // namespace play
