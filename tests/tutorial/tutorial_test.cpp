#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/shared/player_prefs.h"
#include "game/tutorial/steering_tutorial_ui.h"
#include "game/tutorial/tutorial.h"
#include "game/tutorial/tutorial_trigger.h"
#include "tests/play/play_harness.h"

namespace {

using game::GameState;
using play::GameOptions;

class TutorialPlay : public play::PlayHarness {
protected:
    // A trigger volume three units ahead of the weapon waiting to be launched.
    sw::GameObject* PlaceTrigger() {
        // The weapon's position is read below, so the game must first reach Prepare. The check is
        // an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(StepUntilState(GameState::Prepare));
        sw::GameObject* go = Create("TutorialTrigger");
        go->transform()->set_position(Weapon()->transform()->position() + sw::Vector3(0, 0, 3));
        auto* box = go->AddComponent<sw::BoxCollider>();
        // Centred 3 units ahead and 0.5 deep, the volume covers 2.75 to 3.25 units along z. Its 4
        // by 4 face leaves room for a weapon that drifts off the axis.
        box->set_size(sw::Vector3(4, 4, 0.5f));
        box->set_isTrigger(true);
        go->AddComponent<game::TutorialTrigger>();
        return go;
    }
};

TEST_F(TutorialPlay, FirstEverWeaponInTheTriggerHaltsItAndShowsTheTutorialOnce) {
    StartGame();
    sw::GameObject* trigger = PlaceTrigger();
    LaunchByTap();
    ASSERT_TRUE(StepUntil([&] { return Match()->TutorialEnabled(); }, 3.0));
    // The trigger switches itself off and stores the "tutorial" preference, which is what keeps
    // the hint from coming back. The state stays Flying while the tutorial is up, so a pause has
    // to be read from TutorialEnabled and not from the state.
    EXPECT_FALSE(trigger->activeSelf());
    EXPECT_EQ(game::PlayerPrefs::GetInt("tutorial"), 1);
    ASSERT_NE(Weapon(), nullptr);
    EXPECT_EQ(State(), GameState::Flying);
}

TEST_F(TutorialPlay, WithTheTutorialAlreadyShownTheLevelPlaysWithoutAPause) {
    StartGame();
    // The preference is stored before the trigger exists, so a single step is enough for the
    // trigger to turn itself off, before any weapon is launched.
    game::PlayerPrefs::SetInt("tutorial", 1);
    sw::GameObject* trigger = PlaceTrigger();
    Step();
    EXPECT_FALSE(trigger->activeSelf());
    LaunchByTap();
    bool paused = false;
    ASSERT_TRUE(StepUntil([&] {
        // The flag gathers every frame up to Results, since a check at the end alone would miss a
        // pause that had already finished.
        paused |= Match()->TutorialEnabled();
        return State() == GameState::Results;
    }));
    EXPECT_FALSE(paused);
    EXPECT_EQ(Match()->TargetsRemaining(), 0);
}

// The length is the distance times the 1000 height, and the thickness falls in a straight line
// from 25 to 5. At 0.25, halfway to the limit, that gives 250 long and 25 - 10 = 15 thick. Past
// 0.5 the thickness holds at 5 while the length keeps growing.
TEST(TutorialLine, ThinsFromItsHeightToFiveAtHalfAScreen) {
    struct Case {
        float distance, length, thickness;
    } cases[] = {{0.0f, 0.0f, 25.0f}, {0.25f, 250.0f, 15.0f}, {0.5f, 500.0f, 5.0f}, {0.8f, 800.0f, 5.0f}};
    for (const Case& c : cases) {
        const sw::Vector2 size = game::Tutorial::LineSize(c.distance, 1000.0f, 25.0f);
        EXPECT_FLOAT_EQ(size.x, c.length) << c.distance;
        EXPECT_FLOAT_EQ(size.y, c.thickness) << c.distance;
    }
}

// The root is 1000 units on each side, so a drag over a share of the screen height reads directly
// as a length: 0.25 becomes 250.
class DragLine : public play::PlayHarness {
protected:
    void SetUp() override {
        StartGame();
        ASSERT_TRUE(StepUntilState(GameState::Prepare));
        sw::GameObject* root = Create("DragLine");
        auto* rt = root->AddComponent<sw::RectTransform>();
        rt->sizeDelta = {1000.0f, 1000.0f};
        pointer = Element("Pointer", root, {60, 60});
        anchor = Element("Anchor", root, {40, 40});
        line = Element("Line", root, {10, 25});
        line->gameObject()->GetComponent<sw::Image>()->color.a = 0.0f;
        tutorial = root->AddComponent<game::Tutorial>();
        tutorial->Bind(pointer, nullptr, anchor, line, sw::Vector3(1.0f));
        Step();
    }
    sw::RectTransform* Element(const char* name, sw::GameObject* root, sw::Vector2 size) {
        sw::GameObject* go = Create(name, root->transform());
        // Elements start at scale zero and the line starts transparent, so any scale or alpha seen
        // later was put there by the tutorial.
        go->transform()->set_localScale(sw::Vector3(0.0f));
        auto* rt = go->AddComponent<sw::RectTransform>();
        rt->sizeDelta = size;
        go->AddComponent<sw::Image>();
        return rt;
    }
    float LineAlpha() const { return line->gameObject()->GetComponent<sw::Image>()->color.a; }
    float AnchorScale() const { return anchor->transform()->localScale().x; }

    sw::RectTransform* pointer = nullptr;
    sw::RectTransform* anchor = nullptr;
    sw::RectTransform* line = nullptr;
    game::Tutorial* tutorial = nullptr;
};

TEST_F(DragLine, AShortDragShowsThePointerButNeverTheLine) {
    Press({0.5f, 0.5f});
    Step();
    EXPECT_TRUE(tutorial->FlyingState());
    MoveTo({0.5f, 0.54f});  // 0.04 screen heights
    StepSeconds(0.5);
    // The distance is a share of the screen, 0.54 - 0.50 = 0.04. That is too short to draw the
    // line, yet the pointer still grows to full size and its anchors follow the touch.
    EXPECT_NEAR(tutorial->RatioVectorDistance(), 0.04f, 1e-4f);
    EXPECT_FALSE(tutorial->LineDrawn());
    EXPECT_FLOAT_EQ(LineAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(AnchorScale(), 0.0f);
    EXPECT_NEAR(pointer->transform()->localScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(pointer->anchorMin, sw::Vector2(0.5f, 0.54f));
}

TEST_F(DragLine, AQuarterScreenDragRevealsALineFifteenThick) {
    Press({0.5f, 0.5f});
    Step();
    MoveTo({0.5f, 0.75f});
    StepSeconds(0.3);
    EXPECT_TRUE(tutorial->LineDrawn());
    EXPECT_NEAR(line->sizeDelta.y, 15.0f, 1e-3f);
    EXPECT_NEAR(line->sizeDelta.x, 250.0f, 0.1f);
    EXPECT_NEAR(LineAlpha(), 1.0f, 1e-4f);
    EXPECT_NEAR(AnchorScale(), 1.0f, 1e-3f);
    // The line stays anchored where the press began, while its length and angle follow the finger.
    EXPECT_EQ(line->anchorMin, sw::Vector2(0.5f, 0.5f));
    // Straight up: the line points along +90 degrees.
    EXPECT_NEAR(line->transform()->localEulerAngles().z, 90.0f, 0.1f);

    // Letting go plays the reveal backwards: the line fades out and the anchor shrinks to nothing
    // within 0.3 s.
    Release();
    StepSeconds(0.3);
    EXPECT_FALSE(tutorial->LineDrawn());
    EXPECT_NEAR(LineAlpha(), 0.0f, 1e-4f);
    EXPECT_NEAR(AnchorScale(), 0.0f, 1e-3f);
}

TEST_F(DragLine, WithTheDragLineOffAPressOnlyPopsThePointer) {
    // With the option off, even a drag of 0.4 of the screen, far past the 0.25 that draws a line
    // above, leaves FlyingState false.
    Match()->SetDragLine(false);
    Press({0.5f, 0.5f});
    Step();
    MoveTo({0.5f, 0.9f});
    StepSeconds(0.3);
    EXPECT_FALSE(tutorial->FlyingState());
    EXPECT_FALSE(tutorial->LineDrawn());
    EXPECT_FLOAT_EQ(LineAlpha(), 0.0f);
    EXPECT_NEAR(pointer->transform()->localScale().x, 1.0f, 1e-3f);
}

class SteeringHint : public sw::testing::TestWorld {
protected:
    SteeringHint() { world().AddSystem<sw::TweenSystem>(); }
};

TEST_F(SteeringHint, FingerPressesDragsRightLiftsAndReturnsWhileThePanelIsUp) {
    sw::GameObject* panel = Create("Panel");
    panel->SetActive(false);
    auto* bg = panel->AddComponent<sw::Image>();
    sw::GameObject* finger = Create("Finger", panel->transform());
    auto* fingerRt = finger->AddComponent<sw::RectTransform>();
    finger->AddComponent<sw::Image>();
    sw::GameObject* ring = Create("Ring", panel->transform());
    auto* ringRt = ring->AddComponent<sw::RectTransform>();
    auto* ringImg = ring->AddComponent<sw::Image>();
    auto* hint = panel->AddComponent<game::SteeringTutorialUI>();
    hint->Bind(fingerRt, ringRt, bg, "finger_down", "finger_up");

    panel->SetActive(true);
    StepSeconds(0.25);
    EXPECT_NEAR(bg->color.a, 0.4f, 1e-3f);
    StepSeconds(0.1);  // the 0.3 s delay is over: pressed
    EXPECT_EQ(hint->FingerSprite(), "finger_down");
    StepSeconds(1.7);  // at x = 400, now lifted and going left
    EXPECT_EQ(hint->FingerSprite(), "finger_up");
    EXPECT_LT(ringImg->color.a, 0.05f);  // the tap ring faded
    StepSeconds(0.85);  // at x = -250: pressed again, heading right
    EXPECT_EQ(hint->FingerSprite(), "finger_down");
    EXPECT_GT(fingerRt->anchoredPosition.x, -250.0f);

    panel->SetActive(false);
    const float x = fingerRt->anchoredPosition.x;
    StepSeconds(1.0);
    EXPECT_FLOAT_EQ(fingerRt->anchoredPosition.x, x);
}

}  // namespace
