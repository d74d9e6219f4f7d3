// Whole levels played headless from scripted pointer input: kills, combos,
// misses, friendly hits, the player's own death, stars, the play area, the
// preview and the exact log of a level.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/flight/flying_object.h"
#include "game/flow/camera_handler.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_manager.h"
#include "game/progress/player_character.h"
#include "game/progress/score_manager.h"
#include "game/shared/player_prefs.h"
#include "tests/play/play_harness.h"

namespace play {
namespace {

using game::GameState;

class MatchPlay : public PlayHarness {
protected:
    // Steps until the current throw's outcome is decided and the next attempt (or the result) begins.
    void FinishThrow() {
        // Prepare is also the state before a throw, so call this only after a launch. It gives up
        // after 15 seconds. A failed ASSERT in a helper leaves only the helper, so the calling
        // test runs on and reports its own failures too.
        ASSERT_TRUE(
            StepUntil([&] { return State() == GameState::Prepare || State() == GameState::Results; }, 15.0));
    }
};

TEST_F(MatchPlay, TwoKillsInOneThrowScoreKillThenDoubleKillAndTheNextThrowStartsAtKill) {
    StartGame(GameOptions::Level("three_targets"));
    std::vector<std::pair<bool, int>> outcomes;
    // The handler holds a reference to the local outcomes, so that vector has to outlive the
    // events raised during the test.
    Match()->ThrowOutcome.Subscribe([&](bool success, int combo) { outcomes.emplace_back(success, combo); });
    LaunchByTap();  // straight through Enemy1 and Enemy2, then into the back wall
    FinishThrow();
    // The combo counts kills within one throw, 1 and then 2. The wall then reports a failure with
    // combo 0, so a throw that has killed can still end as a miss.
    EXPECT_EQ(outcomes, (std::vector<std::pair<bool, int>>{{true, 1}, {true, 2}, {false, 0}}));
    ASSERT_EQ(scoreEntries.size(), 2u);
    EXPECT_EQ(scoreEntries[0], game::Score("KILL", 50));
    EXPECT_EQ(scoreEntries[1], game::Score("DOUBLE KILL", 60));
    EXPECT_EQ(Match()->TargetsRemaining(), 1);
    EXPECT_EQ(Match()->Attempts(), 2);  // the wall ended the throw as a miss

    LaunchByTap();
    SteerAt(LevelPoint("Enemy3/Body"));
    ASSERT_TRUE(StepUntilState(GameState::Results));
    ASSERT_EQ(scoreEntries.size(), 3u);
    // The miss reset the combo, so the third kill scores as a plain KILL with 50 rather than
    // continuing after DOUBLE KILL.
    EXPECT_EQ(scoreEntries[2], game::Score("KILL", 50));
    EXPECT_TRUE(log.Contains("LEVEL COMPLETE"));
}

TEST_F(MatchPlay, AKillThenTheGroundCostsAnAttemptAndResetsTheCombo) {
    StartGame(GameOptions::Level("kill_then_wall"));
    LaunchByTap();
    // Stops as soon as the kill is counted, while the weapon is still in flight. The combo has to
    // be read here, because the miss later in the same throw sets it back to 0.
    ASSERT_TRUE(StepUntil([&] { return Match()->TargetsRemaining() == 1; }, 3.0));
    EXPECT_EQ(Match()->KillCombo(), 1);
    StepSeconds(1.0);  // through the body and back at speed
    // Nose down: a drag downwards.
    Press({0.5f, 0.6f});
    // The pointer is held at y 0.6 for one frame before it moves to 0.3, and stays there for two
    // more before the release, so the drag is spread over several frames.
    Step(1);
    MoveTo({0.5f, 0.3f});
    Step(2);
    Release();
    ASSERT_TRUE(StepUntil([&] { return log.Contains("A miss!"); }, 5.0));
    EXPECT_EQ(Match()->Attempts(), 2);
    EXPECT_EQ(Match()->KillCombo(), 0);
    // The flesh of the kill, then the ground.
    ASSERT_EQ(effects->spawns.size(), 2u);
    EXPECT_EQ(effects->spawns[0].type, game::ImpactType::Flesh);
    EXPECT_EQ(effects->spawns[1].type, game::ImpactType::Ground);
    EXPECT_NEAR(effects->spawns[1].at.y, 0.0f, 0.1f);
    EXPECT_EQ(misses->fails, std::vector<int>{0});  // the first miss marks box 0
    EXPECT_EQ(sounds.Count("crowd_boo"), 1);
    // One kill plays one cheer, but which of the three clips is left open, so their counts are
    // added up.
    EXPECT_EQ(sounds.Count("crowd_cheer_1") + sounds.Count("crowd_cheer_2") + sounds.Count("crowd_cheer_3"),
              1);
    FinishThrow();
    // One target and two attempts are left, so the level goes on to another throw instead of the
    // results.
    EXPECT_EQ(State(), GameState::Prepare);
}

TEST_F(MatchPlay, AFriendlyHitSticksTheWeaponInTheFriendAndIsAMiss) {
    StartGame(GameOptions::Level("friendly_first"));
    LaunchByTap();
    game::FlyingObject* w = Weapon();
    // The lost attempt is the signal that the hit has been judged; the weapon's state is examined
    // right after it.
    ASSERT_TRUE(StepUntil([&] { return Match()->Attempts() == 2; }, 3.0));
    EXPECT_TRUE(log.Contains("A miss!"));
    // The friend's death does not count towards the targets.
    EXPECT_EQ(Match()->TargetsRemaining(), 1);
    EXPECT_EQ(sounds.Count("crowd_boo"), 1);
    // Stuck: a child of the friend's zone, at its position, kinematic, colliders off.
    sw::Transform* zone = Character("Friend")->transform()->Find("Body");
    EXPECT_EQ(w->transform()->parent(), zone);
    EXPECT_EQ(w->transform()->position(), zone->position());
    EXPECT_TRUE(w->Body()->isKinematic());
    for (sw::Collider* c : w->gameObject()->GetComponentsInChildren<sw::Collider>(true))
        EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(w->Isflying());
    EXPECT_FALSE(Character("Friend")->IsAlive());
    // A friendly death never touches the indicators.
    EXPECT_TRUE(indicators->disabled.empty());
    // Another second passes to show that the weapon stays attached to the friend while the game
    // carries on.
    StepSeconds(1.0);
    EXPECT_EQ(w->transform()->parent(), zone);
}

// The two levels differ in whether the throw that kills the player also kills the last target.
// Both must log SUICIDE, but only the first is a win.
TEST_F(MatchPlay, ThePlayersOwnDeathEndsTheLevelUnlessTheSameThrowKilledTheLastTarget) {
    struct Case {
        const char* level;
        bool won;
    };
    for (const Case& c : {Case{"barrel_and_player", true}, Case{"player_in_line", false}}) {
        SCOPED_TRACE(c.level);
        // Each case starts from a fresh world, so the checks on the log and on the single results
        // call do not see the previous case.
        RestartWorld();
        StartGame(GameOptions::Level(c.level));
        LaunchByTap();
        ASSERT_TRUE(StepUntilState(GameState::Results));
        EXPECT_TRUE(log.Contains("SUICIDE"));
        EXPECT_FALSE(Character("Player")->IsAlive());
        // The player's death takes all remaining attempts, and since stars equal attempts left,
        // even the won case ends with 0 stars.
        EXPECT_EQ(Match()->Attempts(), 0);
        EXPECT_TRUE(log.Contains(c.won ? "LEVEL COMPLETE" : "LEVEL FAILURE"));
        ASSERT_EQ(results->calls.size(), 1u);
        EXPECT_EQ(results->calls[0].win, c.won);
        EXPECT_EQ(results->calls[0].stars, 0);
    }
}

// The stars of a result are the score meter's marks passed, whatever the
// misses before the winning throw; shown, saved and lit are one number.
TEST_F(MatchPlay, TheMetersMarksAreTheStarCount) {
    struct Case {
        int missesFirst;
        int secondMark, thirdMark;
        int stars;  // of the one kill's 50 points
    };
    for (const Case& c : {Case{0, 32, 50, 3}, Case{2, 32, 50, 3}, Case{1, 32, 60, 2}, Case{0, 60, 90, 1}}) {
        SCOPED_TRACE(c.missesFirst);
        RestartWorld();
        StartGame(GameOptions::Level("one_target").Stars(16, c.secondMark, c.thirdMark));
        for (int i = 0; i < c.missesFirst; ++i) {
            LaunchByTap();
            SteerAt(LevelPoint("Stage/RightWall") + sw::Vector3(0, 0, 8));
            FinishThrow();
        }
        LaunchByTap();
        ASSERT_TRUE(StepUntilState(GameState::Results));
        ASSERT_EQ(results->calls.size(), 1u);
        EXPECT_TRUE(results->calls[0].win);
        EXPECT_EQ(results->calls[0].stars, c.stars);
        EXPECT_EQ(Score()->WonStarCount(), c.stars);
        EXPECT_EQ(game::LevelManager::Instance()->GetCurrentLevelAsset()->CollectedStars(), c.stars);
    }
}

// The reward is the player's, and saved, the moment the result is decided;
// the labels catch up when the results are left (here without a panel).
TEST_F(MatchPlay, AWinsRewardIsSavedWithItsResultAndShownOnceTheResultsAreLeft) {
    StartGame(GameOptions::Level("one_target"));
    LaunchByTap();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    const game::PlayerCharacter* player = game::PlayerCharacter::INSTANCE();
    ASSERT_NE(player, nullptr);
    EXPECT_GE(player->PlayerCoins(), 30);  // a first clear pays at least its 30
    EXPECT_GE(player->PlayerExp() + player->PlayerLevel(), 401);
    EXPECT_EQ(game::PlayerPrefs::GetInt("playerCoins"), player->PlayerCoins());
    EXPECT_EQ(game::PlayerPrefs::GetInt("playerExp"), player->PlayerExp());
    EXPECT_EQ(player->CoinsOnDisplay(), 0);
    Match()->ConfirmResults();
    EXPECT_EQ(player->CoinsOnDisplay(), player->PlayerCoins());
    EXPECT_EQ(player->LevelOnDisplay(), player->PlayerLevel());
}

TEST_F(MatchPlay, LeavingThePlayAreaIsAMiss) {
    StartGame(GameOptions::Level("one_target"));
    LaunchByTap();
    // The aim point is taken from the weapon's current position, 10 units along x and almost
    // nothing along z, which turns the flight sideways out of the level.
    SteerAt(Weapon()->transform()->position() + sw::Vector3(10, 0, 0.01f));
    FinishThrow();
    // Compares the whole list of errors, so the message must appear exactly once and no other
    // error may be logged.
    EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{"Went out of bounds"});
    EXPECT_TRUE(log.Contains("A miss!"));
    EXPECT_EQ(Match()->Attempts(), 2);
    EXPECT_EQ(Match()->TargetsRemaining(), 1);
}

TEST_F(MatchPlay, StartUpReadsLevelPreviewAndATapSkipsItOnlyWhenAllowed) {
    for (bool skippable : {false, true}) {
        SCOPED_TRACE(skippable);
        RestartWorld();
        StartGame(GameOptions::Level("one_target").Skippable(skippable));
        EXPECT_EQ(State(), GameState::LevelPreview);
        // Half a second in, the preview is still running, so the tap lands in the middle of it.
        // When skipping is not allowed the state must remain LevelPreview afterwards.
        StepSeconds(0.5);
        Tap({0.5f, 0.3f});
        EXPECT_EQ(log.Contains("Skipped level preview!"), skippable);
        EXPECT_EQ(State(), skippable ? GameState::Prepare : GameState::LevelPreview);
        if (skippable) {
            // The camera jumped behind the player at once; the skipping tap launched nothing.
            const sw::Vector3 behind = LevelPoint("CameraPoints/BehindPlayer");
            EXPECT_FALSE(log.Contains("Launching Object!"));
            EXPECT_TRUE(CameraDirector()->IsTweening());  // now the 1 s move to the aiming placement
            // The move towards the aiming placement has only just begun, so the camera is still
            // within 0.2 of the point behind the player. Had it not jumped, it would still be
            // somewhere on the preview's path.
            EXPECT_LT(glm::distance(MainCamera()->transform()->position(), behind), 0.2f);
        }
    }
}

TEST_F(MatchPlay, AScriptedLevelLogsItsLinesInOrder) {
    StartGame(GameOptions::Level("kill_then_wall"));
    // Throw 1 at 4.3 s, straight: Enemy1, then a slow-motion drag down into the ground.
    PlayScript(R"({"pointer": [
        {"t": 4.3, "down": true, "x": 0.5, "y": 0.5}, {"t": 4.4, "down": false, "x": 0.5, "y": 0.5},
        {"t": 6.0, "down": true, "x": 0.5, "y": 0.6}, {"t": 6.1, "down": true, "x": 0.5, "y": 0.3},
        {"t": 6.2, "down": false, "x": 0.5, "y": 0.3}]})");
    FinishThrow();
    // Fatal because the second throw below is launched by a tap, which needs the game to be
    // waiting in Prepare.
    ASSERT_EQ(State(), GameState::Prepare);
    Step(1);
    Tap();
    // The second throw is steered at the remaining target, so the level ends in a win with two
    // attempts left.
    SteerAt(LevelPoint("Enemy2/Body"));
    ASSERT_TRUE(StepUntilState(GameState::Results));

    // The kill leaves the attempts at 3 and the miss that ends the same throw lowers them to 2, so
    // two lines differ only in that number. After the last kill the state still passes through
    // InitializeObject before the win is logged and Results begins.
    const std::vector<std::string> expected = {
        "Init kill_then_wall",
        "Switching to state: Start",
        "Switching to state: LevelPreview",
        "Switching to state: InitializeObject",
        "Switching to state: Prepare",
        "Launching Object!",
        "Switching to state: Flying",
        "Successful hit!",
        "Number of targets remaining: 1, attempts remaining: 3",
        "A miss!",
        "Number of targets remaining: 1, attempts remaining: 2",
        "Switching to state: InitializeObject",
        "Destroying Previous _flyingObject script",
        "Switching to state: Prepare",
        "Launching Object!",
        "Switching to state: Flying",
        "Successful hit!",
        "Number of targets remaining: 0, attempts remaining: 2",
        "Switching to state: InitializeObject",
        "LEVEL COMPLETE",
        "Switching to state: Results",
    };
    // The match's lines, in order (other lines may come between them).
    size_t at = 0;
    const std::vector<std::string> lines = log.AllTexts();
    // Walks the log once and moves on only when a line equals the next expected one. Repeated
    // texts such as "Launching Object!" are therefore matched one at a time, and a line that comes
    // too early does not count.
    for (const std::string& line : lines)
        if (at < expected.size() && line == expected[at]) ++at;
    // If the walk stopped early, at is the index of the first expected line that was not found in
    // its turn, and the message prints that line.
    EXPECT_EQ(at, expected.size()) << "missing from the log in order: "
                                   << expected[std::min(at, expected.size() - 1)];
}

}  // namespace
}  // namespace play
