/*
 * Checks the level selection dialog against the level manager: which tiles are locked, which one
 * is bordered as current, how many stars they show and what each arena block totals. Open() builds
 * the scene, loads the current level and opens the dialog; Win() then completes the current level,
 * and the tests read the result back through Tile(), Stars() and Locked(). The blocks must follow
 * completions while they exist and stop listening when destroyed. A last test covers the label
 * that takes the current arena's name on activation.
 */
#include <gtest/gtest.h>

#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/screens/levels_dialog.h"
#include "tests/screens/screens_fixture.h"

namespace game::testing {
namespace {

class LevelsDialogTest : public ScreensTest {
protected:
    // LoadCurrent() comes before the spawn, so a current level exists when the blocks are built.
    // The closing check requires that nothing was logged as an error on the way.
    void Open() {
        BuildScene({"level_tile", "arena_block", "level_select"});
        LevelManager::Instance()->LoadCurrent();
        dialog = Spawn("ui/screens/level_select", canvas->transform())->GetComponent<UILevelsDialog>();
        ASSERT_NE(dialog, nullptr);
        Step();  // the blocks are built before the first frame
        dialog->Open();
        Step();
        EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{});
}
    // at() throws on an index outside the campaign (two arenas, with three and two levels), so a
    // wrong index fails the test instead of reading past the end.
    UILevelListItem* Tile(size_t arena, size_t level) {
        return dialog->uiArenaListItems.at(arena)->_uiLevelListItems.at(level).Get();
    }
    static bool Locked(const UILevelListItem* t) { return t->_lockImage->gameObject()->activeSelf(); }
    // White marks an earned star and black a missing one, so two stars out of three read back as
    // white, white, black.
    static std::vector<sw::Color> Stars(const UILevelListItem* t) {
        std::vector<sw::Color> c;
        for (const auto& s : t->_starImages) c.push_back(s->color);
        return c;
    }
    // Completes whatever level is current without moving on: after a win on la1 the current level
    // is still la1 until StartLevel() or a tap changes it.
    static void Win(int stars) {
        LevelSaveData d;
        d.Stars = stars;
        d.Score = 40;
        LevelManager::Instance()->CompleteCurrentLevel(d);
    }

    UILevelsDialog* dialog = nullptr;
    const sw::Color white = sw::Color::white(), black = sw::Color::black();
};

TEST_F(LevelsDialogTest, OnAnEmptyStoreOnlyTheFirstLevelIsOpenAndEveryTallyIsZero) {
    Open();
    ASSERT_EQ(dialog->uiArenaListItems.size(), 2u);
    const std::vector<size_t> levels = {3, 2};
    for (size_t a = 0; a < 2; ++a) {
        UIArenaListItem* block = dialog->uiArenaListItems[a].Get();
        ASSERT_EQ(block->_uiLevelListItems.size(), levels[a]);
        EXPECT_EQ(block->_arenaTierLbl->text, block->_asset->ArenaName());
        // A level can give three stars, so the arenas with 3 and 2 levels show 0/9 and 0/6.
        EXPECT_EQ(block->_totalStarsLbl->text, "0/" + std::to_string(levels[a] * 3) + "\u2B50");
        for (size_t i = 0; i < levels[a]; ++i) {
            SCOPED_TRACE(::testing::Message() << "arena " << a << " level " << i);
            UILevelListItem* t = Tile(a, i);
            const bool first = a == 0 && i == 0;
            EXPECT_EQ(t->_levelNumberLabel->text, std::to_string(i + 1));
            EXPECT_EQ(Locked(t), !first);
            EXPECT_EQ(t->_borderImage->color, first ? UILevelListItem::kCurrentBorder : UILevelListItem::kOtherBorder);
            EXPECT_EQ(Stars(t), (std::vector<sw::Color>{black, black, black}));
        }
    }
}

TEST_F(LevelsDialogTest, AfterWinningTheFirstLevelWithTwoStarsTheSecondIsCurrentAndTheThirdLocked) {
    Open();
    Win(2);
    LevelManager::Instance()->StartLevel(Asset<LevelAsset>("la2"));
    dialogs->TryCloseTop(false);
    StepSeconds(0.5f);
    dialog->Open();
    Step();
    EXPECT_EQ(Stars(Tile(0, 0)), (std::vector<sw::Color>{white, white, black}));
    EXPECT_FALSE(Locked(Tile(0, 0)));
    EXPECT_EQ(Tile(0, 1)->_borderImage->color, UILevelListItem::kCurrentBorder);
    EXPECT_EQ(Tile(0, 0)->_borderImage->color, UILevelListItem::kOtherBorder);
    EXPECT_FALSE(Locked(Tile(0, 1)));
    EXPECT_TRUE(Locked(Tile(0, 2)));
    EXPECT_EQ(dialog->uiArenaListItems[0]->_totalStarsLbl->text, "2/9\u2B50");
    // Tinted with the arena colour, the colorer keeping its own opacity.
    const sw::Color arena = dialog->uiArenaListItems[0]->_asset->ArenaColor();
    EXPECT_EQ(dialog->uiArenaListItems[0]->_arenaBannerImage->color, arena);
    EXPECT_FLOAT_EQ(dialog->uiArenaListItems[0]->_arenaBackgroundColorerImage->color.a, 0.35f);
}

TEST_F(LevelsDialogTest, ACompletionRefreshesTheBlocksWhileTheDialogIsOpen) {
    Open();
    Win(3);
    // No reopening and no Step() come between the win and these checks, so the blocks must update
    // within the completion call itself.
    EXPECT_EQ(Stars(Tile(0, 0)), (std::vector<sw::Color>{white, white, white}));
    EXPECT_EQ(dialog->uiArenaListItems[0]->_totalStarsLbl->text, "3/9\u2B50");
}

TEST_F(LevelsDialogTest, TappingAnOpenTileStartsItAndClosesTheDialogWhileALockedTileDoesNothing) {
    Open();
    Win(1);
    dialogs->TryCloseTop(false);
    StepSeconds(0.5f);
    dialog->Open();
    Step();
    ASSERT_TRUE(Locked(Tile(0, 2)));
    Tile(0, 2)->gameObject()->GetComponent<sw::Button>()->Press();
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelAsset()->Id(), "la1");
    EXPECT_TRUE(dialog->IsOpen());

    Tile(0, 1)->gameObject()->GetComponent<sw::Button>()->Press();  // la2: the first level without stars
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelAsset()->Id(), "la2");
    EXPECT_FALSE(dialog->IsOpen());
}

TEST_F(LevelsDialogTest, ADestroyedBlockLeavesTheCompletionNotification) {
    Open();
    const size_t before = LevelEvents::LevelCompleted.ListenerCount();
    sw::DestroyImmediate(dialog->gameObject());
    // The campaign has two arenas and so two blocks, and the count falls by one listener for each.
    EXPECT_EQ(LevelEvents::LevelCompleted.ListenerCount(), before - 2);
    Win(2);  // nothing reaches the destroyed blocks
}

TEST_F(LevelsDialogTest, TheArenaLabelShowsTheCurrentArenaWhenItBecomesActive) {
    BuildScene({"arena_label"});
    sw::GameObject* go = Spawn("ui/screens/arena_label", canvas->transform());
    auto* label = go->GetComponent<UIArenaLabelSetter>();
    ASSERT_NE(label, nullptr);
    go->SetActive(false);
    // A marker text shows whether activation wrote to the label. It survives at first because
    // LoadCurrent() is never called in this test, and is replaced once lb1 has been started.
    label->_arenaLabel->text = "before";
    go->SetActive(true);
    EXPECT_EQ(label->_arenaLabel->text, "before");  // no current level yet
    go->SetActive(false);
    LevelManager::Instance()->StartLevel(Asset<LevelAsset>("lb1"));
    go->SetActive(true);
    EXPECT_EQ(label->_arenaLabel->text, "arena_b");
}

}  // namespace
}  // namespace game::testing
