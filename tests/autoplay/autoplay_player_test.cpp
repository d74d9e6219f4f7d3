#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/autoplay/autoplay_player.h"
#include "tests/support/test_world.h"

namespace game::testing {
namespace {

// The bot may only press what a person could: a control that is on screen,
// has area, and is the topmost UI under its centre. A hidden offer panel
// (scaled to 0 until it opens) keeps its answer buttons active; pressing them
// anyway once starved every other click and stalled whole runs.
class AutoplayReachTest : public sw::testing::TestWorld {
protected:
    AutoplayReachTest() {
        sw::Screen.width = 540;
        sw::Screen.height = 960;
        world().AddSystem<sw::InputSystem>();
        world().AddSystem<sw::UiSystem>(world());
        bot = world().AddSystem<AutoplayPlayer>(world());
        screen = Canvas("Screen", 1);
    }
    ~AutoplayReachTest() override {
        sw::Screen.width = savedWidth;
        sw::Screen.height = savedHeight;
    }

    sw::GameObject* Canvas(const char* name, int order) {
        sw::GameObject* go = Create(name);
        go->AddComponent<sw::Canvas>()->sortingOrder = order;
        go->AddComponent<sw::GraphicRaycaster>();
        return go;
    }
    sw::GameObject* Rect(const char* name, sw::GameObject* parent, sw::Vector2 position, sw::Vector2 size) {
        sw::GameObject* go = Create(name, parent->transform());
        auto* rt = go->AddComponent<sw::RectTransform>();
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        go->AddComponent<sw::Image>();
        return go;
    }
    sw::GameObject* ButtonAt(const char* name, sw::GameObject* parent, sw::Vector2 position,
                             const char* method = "GameController.PlayState") {
        sw::GameObject* go = Rect(name, parent, position, {300, 120});
        go->AddComponent<sw::Button>()->onClickCalls.push_back({{}, method, {}});
        return go;
    }
    bool Reachable(sw::GameObject* go) const {
        sw::Vector2 at;
        return bot->Reachable(go, at);
    }

    const int savedWidth = sw::Screen.width;
    const int savedHeight = sw::Screen.height;
    AutoplayPlayer* bot = nullptr;
    sw::GameObject* screen = nullptr;
};

TEST_F(AutoplayReachTest, OnlyControlsAPersonCouldPressAreReachable) {
    sw::GameObject* play = ButtonAt("Play", screen, {0, -300});

    sw::GameObject* hiddenPanel = Rect("Offering", screen, {0, 200}, {560, 760});
    hiddenPanel->transform()->set_localScale(sw::Vector3(0.0f));
    sw::GameObject* hiddenAccept = ButtonAt("Accept", hiddenPanel, {0, -200}, "UpgradeOffering.Accept");

    sw::GameObject* offscreen = ButtonAt("Offscreen", screen, {2000, 0});
    sw::GameObject* inactive = ButtonAt("Inactive", screen, {0, 500});
    inactive->SetActive(false);

    // A label inside a button still presses that button.
    sw::GameObject* withLabel = ButtonAt("WithLabel", screen, {0, 600});
    Rect("Label", withLabel, {0, 0}, {200, 60});

    // A button under a shade on a higher canvas cannot be reached.
    sw::GameObject* covered = ButtonAt("Covered", screen, {0, -700});
    sw::GameObject* dialogs = Canvas("Dialogs", 10);
    Rect("Shade", dialogs, {0, -700}, {1080, 300});

    struct Case {
        sw::GameObject* go;
        bool reachable;
    } cases[] = {{play, true},      {hiddenAccept, false}, {offscreen, false},
                 {inactive, false}, {withLabel, true},     {covered, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go->name());
        EXPECT_EQ(Reachable(c.go), c.reachable);
    }

    // Once the panel has grown its button is there to press.
    hiddenPanel->transform()->set_localScale(sw::Vector3(1.0f));
    EXPECT_TRUE(Reachable(hiddenAccept));
}

// The path through the enemies of one throw: every kill after the first
// depends on the order, and a leg past a hostage costs the level.
TEST(AutoplayPlanTest, OrdersEnemiesForOneFlight) {
    const sw::Vector3 from(0, 1, 0), ahead(0, 0, 1);
    std::array<int, AutoplayPlayer::kMaxPlanned> order{};
    const auto plan = [&](std::span<const sw::Vector3> enemies, std::span<const sw::Vector3> avoid) {
        const int n = AutoplayPlayer::PlanPath(from, ahead, enemies, avoid, order);
        return std::vector<int>(order.begin(), order.begin() + n);
    };

    // In a row ahead, listed out of order: near to far, one straight flight.
    const sw::Vector3 row[] = {{0, 1, 12}, {0, 1, 4}, {0.5f, 1, 8}};
    EXPECT_EQ(plan(row, {}), (std::vector<int>{1, 2, 0}));

    // Left is nearer, but a hostage stands on the way to it: right first.
    const sw::Vector3 pair[] = {{-2.5f, 1, 6}, {3, 1, 6}};
    EXPECT_EQ(plan(pair, {}), (std::vector<int>{0, 1}));
    const sw::Vector3 hostage[] = {{-1.25f, 1, 3}};
    EXPECT_EQ(plan(pair, hostage), (std::vector<int>{1, 0}));

    // A crowd larger than the planner orders: the nearest ones, nothing past the room.
    std::vector<sw::Vector3> crowd;
    for (int i = 0; i < 10; ++i) crowd.emplace_back(0.0f, 1.0f, 30.0f - 3.0f * static_cast<float>(i));
    const std::vector<int> picked = plan(crowd, {});
    EXPECT_EQ(picked, (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
    EXPECT_TRUE(plan({}, {}).empty());
}

// A lost boss level is retried once, then left for the campaign; campaign
// levels are retried until won.
TEST(AutoplayPlanTest, LeavesABossLevelAfterTwoLosses) {
    using A = AutoplayPlayer::ResultAnswer;
    struct Case {
        bool won, special;
        int losses;
        A answer;
    } cases[] = {{false, true, 1, A::Continue}, {false, true, 2, A::Menu},     {false, true, 3, A::Menu},
                 {true, true, 0, A::Continue},  {false, false, 5, A::Continue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.won << c.special << c.losses);
        EXPECT_EQ(AutoplayPlayer::AnswerResult(c.won, c.special, c.losses), c.answer);
    }
}

}  // namespace
}  // namespace game::testing
