// The match state machine: start-up, the launch control, decisions, the moves
// after the results, restarts and the pending next attempt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/shared/collaborators.h"
#include "tests/play/play_harness.h"

namespace play {
namespace {

using game::GameState;

// Plays matches through the harness and checks which state the GameController reaches after a
// call, a tap or a span of time. Most tests start a game on small test levels, let the preview run
// out, launch a weapon and often steer it, then look at the state that follows. Log texts and the
// harness's recorders (indicators, misses, results) show what the flow did on the way. CoveringUi
// and Graphic take the place of real interface parts, the first set through Link, the second
// through SetUiObject. The kill combo test at the end needs no match, because it calls static
// functions.
class MatchFlow : public PlayHarness {};

// A UI that covers the whole screen while it is switched on.
class CoveringUi : public sw::Component, public game::IPointerOverUi {
public:
    // Starts false, so registering the component changes nothing until a test switches it on.
    bool covering = false;
    bool IsPointerOverUi() const override { return covering; }
};

// A UI graphic whose colour the match fades.
class Graphic : public sw::Component, public game::IColorGraphic {
public:
    // Holds the last colour the match wrote, for tests to read directly. White is opaque, so a
    // fade in either direction shows in the alpha.
    sw::Color color = sw::Color::white();
    sw::Color GetColor() const override { return color; }
    void SetColor(const sw::Color& c) override { color = c; }
};

TEST_F(MatchFlow, StartUpEntersThePreviewAndCountsTheLevel) {
    StartGame(GameOptions::Level("two_in_line"));
    EXPECT_EQ(State(), GameState::LevelPreview);
    EXPECT_TRUE(log.Contains("Switching to state: Start"));
    EXPECT_EQ(Match()->TargetsRemaining(), 2);
    EXPECT_EQ(Match()->Attempts(), 3);  // the template leaves the default
    EXPECT_EQ(Match()->CachedLevelIndex(), 0);
    EXPECT_EQ(indicators->prepared, 2);
    EXPECT_EQ(sw::Time.targetFrameRate, 60);
    // The preview takes 4 s, then the first weapon waits, hidden, at the launch placement.
    StepSeconds(3.9);
    EXPECT_EQ(State(), GameState::LevelPreview);
    ASSERT_TRUE(StepUntilState(GameState::Prepare, 0.3));
    game::FlyingObject* w = Weapon();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->transform()->parent(), Match()->CurrentLevel()->WeaponOffset());
    // A kinematic body is not moved by gravity or forces, so the weapon stays at its offset until
    // the launch.
    EXPECT_TRUE(w->Body()->isKinematic());
    for (auto* mr : w->gameObject()->GetComponentsInChildren<sw::MeshRenderer>(true))
        EXPECT_FALSE(mr->enabled());
}

TEST_F(MatchFlow, StartingInTheMenuWaitsForPlay) {
    StartGame(GameOptions::Level("one_target").StartInMenu());
    EXPECT_EQ(State(), GameState::Menu);
    // Longer than the 4 s preview, so a timer started by mistake would have left the menu by now.
    StepSeconds(5.0);
    EXPECT_EQ(State(), GameState::Menu);
    Match()->PlayState();
    EXPECT_EQ(State(), GameState::LevelPreview);
}

TEST_F(MatchFlow, AReleaseInPrepareLaunchesButNotAPressThatBeganEarlierOrOnTheUi) {
    StartGame(GameOptions::Level("one_target"));
    auto* ui = world().CreateGameObject("CoveringUi")->AddComponent<CoveringUi>();
    game::Link<game::IPointerOverUi>::Set(ui);

    // A press held from the preview into Prepare does not launch when released.
    StepSeconds(3.5);
    // Pressed half a second before the preview ends, so the finger is already down when Prepare
    // begins.
    Press({0.5f, 0.5f});
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    Step(3);
    Release();
    Step(2);
    EXPECT_EQ(State(), GameState::Prepare);

    // A tap on the UI does not launch.
    ui->covering = true;
    // Covering is on for both the press and the release of this tap.
    Tap();
    Step(1);
    EXPECT_EQ(State(), GameState::Prepare);

    // A press alone does not launch; its release does.
    ui->covering = false;
    Press({0.4f, 0.4f});
    Step(3);
    EXPECT_EQ(State(), GameState::Prepare);
    Release();
    Step(1);
    EXPECT_EQ(State(), GameState::Flying);
    EXPECT_TRUE(log.Contains("Launching Object!"));
    // The link is static and would outlast the world that owns ui, so it is given back here.
    game::Link<game::IPointerOverUi>::Release(ui);
}

TEST_F(MatchFlow, LaunchThrowsOnlyThePreparedWeapon) {
    StartGame(GameOptions::Level("far_target"));
    Match()->Launch();  // in the preview: nothing to throw yet
    EXPECT_EQ(State(), GameState::LevelPreview);
    LaunchByTap();
    game::FlyingObject* w = Weapon();
    EXPECT_FALSE(w->Body()->isKinematic());
    // Only the length is checked, as the launch direction depends on the level.
    EXPECT_NEAR(glm::length(w->Body()->velocity()), 10.0f, 1e-3f);
    EXPECT_TRUE(Match()->CurrentLevel()->PlayArea()->activeSelf());
    StepSeconds(0.5);
    const sw::Vector3 there = w->transform()->position();
    Match()->Launch();  // mid-flight: ignored, the weapon is not put back
    Step(1);
    // Had the second call put the weapon back at its offset, its z would have dropped below the
    // recorded value.
    EXPECT_GT(w->transform()->position().z, there.z);
    // One entry covers the whole test, so the early call during the preview must not have logged a
    // launch either.
    EXPECT_EQ(log.Count("Launching Object!"), 1);
}

TEST_F(MatchFlow, ALevelWithoutTargetsIsWonAtTheFirstDecision) {
    StartGame(GameOptions::Level("no_targets"));
    ASSERT_TRUE(StepUntilState(GameState::Results, 5.0));
    EXPECT_TRUE(log.Contains("LEVEL COMPLETE"));
    EXPECT_EQ(Weapon(), nullptr);
    ASSERT_EQ(results->calls.size(), 1u);
    EXPECT_EQ(results->calls[0].stars, 0);  // no kill, so no mark of the meter passed
    EXPECT_EQ(misses->resets, 1);
}

TEST_F(MatchFlow, ThreeMissesLoseTheLevel) {
    StartGame(GameOptions::Level("one_target"));
    for (int i = 0; i < 3; ++i) {
        // Works from the preview as well as from Prepare, since it waits for the weapon before it
        // taps.
        LaunchByTap();
        SteerAt(LevelPoint("Stage/LeftWall") + sw::Vector3(0, 0, 8));
        // The state is Flying when the wait starts. The first two misses lead back to Prepare and
        // the third to Results, so either one ends the wait.
        ASSERT_TRUE(
            StepUntil([&] { return State() == GameState::Prepare || State() == GameState::Results; }));
    }
    EXPECT_EQ(State(), GameState::Results);
    EXPECT_TRUE(log.Contains("LEVEL FAILURE"));
    // The attempts are reported counting from zero, in the order they were lost.
    EXPECT_EQ(misses->fails, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(results->calls.size(), 1u);
    EXPECT_FALSE(results->calls[0].win);
}

TEST_F(MatchFlow, ARestartOrReturnToTheMenuCancelsThePendingNextAttempt) {
    for (bool toMenu : {false, true}) {
        SCOPED_TRACE(toMenu ? "BackToMenu" : "RestartLevel");
        RestartWorld();
        StartGame(GameOptions::Level("one_target"));
        LaunchByTap();
        SteerAt(LevelPoint("Stage/RightWall") + sw::Vector3(0, 0, 8));
        ASSERT_TRUE(StepUntil([&] { return log.Contains("A miss!"); }, 5.0));
        StepSeconds(1.0);  // the next attempt is due in one more second
        if (toMenu) {
            Match()->BackToMenu();
            EXPECT_EQ(State(), GameState::Menu);
            Step(1);
            Match()->PlayState();
        } else {
            Match()->RestartLevel();
        }
        // The level was just previewed: the camera goes straight behind the
        // player and the next throw is in hand well within a second.
        EXPECT_EQ(State(), GameState::LevelPreview);
        EXPECT_EQ(Match()->Attempts(), 3);
        ASSERT_TRUE(StepUntilState(GameState::Prepare, 1.0));
        // Through the moment the old call was due: it never hands out another weapon.
        StepSeconds(2.0);
        EXPECT_EQ(State(), GameState::Prepare);
        EXPECT_EQ(log.Count("Switching to state: Prepare"), 2);
    }
}

TEST_F(MatchFlow, AfterTheResultsTheFirstLevelsStartAtOnceAndLaterOnesShowTheMenu) {
    // Three normal levels give the indexes 0, 1 and 2, with ids that count from one: index 1 is
    // test_level_2.
    StartGame(GameOptions::Level("one_target").Then("one_target").Then("one_target").Special("one_target"));
    game::LevelManager* levels = game::LevelManager::Instance();
    // Index 0 won: the next level (index 1) starts at once.
    LaunchByTap();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    Match()->ConfirmResults();
    EXPECT_EQ(levels->GetCurrentLevelAsset()->Id(), "test_level_2");
    EXPECT_EQ(State(), GameState::LevelPreview);
    EXPECT_TRUE(log.Contains("Switching to state: PostResults"));
    // Index 1 won: index 2 shows the menu.
    LaunchByTap();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    Match()->ConfirmResults();
    EXPECT_EQ(levels->GetCurrentLevelAsset()->Id(), "test_level_3");
    EXPECT_EQ(State(), GameState::Menu);
    // A special level (index -1) starts at once too, and is followed by the last normal level.
    levels->StartLevel(content->Asset<game::LevelAsset>("test_special"));
    // StartLevel only chooses the level. This call then decides between the menu and an immediate
    // start, and for the special level it leaves the menu.
    Match()->MenuOrSkip();
    EXPECT_EQ(State(), GameState::LevelPreview);
    LaunchByTap();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    Match()->ConfirmResults();
    // The level the special one interrupted comes back, and as its index is 2 the menu is shown
    // again.
    EXPECT_EQ(levels->GetCurrentLevelAsset()->Id(), "test_level_3");
    EXPECT_EQ(State(), GameState::Menu);
}

TEST_F(MatchFlow, StatesTheFlowNeverEntersOnlyHideTheUi) {
    StartGame(GameOptions::Level("one_target"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    sw::GameObject* score = Match()->UiObject(game::GameController::Ui::Score);
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(score->activeSelf());
    // The first change hides the score. The later ones must not bring it back.
    for (GameState s : {GameState::RewardOffer, GameState::PreGameCharacter, GameState::PostGameCharacter}) {
        Match()->ChangeState(s);
        EXPECT_EQ(State(), s);
        EXPECT_FALSE(score->activeSelf());
    }
    // Time passes to show that no timer leads out of such a state.
    StepSeconds(3.0);
    EXPECT_EQ(State(), GameState::PostGameCharacter);
}

TEST_F(MatchFlow, AskingForControlWithoutAWeaponLogsAndAnswersNo) {
    StartGame(GameOptions::Level("one_target"));
    // Still in the preview, so no weapon exists yet.
    EXPECT_FALSE(Match()->IsCurrentFlyingObjectControllable());
    // Compares the whole list, so any further error in the log fails the test as well.
    EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{"_flyingObject is null"});
    LaunchByTap();
    EXPECT_TRUE(Match()->IsCurrentFlyingObjectControllable());
}

TEST_F(MatchFlow, ASecondControllerReplacesTheFirst) {
    StartGame(GameOptions::Level("one_target"));
    // Tracks the first controller's object so that its destruction can be checked without touching
    // a dead pointer.
    sw::Ref<sw::GameObject> first = Match()->gameObject();
    auto* second = world().CreateGameObject("Match2")->AddComponent<game::GameController>();
    Step(1);
    EXPECT_EQ(game::GameController::Instance(), second);
    EXPECT_FALSE(first.IsAlive());
    EXPECT_TRUE(
        log.Contains("Destroyed previous GameController reference, overwritten with current. This "
                     "shouldn't happen with Singletons!"));
}

TEST_F(MatchFlow, TheTutorialPauseStopsTheWeaponAndAPressInFlightEndsIt) {
    GameOptions o = GameOptions::Level("far_target");
    // Index 0 is the level being played, so it counts as a drag-hint level.
    o.levelsToShowDragInfo = {0};
    StartGame(o);
    LaunchByTap();
    sw::GameObject* tutorial = world().CreateGameObject("Tutorial");
    // Hidden first, so that finding it active later proves EnableTutorial switched it on.
    tutorial->SetActive(false);
    Match()->SetUiObject(game::GameController::Ui::Tutorial, tutorial);
    Match()->EnableTutorial();
    EXPECT_TRUE(Match()->TutorialEnabled());
    EXPECT_TRUE(tutorial->activeSelf());
    Step(2);
    EXPECT_LT(glm::length(Weapon()->Body()->velocity()), 1e-4f);
    // The press alone must end the pause; it is not released in this test.
    Press({0.5f, 0.5f});
    Step(1);
    EXPECT_FALSE(Match()->TutorialEnabled());
    EXPECT_FALSE(tutorial->activeSelf());
}

}  // namespace
}  // namespace play

namespace play {
namespace {

TEST_F(MatchFlow, ThePreviewFadesInAndTheDragHintFadesWithTheFinger) {
    GameOptions o = GameOptions::Level("far_target");
    o.levelsToShowDragInfo = {0};
    // Starting in the menu leaves time to put the two graphics in place before PlayState begins
    // the preview and its fade.
    o.startInPlayMode = false;
    StartGame(o);
    auto* fade = world().CreateGameObject("FadeIn")->AddComponent<Graphic>();
    auto* hint = world().CreateGameObject("DragHint")->AddComponent<Graphic>();
    Match()->SetUiObject(game::GameController::Ui::FadeIn, fade->gameObject());
    Match()->SetUiObject(game::GameController::Ui::PrepareDrag, hint->gameObject());
    Match()->PlayState();
    EXPECT_EQ(fade->color, sw::Color::black());
    StepSeconds(0.45);
    // Compared exactly: the fade must land on zero rather than near it. Red stays 0 as well, so
    // only the alpha was changed and the colour is still black.
    EXPECT_EQ(fade->color.a, 0.0f);
    EXPECT_EQ(fade->color.r, 0.0f);

    LaunchByTap();
    EXPECT_TRUE(hint->gameObject()->activeSelf());  // shown in flight on a drag-hint level
    // 0.15 s of game time each way (longer in real time while the finger slows the game).
    Press({0.5f, 0.5f});
    // Checked early, the hint must still be partly visible, which shows that it fades instead of
    // vanishing at once.
    StepSeconds(0.1);
    EXPECT_GT(hint->color.a, 0.0f);
    StepSeconds(0.9);
    EXPECT_EQ(hint->color.a, 0.0f);
    Release();
    StepSeconds(1.0);
    // The object stayed active throughout; the finger changes only the alpha, which is back at
    // exactly 1.
    EXPECT_TRUE(hint->gameObject()->activeSelf());
    EXPECT_EQ(hint->color.a, 1.0f);
}

}  // namespace
}  // namespace play

namespace play {
namespace {

TEST(KillCombo, NineOrMoreKillsAreARampageAndNoKillScoresNothing) {
    EXPECT_STREQ(game::GameController::ComboName(3), "TRIPLE KILL");
    EXPECT_EQ(game::GameController::ComboPoints(8), 120);
    for (int kills : {9, 10, 25}) {
        EXPECT_STREQ(game::GameController::ComboName(kills), "RAMPAGE");
        EXPECT_EQ(game::GameController::ComboPoints(kills), 150);
    }
    EXPECT_EQ(game::GameController::ComboPoints(0), 0);
}

}  // namespace
}  // namespace play
