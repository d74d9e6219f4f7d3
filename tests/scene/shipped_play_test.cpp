// The shipped campaign played as a player meets it: the real game scene and
// stages, driven by pointer timelines and button clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui.h"
#include "game/autoplay/autoplay_player.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_level.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/progress/result_screen.h"
#include "game/progress/score_manager.h"
#include "game/screens/levels_dialog.h"
#include "game/targets/fail_markers.h"
#include "tests/scene/shipped_game.h"

namespace shipped {
namespace {

using game::GameState;

class ShippedPlay : public ShippedGame {
protected:
    // Once shown, the steering tutorial never pauses again: most cases start past it.
    void SkipTutorial() { store.SetInt("tutorial", 1); }

    // The release of a tap launches the weapon in hand.
    void Throw() {
        ASSERT_TRUE(StepUntilState(GameState::Prepare));
        Step(2);
        Tap({0.5f, 0.3f});
        ASSERT_EQ(State(), GameState::Flying);
    }
    // A throw dragged hard to the left into the arena wall.
    void ThrowWide() {
        Throw();
        Play({{0.05, true, {0.5f, 0.5f}}, {0.15, true, {0.05f, 0.5f}}, {0.9, false, {0.05f, 0.5f}}});
    }
    // A drag that turns the flying weapon towards `target` (about its vertical
    // axis): a quarter turn per view width of horizontal travel.
    void SteerAt(const sw::Vector3& target) {
        game::FlyingObject* w = Match()->CurrentFlyingObject();
        ASSERT_NE(w, nullptr);
        const sw::Vector3 from = w->transform()->position();
        const float want = std::atan2(target.x - from.x, target.z - from.z) * sw::Mathf::Rad2Deg;
        const float dx = (want - w->RotationLast().y) / 90.0f;
        const sw::Vector2 start{0.5f - dx / 2.0f, 0.5f};
        input->SetPointerViewport(true, start);
        Step(1);
        input->SetPointerViewport(true, {start.x + dx, 0.5f});
        Step(1);
        input->SetPointerViewport(false, {start.x + dx, 0.5f});
        Step(1);
    }
    sw::Vector3 LevelPoint(const std::string& path) const {
        sw::Transform* t = Match()->CurrentLevel()->transform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->position() : sw::Vector3(0.0f);
    }
    // Back to the menu if need be, then `levelId` picked and PLAY pressed.
    void PlayFromMenu(const std::string& levelId) {
        if (State() != GameState::Menu) {
            Match()->BackToMenu();
            Step(2);
        }
        StartFromMenu(levelId);
        ASSERT_TRUE(Click("UI/Title/PlayButton"));
    }
    // Opens the level list, as the menu's LEVELS does.
    void OpenLevelList() {
        auto dialogs = world().FindObjectsOfType<game::UILevelsDialog>(true);
        ASSERT_FALSE(dialogs.empty());
        dialogs.front()->Open();
        Step(2);
    }
    void CloseLevelList() {
        world().FindObjectsOfType<game::UILevelsDialog>(true).front()->Close();
        StepSeconds(0.5);
    }
    // Steps until the throw has been judged and the next step has come.
    void Settle() {
        ASSERT_TRUE(StepUntil([&] { return State() == GameState::Prepare || State() == GameState::Results; }, 12.0));
    }

    game::ResultScreen* Results() const {
        sw::GameObject* go = Find("UI/Results");
        return go ? go->GetComponent<game::ResultScreen>() : nullptr;
    }
    // The lit stars of a level's tile in the level list.
    int TileStars(const std::string& levelId) {
        for (game::UILevelListItem* tile : world().FindObjectsOfType<game::UILevelListItem>())
            if (tile->_asset && tile->_asset->Id() == levelId) {
                int lit = 0;
                for (const auto& s : tile->_starImages)
                    if (s.Get() && s->color == sw::Color::white()) ++lit;
                return lit;
            }
        ADD_FAILURE() << "no tile for " << levelId;
        return -1;
    }
    bool TileLocked(const std::string& levelId) {
        for (game::UILevelListItem* tile : world().FindObjectsOfType<game::UILevelListItem>())
            if (tile->_asset && tile->_asset->Id() == levelId) return tile->IsLocked();
        ADD_FAILURE() << "no tile for " << levelId;
        return false;
    }
    std::string Label(const std::string& path) const {
        sw::GameObject* go = Find(path);
        sw::Text* t = go ? go->GetComponent<sw::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

// Level 1 won on the third throw: the panel, the save and the level list all
// show the stars the meter lit, and the panel's words follow that count.
TEST_F(ShippedPlay, AWinShowsSavesAndListsTheMetersStars) {
    SkipTutorial();
    Boot();
    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    ThrowWide();
    Settle();
    ThrowWide();
    Settle();
    ASSERT_EQ(Match()->Attempts(), 1);
    Throw();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    const int meter = Score()->WonStarCount();
    EXPECT_EQ(meter, 3);  // one kill of 50 passes all three marks of level 1
    game::ResultScreen* panel = Results();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isWinState);
    EXPECT_EQ(panel->starsResultCount, meter);
    EXPECT_EQ(Label("UI/Results/ResultText"), "Awesome!");
    EXPECT_EQ(SavedStars("training_1"), meter);
    OpenLevelList();
    EXPECT_EQ(TileStars("training_1"), meter);
}

// The first level teaches: its first throw, unsteered, kills its enemy.
TEST_F(ShippedPlay, AStraightTapOnLevelOneKillsItsFirstTarget) {
    SkipTutorial();
    Boot();
    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    Throw();
    ASSERT_TRUE(StepUntilState(GameState::Results));
    EXPECT_TRUE(Results()->isWinState);
    EXPECT_EQ(Match()->Attempts(), 3);
}

// The first level with a hostage says, once, what a hostage is.
TEST_F(ShippedPlay, HostagesAreIntroducedByAShortHintTheFirstTimeTheyAppear) {
    SkipTutorial();
    Boot("training_3");  // no hostage here
    sw::GameObject* hint = Find("UI/HostageHint");
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    Step(2);
    EXPECT_FALSE(hint->activeInHierarchy());

    ASSERT_NO_FATAL_FAILURE(PlayFromMenu("training_4"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    Step(2);
    EXPECT_TRUE(hint->activeInHierarchy());
    EXPECT_EQ(store.GetInt("hostageHint"), 1);
    StepSeconds(game::GameController::kHostageHintSeconds + 0.1);
    EXPECT_FALSE(hint->activeInHierarchy());

    ASSERT_TRUE(Click("UI/Restart"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare, 1.0));
    Step(2);
    EXPECT_FALSE(hint->activeInHierarchy()) << "once is enough";
}

// Level 2 lost after one kill: no stars saved, level 3 still locked, and the
// menu offers level 2 again as a retry.
TEST_F(ShippedPlay, ALossSavesNoStarsUnlocksNothingAndTheMenuOffersARetry) {
    SkipTutorial();
    Boot("training_2");
    EXPECT_EQ(Label("UI/Title/LevelName"), "Training Pit 2/5");
    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    // Level 2's enemies stand either side of the line: the first throw is steered at the left one.
    Throw();
    StepSeconds(0.1);
    SteerAt(LevelPoint("Target1") + sw::Vector3(0, 0, 0));
    Settle();
    ASSERT_EQ(Match()->TargetsRemaining(), 1) << "the steered throw should have killed one enemy";
    while (State() != GameState::Results) {
        ThrowWide();
        Settle();
    }
    EXPECT_FALSE(Results()->isWinState);
    EXPECT_EQ(Results()->starsResultCount, 0);
    EXPECT_EQ(SavedStars("training_2"), 0);
    OpenLevelList();
    EXPECT_TRUE(TileLocked("training_3"));
    EXPECT_FALSE(TileLocked("training_2"));
    CloseLevelList();

    ASSERT_TRUE(StepUntil([&] { return Click("UI/Results/Menu"); }, 5.0));
    ASSERT_EQ(State(), GameState::Menu);
    EXPECT_EQ(Levels()->GetCurrentLevelAsset()->Id(), "training_2");
    EXPECT_EQ(Label("UI/Title/NextButton/Label"), "RETRY");
    EXPECT_EQ(Label("UI/Title/LevelName"), "Training Pit 2/5");
    ASSERT_TRUE(Click("UI/Title/NextButton"));
    EXPECT_EQ(Levels()->GetCurrentLevelAsset()->Id(), "training_2");
    // The level just played: straight back to the throw.
    EXPECT_TRUE(StepUntilState(GameState::Prepare, 1.0));
}

// A three-attempt level: three boxes, shown while aiming, empty after R, and
// R hands the player the weapon again within a second.
TEST_F(ShippedPlay, TheMissRowAndTheRestartButton) {
    SkipTutorial();
    Boot("training_2");
    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    ASSERT_TRUE(StepUntilState(GameState::Prepare));
    StepSeconds(0.5);
    game::FailHolderManager* row = game::FailHolderManager::Instance();
    ASSERT_NE(row, nullptr);
    int active = 0;
    for (const auto& box : row->FailHolders()) active += box->gameObject()->activeInHierarchy() ? 1 : 0;
    EXPECT_EQ(active, 3);
    EXPECT_GT(row->FailHolders()[0]->Images()[0]->color.a, 0.5f) << "the row is visible while aiming";

    ThrowWide();
    Settle();
    EXPECT_TRUE(row->FailHolders()[0]->Cross()->gameObject()->activeSelf());
    ASSERT_TRUE(Click("UI/Restart"));
    const double pressed = sw::Time.unscaledTime;
    ASSERT_TRUE(StepUntilState(GameState::Prepare, 1.0));
    EXPECT_LT(sw::Time.unscaledTime - pressed, 1.0);
    for (const auto& box : row->FailHolders()) EXPECT_FALSE(box->Cross()->gameObject()->activeSelf());
    StepSeconds(0.3);
    EXPECT_GT(row->FailHolders()[0]->Images()[0]->color.a, 0.5f);
}

// The camera's hand-over from the aiming move to following the weapon is
// continuous: no jump between two frames, on any of the arenas' stages.
TEST_F(ShippedPlay, TheCameraNeverJumpsAtTheEndOfTheAimingMove) {
    SkipTutorial();
    Boot();
    for (const char* level : {"training_1", "sand_3", "iron_2", "emperor_4"}) {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(PlayFromMenu(level));
        ASSERT_TRUE(StepUntilState(GameState::Prepare));
        sw::Transform* cam = sw::Camera::main()->transform();
        sw::Vector3 last = cam->position();
        float largest = 0.0f;
        for (int frame = 0; frame < 120; ++frame) {  // the 1 s move and a second after it
            Step(1);
            largest = std::max(largest, glm::length(cam->position() - last));
            last = cam->position();
        }
        EXPECT_LT(largest, 0.3f);
    }
}

// The first level's steering lesson: the weapon waits in mid-air under the
// panel while the finger slides along its track, until a new press; a press
// held since the launch does not count as that press.
class ShippedTutorial : public ShippedPlay, public ::testing::WithParamInterface<bool> {};

TEST_P(ShippedTutorial, HoldsTheWeaponUntilANewPressWhileTheFingerSlides) {
    const bool heldFromLaunch = GetParam();
    {
        Boot();
        ASSERT_TRUE(Click("UI/Title/PlayButton"));
        ASSERT_TRUE(StepUntilState(GameState::Prepare));
        Step(2);
        if (heldFromLaunch) {
            // The throw's release, then a press at once that is still down at the trigger.
            Tap({0.5f, 0.3f});
            input->SetPointerViewport(true, {0.5f, 0.3f});
        } else {
            Tap({0.5f, 0.3f});
        }
        ASSERT_TRUE(StepUntil([&] { return Match()->TutorialEnabled(); }, 3.0));
        game::FlyingObject* weapon = Match()->CurrentFlyingObject();
        const sw::Vector3 stopped = weapon->transform()->position();
        sw::GameObject* panel = Find("UI/Tutorial/Panel");
        ASSERT_TRUE(panel && panel->activeInHierarchy());
        sw::RectTransform* finger = Find("UI/Tutorial/Panel/Finger")->GetComponent<sw::RectTransform>();
        float left = 1e9f, right = -1e9f;
        for (int frame = 0; frame < 240; ++frame) {  // four seconds under the panel
            Step(1);
            sw::Vector2 c[4];
            finger->GetScreenCorners(c);
            left = std::min(left, c[0].x);
            right = std::max(right, c[0].x);
        }
        EXPECT_GT(right - left, 100.0f) << "the finger slides along its track";
        EXPECT_LT(glm::length(weapon->transform()->position() - stopped), 0.05f) << "the weapon waits";
        EXPECT_TRUE(panel->activeInHierarchy());
        EXPECT_EQ(store.GetInt("tutorial"), 1);

        input->SetPointerViewport(false, {0.5f, 0.3f});
        Step(2);
        EXPECT_TRUE(panel->activeInHierarchy()) << "lifting the finger is no new press";
        Tap({0.5f, 0.3f});
        EXPECT_FALSE(panel->activeInHierarchy());
        StepSeconds(0.3);
        EXPECT_GT(glm::length(weapon->transform()->position() - stopped), 0.5f) << "it flies on";
        ASSERT_TRUE(StepUntilState(GameState::Results, 10.0));
        EXPECT_TRUE(Results()->isWinState);
    }
}
INSTANTIATE_TEST_SUITE_P(Finger, ShippedTutorial, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "HeldFromTheLaunch" : "Lifted"; });

// The back key during a level stops the clock under the pause panel; the
// panel resumes, restarts or leaves; losing the window pauses too.
TEST_F(ShippedPlay, TheBackKeyAndALostWindowPauseALevel) {
    SkipTutorial();
    Boot();
    const auto back = [&] {
        input->SetKey(sw::Key::Escape, true);
        Step(1);
        input->SetKey(sw::Key::Escape, false);
        Step(1);
    };
    back();  // in the menu: nothing to pause
    sw::GameObject* panel = Find("Pause/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeInHierarchy());

    ASSERT_TRUE(Click("UI/Title/PlayButton"));
    Throw();
    StepSeconds(0.1);
    back();
    EXPECT_TRUE(panel->activeInHierarchy());
    game::FlyingObject* weapon = Match()->CurrentFlyingObject();
    const sw::Vector3 at = weapon->transform()->position();
    StepSeconds(1.0);
    EXPECT_EQ(weapon->transform()->position(), at) << "the level stands still";
    back();
    EXPECT_FALSE(panel->activeInHierarchy());
    ASSERT_TRUE(StepUntilState(GameState::Results));

    ASSERT_TRUE(StepUntil([&] { return Click("UI/Results/Next"); }, 8.0));
    // The first win brings an equipment offer: the back key declines it, and level 2 starts.
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Opening Offering Modal"); }, 2.0));
    StepSeconds(0.5);
    back();
    ASSERT_TRUE(StepUntilState(GameState::Prepare, 8.0));
    world().ApplicationPause(true);
    world().ApplicationPause(false);
    Step(1);
    EXPECT_TRUE(panel->activeInHierarchy()) << "the panel waits for the returning player";
    ASSERT_TRUE(Click("Pause/Panel/Restart"));
    EXPECT_FALSE(panel->activeInHierarchy());
    EXPECT_TRUE(StepUntilState(GameState::Prepare, 1.0));
    EXPECT_EQ(Levels()->GetCurrentLevelAsset()->Id(), "training_2");
    back();
    ASSERT_TRUE(Click("Pause/Panel/Menu"));
    EXPECT_EQ(State(), GameState::Menu);
    EXPECT_GT(sw::Time.timeScale, 0.0f);
}

// Winning the campaign's last level shows the campaign-complete panel with
// the campaign's stars before the campaign starts over (the built-in player
// plays the level and presses what a person would).
TEST_F(ShippedPlay, TheLastLevelWonShowsTheCampaignCompleteScreenThenStartsOver) {
    SkipTutorial();
    Boot("emperor_5");
    auto* bot = world().AddSystem<game::AutoplayPlayer>(world(), 1);
    sw::GameObject* panel = Find("UI/CampaignComplete");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(StepUntil([&] { return panel->activeInHierarchy(); }, 240.0)) << "the bot never won emperor_5";
    ASSERT_FALSE(bot->results().empty());
    EXPECT_TRUE(bot->results().back().won);
    EXPECT_EQ(Levels()->GetCurrentLevelAsset()->Id(), "emperor_5");  // nothing started under the panel
    EXPECT_EQ(Label("UI/CampaignComplete/Stars/Count"), std::to_string(SavedStars("emperor_5")) + "/60");
    ASSERT_TRUE(StepUntil([&] { return !panel->activeInHierarchy(); }, 5.0));
    EXPECT_EQ(Levels()->GetCurrentLevelAsset()->Id(), "training_1");
}

// The screen rectangle around every mesh under `root` (but not under `skip`)
// as `cam` sees it, in viewport units.
struct ScreenBox {
    sw::Vector2 lo{1e9f}, hi{-1e9f};
    bool Contains(sw::Vector2 p) const { return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y; }
};
ScreenBox BoxOnScreen(const sw::Camera* cam, const sw::GameObject* root, const sw::Transform* skip = nullptr) {
    ScreenBox box;
    for (const sw::MeshRenderer* r : root->GetComponentsInChildren<sw::MeshRenderer>()) {
        if (skip && r->transform()->IsChildOf(skip)) continue;
        const sw::Bounds b = r->worldBounds();
        for (int i = 0; i < 8; ++i) {
            const sw::Vector3 corner =
                b.center + sw::Vector3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f) * b.extents;
            const sw::Vector3 v = cam->WorldToViewportPoint(corner);
            box.lo = glm::min(box.lo, sw::Vector2(v.x, v.y));
            box.hi = glm::max(box.hi, sw::Vector2(v.x, v.y));
        }
    }
    return box;
}

// From every stage's aiming view, campaign and boss levels alike, each target
// is seen beside or above the player's own gladiator, never behind it.
TEST_F(ShippedPlay, EveryTargetIsInSightFromTheAimingView) {
    SkipTutorial();
    Boot();
    std::vector<std::string> ids;
    for (const game::LevelAsset* level : Levels()->AllLevels()) ids.push_back(level->Id());
    for (const char* boss : {"boss_sand", "boss_iron", "boss_emperor"}) ids.push_back(boss);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        ASSERT_NO_FATAL_FAILURE(PlayFromMenu(id));
        Tap({0.5f, 0.3f});  // skips the preview
        ASSERT_TRUE(StepUntilState(GameState::Prepare, 5.0));
        StepSeconds(1.2);  // the aiming move is over
        const sw::Camera* cam = sw::Camera::main();
        const ScreenBox figure = BoxOnScreen(cam, Find("Player"), Find("Player/Aiming")->transform());
        int seen = 0;
        for (const auto& t : Match()->CurrentLevel()->Targets()) {
            if (!t.Get()) continue;
            const ScreenBox body = BoxOnScreen(cam, t->gameObject());
            const sw::Vector2 centre = (body.lo + body.hi) * 0.5f;
            EXPECT_FALSE(figure.Contains(centre)) << t->gameObject()->name() << " at " << centre.x << ", " << centre.y;
            ++seen;
        }
        EXPECT_GT(seen, 0);
    }
}

}  // namespace
}  // namespace shipped
