#include <gtest/gtest.h>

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

}  // namespace
}  // namespace game::testing
