/*
 * Checks the aiming side of the game in two ways. The small tests put an indicator or a launcher
 * into a bare world, set the game phase and the body's velocity by hand, step once or more, and
 * compare the computed points with a formula restated in the fixture. The later tests run a whole
 * level through the play harness and drive it with taps and presses, watching the force meter and
 * the preview react to the phase. The phase is a static shared by the whole program, so the
 * bare-world fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "game/aiming/aiming_preview.h"
#include "game/aiming/force_meter.h"
#include "game/aiming/launcher.h"
#include "game/aiming/trajectory_indicator.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "tests/play/play_harness.h"
#include "tests/support/test_world.h"

namespace {

using game::GameController;
using game::GameState;

// The sideways bend grows with the square of the point index and points against the sign of the
// speed: s = 30 at i = 9 gives -30 * 81 / 225 = -10.8, while s = -12 at i = 4 gives about +0.85.
TEST(TrajectoryBrake, BendsAgainstTheSidewaysMotionByTheSquareOfTheDistance) {
    for (float s : {-12.0f, 0.0f, 3.0f, 30.0f})
        for (int i : {0, 1, 4, 9}) EXPECT_NEAR(game::TrajectoryIndicator::Brake(s, i), -s * i * i / 225.0f, 1e-4f);
}

// World with physics and tweens, plus an indicator that Make builds on request. The members below
// stay empty until Make has run, so a test that skips it, like the launcher one, must not use
// them.
class Trajectory : public sw::testing::TestWorld {
protected:
    Trajectory() {
        world().AddSystem<sw::PhysicsSystem>();
        world().AddSystem<sw::TweenSystem>();
        saved = GameController::CurrentState;
    }
    // CurrentState outlives the world, so leaving a changed phase behind would make later tests
    // depend on the order they run in.
    ~Trajectory() override { GameController::CurrentState = saved; }

    // The line's point count is set before the indicator is added, and points and markers are
    // separate arguments so that a test can make them disagree. The body starts kinematic and
    // without gravity, which keeps the origin at (1, 2, 3) and a velocity set later free of any
    // fall.
    game::TrajectoryIndicator* Make(int points, int markers) {
        go = Create("Preview");
        go->transform()->set_position({1, 2, 3});
        lr = go->AddComponent<sw::LineRenderer>();
        lr->set_positionCount(points);
        body = go->AddComponent<sw::Rigidbody>();
        body->set_isKinematic(true);
        body->set_useGravity(false);
        auto* t = go->AddComponent<game::TrajectoryIndicator>();
        for (int i = 0; i < markers; ++i) {
            auto* m = Create("Marker" + std::to_string(i))->AddComponent<sw::SpriteRenderer>();
            // Starting transparent lets the fade test see the alpha rise from zero.
            m->color.a = 0.0f;
            markersList.push_back(m);
        }
        t->SetMarkers(markersList);
        return t;
    }
    // Point i lies 0.1 * i along d, then is shifted by the sideways brake and by a drop of 0.02 *
    // i * i. With d and s zero, point 5 of the line is (1, 2 - 0.5, 3) = (1, 1.5, 3).
    sw::Vector3 Expected(sw::Vector3 d, float s, int i) const {
        const float fi = static_cast<float>(i);
        const sw::Vector3 p = sw::Vector3(1, 2, 3) + d * (0.1f * fi);
        return {p.x - s * fi * fi / 225.0f, p.y - 0.02f * fi * fi, p.z};
    }

    GameState saved;
    sw::GameObject* go = nullptr;
    sw::LineRenderer* lr = nullptr;
    sw::Rigidbody* body = nullptr;
    std::vector<sw::SpriteRenderer*> markersList;
};

void ExpectNear(sw::Vector3 a, sw::Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Trajectory, AimingWithoutADirectionDropsStraightDownBelowTheIndicator) {
    auto* t = Make(6, 6);
    GameController::CurrentState = GameState::Prepare;
    Step();
    for (int i = 0; i < 6; ++i) {
        ExpectNear(t->Point(i), Expected({0, 0, 0}, 0.0f, i));
        ExpectNear(markersList[static_cast<size_t>(i)]->transform()->position(), t->Point(i));
    }
}

TEST_F(Trajectory, AimingFollowsTheSimulatedDirectionAndTurnsTheLauncher) {
    auto* t = Make(5, 5);
    sw::GameObject* launcherGo = Create("Launcher");
    auto* launcher = launcherGo->AddComponent<game::Launcher>();
    sw::GameObject* barrel = Create("Barrel", launcherGo->transform());
    t->SetLauncher(launcher);

    t->UpdateSimulatedDirection({1.0f, 0.0f, 0.0f});
    // World forward is added to the input before normalising, so a pure right input aims 45
    // degrees to the right.
    const sw::Vector3 d = glm::normalize(sw::Vector3(1, 0, 1));
    ExpectNear(t->SimulatedDirection(), d);
    // The barrel gets forward added once more, so it turns half as far as the line: 22.5 degrees
    // for this 45 degree aim.
    ExpectNear(barrel->transform()->forward(), glm::normalize(d + sw::Vec3::forward));

    // A downward aim is flattened before it is used.
    t->UpdateSimulatedDirection({0.0f, -1.0f, 0.0f});
    ExpectNear(t->SimulatedDirection(), {0, 0, 1});
    t->UpdateSimulatedDirection({1.0f, 0.0f, 0.0f});

    GameController::CurrentState = GameState::Prepare;
    Step();
    // While aiming there is no real velocity, so the sideways speed is taken as ten times d.x,
    // about 7.07 here. At point 4 that bends x back by 7.07 * 16 / 225, or about 0.5.
    for (int i = 0; i < 5; ++i) ExpectNear(t->Point(i), Expected(d, d.x * 10.0f, i));
}

TEST_F(Trajectory, FlyingFollowsTheBodyAndOtherPhasesKeepTheLastLine) {
    auto* t = Make(4, 4);
    body->set_isKinematic(false);
    body->set_velocity({3, 0, 4});
    GameController::CurrentState = GameState::Flying;
    Step();
    const sw::Vector3 p3 = t->Point(3);
    const sw::Vector3 d(0.6f, 0.0f, 0.8f);
    // The body moved during the frame; the line starts where it is now.
    const sw::Vector3 o = go->transform()->position();
    // In flight the direction is the normalised velocity, but the brake uses the body's real x
    // speed: 3 * 9 / 225 = 0.12 back, against 0.18 forward along x.
    ExpectNear(p3, o + d * 0.3f + sw::Vector3(-body->velocity().x * 9.0f / 225.0f, -0.18f, 0.0f));

    GameController::CurrentState = GameState::Results;
    // The velocity is changed on purpose: if the line were still following the body in this phase,
    // point 3 would move.
    body->set_velocity({0, 0, 9});
    StepSeconds(0.2);
    ExpectNear(t->Point(3), p3);
}

TEST_F(Trajectory, MoreLinePointsThanMarkersIsReportedAndDrawnWithoutThem) {
    auto* t = Make(5, 2);
    GameController::CurrentState = GameState::Prepare;
    // Three steps with exactly one error logged show that the mismatch is reported once and not on
    // every frame.
    Step(3);
    EXPECT_TRUE(log.Contains("TrajectoryIndicator 'Preview': the line has 5 points but only 2 markers in _sprites"));
    EXPECT_EQ(log.Texts(sw::LogLevel::Error).size(), 1u);
    ExpectNear(t->Point(4), Expected({0, 0, 0}, 0.0f, 4));
}

TEST_F(Trajectory, MarkersFadeInAndOutAndAreClearedOnDestroy) {
    auto* t = Make(3, 3);
    t->TrajectoryEnabled(true);
    StepSeconds(0.15);
    for (auto* m : markersList) EXPECT_NEAR(m->color.a, 0.8f, 1e-4f);
    t->TrajectoryEnabled(false);
    // The object is destroyed while the fade out is still running. The markers have no parent, so
    // they outlive it and can be checked for a late write from the tween.
    StepSeconds(0.05);
    world().DestroyImmediate(go);
    for (auto* m : markersList) {
        EXPECT_EQ(m->color, sw::Color(1, 1, 1, 0));
    }
    StepSeconds(0.2);  // the fade was stopped
    for (auto* m : markersList) EXPECT_EQ(m->color.a, 0.0f);
}

TEST_F(Trajectory, LauncherThrowsAlongItsForwardOrReportsAMissingBody) {
    sw::GameObject* lgo = Create("Launcher");
    lgo->transform()->set_position({0, 1, 0});
    // A quarter turn about y carries forward from +z to +x, which is why a force of 12 must give
    // the velocity (12, 0, 0).
    lgo->transform()->set_rotation(sw::Quaternion::Euler(0, 90, 0));
    auto* launcher = lgo->AddComponent<game::Launcher>();
    launcher->LaunchObject();
    EXPECT_TRUE(log.Contains("_throwableObject is null!"));

    sw::GameObject* rock = Create("Rock");
    rock->transform()->set_position({5, 5, 5});
    auto* rb = rock->AddComponent<sw::Rigidbody>();
    rb->set_isKinematic(true);
    launcher->UpdateThrowableObjectReference(rb);
    launcher->SetLauncherForce(12.0f);
    launcher->LaunchObject();
    EXPECT_FALSE(rb->isKinematic());
    ExpectNear(rock->transform()->position(), {0, 1, 0});
    ExpectNear(rb->velocity(), {12, 0, 0});
}

class ForceMeterPlay : public play::PlayHarness {};

TEST_F(ForceMeterPlay, FadesInOnAPressOnASteerableWeaponAndOutOnRelease) {
    StartGame(play::GameOptions::Level("far_target"));
    sw::GameObject* go = Create("Meter");
    auto* img = go->AddComponent<sw::Image>();
    img->color.a = 0.0f;
    auto* meter = go->AddComponent<game::ForceMeter>();
    meter->SetImage(img);
    meter->UpdateMeter(0.25f);
    EXPECT_FLOAT_EQ(img->fillAmount, 0.25f);

    LaunchByTap();
    ASSERT_EQ(State(), GameState::Flying);
    // The press has to come after the weapon has become steerable, since that is the condition the
    // fade in is tested under.
    ASSERT_TRUE(StepUntil([&] { return Weapon() && Weapon()->IsControllable(); }, 1.0));
    Press({0.5f, 0.5f});
    Step();
    EXPECT_GT(img->color.a, 0.0f);
    // The fade runs in game time, stretched by the slow motion of the press.
    EXPECT_TRUE(StepUntil([&] { return img->color.a > 0.4f - 1e-4f; }, 1.5));
    EXPECT_NEAR(img->color.a, 0.4f, 1e-4f);
    Release();
    EXPECT_TRUE(StepUntil([&] { return img->color.a < 1e-4f; }, 2.0));
}

}  // namespace

namespace {

class AimingPreviewPlay : public play::PlayHarness {};

// The preview starts at the waiting weapon, runs the way it will be launched
// and is on screen only while the player aims: gone in flight and after.
TEST_F(AimingPreviewPlay, FollowsTheWaitingWeaponAndHidesInFlight) {
    StartGame(play::GameOptions::Level("far_target"));
    sw::GameObject* go = Create("Aiming");
    auto* lr = go->AddComponent<sw::LineRenderer>();
    lr->set_positionCount(5);
    auto* indicator = go->AddComponent<game::TrajectoryIndicator>();
    sw::GameObject* markerGo = Create("Marker", go->transform());
    auto* marker = markerGo->AddComponent<sw::SpriteRenderer>();
    marker->color.a = 0.0f;
    auto* dot = markerGo->AddComponent<sw::MeshRenderer>();
    // Five line points need five markers, or the count mismatch would be reported. The same
    // renderer fills all five slots, so one object is enough to watch.
    std::vector<sw::SpriteRenderer*> markers(5, marker);
    indicator->SetMarkers(markers);
    auto* preview = go->AddComponent<game::AimingPreview>();
    Step();
    EXPECT_FALSE(preview->Shown());
    EXPECT_FALSE(lr->enabled());

    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    // Gives the marker fade time to reach its full 0.8 before the alpha is read.
    StepSeconds(0.2);
    ASSERT_NE(Weapon(), nullptr);
    EXPECT_TRUE(preview->Shown());
    EXPECT_TRUE(lr->enabled());
    EXPECT_TRUE(dot->enabled());
    EXPECT_NEAR(marker->color.a, 0.8f, 1e-3f);
    const sw::Vector3 from = Weapon()->transform()->position();
    const sw::Vector3 ahead = Weapon()->transform()->forward();
    const sw::Vector3 first = indicator->Point(0), last = indicator->Point(4);
    EXPECT_NEAR(glm::length(first - from), 0.0f, 1e-3f);
    // Along the launch direction seen from above; the drop only bends it down.
    const sw::Vector2 run(last.x - first.x, last.z - first.z);
    // Both vectors are cut down to x and z and normalised, so the dot product is the cosine of the
    // angle between them; 0.999 allows about 2.5 degrees.
    EXPECT_GT(glm::dot(glm::normalize(run), glm::normalize(sw::Vector2(ahead.x, ahead.z))), 0.999f);
    EXPECT_LT(last.y, first.y);

    LaunchByTap();
    ASSERT_EQ(State(), GameState::Flying);
    Step();
    // Line and dot must be off one step after launch, while the marker's alpha is given another
    // 0.3 s to fade.
    EXPECT_FALSE(preview->Shown());
    EXPECT_FALSE(lr->enabled());
    EXPECT_FALSE(dot->enabled());
    StepSeconds(0.3);
    EXPECT_NEAR(marker->color.a, 0.0f, 1e-3f);
    ASSERT_TRUE(StepUntilState(GameState::Results));
    EXPECT_FALSE(preview->Shown());
}

}  // namespace
