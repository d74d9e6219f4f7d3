#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/ui/ui_fixture.h"

namespace sw {
namespace {

// Counts the clicks that reach its object.
class ClickCounter : public Component, public IPointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
};

class Target : public Component {
public:
    int calls = 0;
    int last = -1;
    void Hit() { ++calls; }
    void HitWith(int v) {
        ++calls;
        last = v;
    }
};

class EventsTest : public testing::UiWorld {
protected:
    EventsTest() {
        canvas = MakeCanvas();
        // 400 x 140 units at (0, -300): pixels x 170..370, y 295..365 at 540 x 960.
        buttonGo = MakeRect(canvas, "Play", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {400, 140});
        buttonGo->AddComponent<Image>();
        button = buttonGo->AddComponent<Button>();
        button->onClick.Subscribe([this] { ++clicks; });
    }
    static constexpr Vector2 kOnButton{270, 330};
    static constexpr Vector2 kOffButton{270, 700};
    GameObject* canvas;
    GameObject* buttonGo;
    Button* button;
    int clicks = 0;
};

TEST_F(EventsTest, ButtonUnderThePointerGetsTheClickAndThePressIsConsumed) {
    input->SetPointer(true, kOnButton);
    Step();
    EXPECT_TRUE(UiEventSystem::IsPointerOverUi());
    EXPECT_TRUE(UiEventSystem::IsPointerConsumed());
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(clicks, 0);  // a click is a release
    // Held and dragged away: the press still belongs to the UI.
    input->SetPointer(true, kOffButton);
    Step();
    EXPECT_FALSE(UiEventSystem::IsPointerOverUi());
    EXPECT_TRUE(UiEventSystem::IsPointerConsumed());
    input->SetPointer(true, kOnButton);
    Step();
    input->SetPointer(false, kOnButton);
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(UiEventSystem::IsPointerConsumed());  // the releasing frame too
    Step();
    EXPECT_FALSE(UiEventSystem::IsPointerConsumed());

    // A touch on empty screen belongs to the game.
    input->SetPointer(true, kOffButton);
    Step();
    EXPECT_FALSE(UiEventSystem::IsPointerOverUi());
    EXPECT_FALSE(UiEventSystem::IsPointerConsumed());
    input->SetPointer(false, kOffButton);
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, PressAndReleaseMustBothBeOnTheButton) {
    Tap(kOnButton, kOffButton);
    Tap(kOffButton, kOnButton);
    EXPECT_EQ(clicks, 0);
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, WhatBlocksAndWhatLetsTouchesThrough) {
    // A full-screen image above the button takes the touch (it has no handler).
    GameObject* cover = MakeRect(canvas, "cover", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* coverImage = cover->AddComponent<Image>();
    coverImage->color.a = 0.0f;  // invisible still blocks
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui->Raycast(kOnButton), cover);

    coverImage->raycastTarget = false;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);

    coverImage->raycastTarget = true;
    auto* group = cover->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 2);

    // Without an enabled raycaster the canvas takes no input at all.
    canvas->GetComponent<GraphicRaycaster>()->set_enabled(false);
    input->SetPointer(true, kOnButton);
    Step();
    EXPECT_FALSE(UiEventSystem::IsPointerOverUi());
    input->SetPointer(false, kOnButton);
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventsTest, ClicksBubbleToTheNearestHandlerAndReachEveryHandlerThere) {
    GameObject* label = MakeRect(buttonGo, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label->AddComponent<Text>()->text = "Play";
    auto* counter = buttonGo->AddComponent<ClickCounter>();
    Tap(kOnButton);
    EXPECT_EQ(ui->Raycast(kOnButton), label);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(EventsTest, NonInteractableButtonsIgnoreClicksAndShowTheirState) {
    button->interactable = false;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(buttonGo->GetComponent<Image>()->tint, button->disabledColor);

    button->interactable = true;
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0);
    canvas->GetComponent<CanvasGroup>()->interactable = true;

    input->SetPointer(true, kOnButton);
    Step();
    EXPECT_EQ(buttonGo->GetComponent<Image>()->tint, button->pressedColor);
    EXPECT_FLOAT_EQ(buttonGo->GetComponent<RectTransform>()->feedbackScale, button->pressedScale);
    input->SetPointer(false, kOnButton);
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(buttonGo->GetComponent<Image>()->tint, button->normalColor);
    EXPECT_FLOAT_EQ(buttonGo->GetComponent<RectTransform>()->feedbackScale, 1.0f);
}

TEST_F(EventsTest, AuthoredClickBindingsCallRegisteredActions) {
    ComponentTypes::Register<Target>("EventsTarget");
    UiActions::Add<Target>("EventsTarget", "Hit", &Target::Hit);
    UiActions::Add<Target>("EventsTarget", "HitWith", &Target::HitWith);
    GameObject* other = Create("Other");
    auto* target = other->AddComponent<Target>();
    ClickBinding a;
    a.target = other;
    a.method = "EventsTarget.Hit";
    ClickBinding b = a;
    b.method = "EventsTarget.HitWith";
    b.argument = "3";
    ClickBinding broken = b;
    broken.argument = "three";
    ClickBinding unknown = a;
    unknown.method = "EventsTarget.Nope";
    button->onClickCalls = {a, b, broken, unknown};
    log.Clear();
    Tap(kOnButton);
    EXPECT_EQ(target->calls, 2);
    EXPECT_EQ(target->last, 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.Contains("Button 'Play': cannot run 'EventsTarget.HitWith' on 'Other' with argument 'three'"));
    EXPECT_TRUE(log.Contains("Button 'Play': no click action named 'EventsTarget.Nope'"));
}

TEST_F(EventsTest, WorldCanvasesAreHitThroughTheCamera) {
    GameObject* camGo = Create("Main Camera");
    camGo->set_tag("MainCamera");
    camGo->AddComponent<Camera>();
    GameObject* world = Create("Label");
    auto* wc = world->AddComponent<Canvas>();
    wc->renderMode = RenderMode::WorldSpace;
    world->AddComponent<GraphicRaycaster>();
    world->AddComponent<RectTransform>()->sizeDelta = {200, 100};
    world->transform()->set_position({0, 0, 10});
    world->transform()->set_localScale(Vector3(0.01f));  // 2 x 1 world units
    GameObject* sign = MakeRect(world, "Sign", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    sign->AddComponent<Image>();
    Step();
    EXPECT_EQ(ui->Raycast({270, 480}), sign);  // the screen's centre looks straight at it
    EXPECT_EQ(ui->Raycast({20, 900}), nullptr);
    Vector2 c[4];
    sign->GetComponent<RectTransform>()->GetScreenCorners(c);
    EXPECT_NEAR((c[0].x + c[2].x) * 0.5f, 270.0f, 0.5f);
    EXPECT_LT(c[0].x, c[2].x);
}

// A 400-unit viewport (pixels y 380..580 at 540 x 960) over a list of five
// 200-unit rows, each a button: 1000 units of content, 600 of them hidden.
class ScrollTest : public testing::UiWorld {
protected:
    ScrollTest() {
        GameObject* canvas = MakeCanvas();
        viewport = MakeRect(canvas, "Viewport", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        viewport->AddComponent<Image>()->color = Color(1, 1, 1, 0);
        viewport->AddComponent<RectMask2D>();
        scroll = viewport->AddComponent<ScrollRect>();
        GameObject* content = MakeRect(viewport, "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
        scroll->content = content->GetComponent<RectTransform>();
        for (int i = 0; i < 5; ++i) {
            GameObject* row = MakeRect(content, "Row" + std::to_string(i), {0, 1}, {1, 1},
                                       {0, -200.0f * static_cast<float>(i)}, {0, 200}, {0.5f, 1});
            row->AddComponent<Image>();
            row->AddComponent<Button>()->onClick.Subscribe([this, i] { clicked.push_back(i); });
        }
        Step();
    }
    // Holds at `from`, moves `dy` pixels up over `frames` frames, lets go.
    void Drag(Vector2 from, float dy, int frames) {
        input->SetPointer(true, from);
        Step();
        for (int f = 1; f <= frames; ++f) {
            input->SetPointer(true, from + Vector2(0, dy * static_cast<float>(f) / static_cast<float>(frames)));
            Step();
        }
        input->SetPointer(false, from + Vector2(0, dy));
        Step();
    }
    GameObject* viewport;
    ScrollRect* scroll;
    std::vector<int> clicked;
};

TEST_F(ScrollTest, ADragMovesTheListWithTheFingerStopsAtItsEndsAndIsNoClick) {
    // A tap on the first row is a click.
    Tap({270, 530});
    EXPECT_EQ(clicked, std::vector<int>{0});
    // 50 px up is 100 units: the list follows the finger, and the row it began on is not clicked.
    scroll->inertia = false;
    Drag({270, 530}, 50.0f, 5);
    EXPECT_NEAR(scroll->offset().y, 100.0f, 1e-3f);
    EXPECT_EQ(clicked, std::vector<int>{0});
    // Scrolled to the end, the last row fills the bottom half of the viewport.
    scroll->SetOffset({0, 600});
    Step();
    Tap({270, 420});
    EXPECT_EQ(clicked, (std::vector<int>{0, 4}));
    // It never scrolls past either end: 600 units at most, 0 at least.
    Drag({270, 420}, 200.0f, 4);  // the pressed row shrinks a little: the list's end stays where it is
    EXPECT_NEAR(scroll->offset().y, 600.0f, 1e-3f);
    Drag({270, 560}, -400.0f, 4);
    EXPECT_NEAR(scroll->offset().y, 0.0f, 1e-3f);
}

TEST_F(ScrollTest, TheMouseWheelScrollsTheListUnderThePointerOnly) {
    input->SetPointer(false, {270, 480});
    input->QueueScroll(-2.0f);  // two notches towards the user: further down the list
    Step();
    EXPECT_NEAR(scroll->offset().y, 180.0f, 1e-3f);
    input->QueueScroll(5.0f);
    Step();
    EXPECT_NEAR(scroll->offset().y, 0.0f, 1e-3f);
    input->SetPointer(false, {270, 800});  // above the list
    input->QueueScroll(-2.0f);
    Step();
    EXPECT_NEAR(scroll->offset().y, 0.0f, 1e-3f);
}

TEST_F(ScrollTest, AFlickGlidesOnSlowingDownAndRestsInsideTheList) {
    Drag({270, 400}, 60.0f, 3);  // fast: 20 px a frame
    const float atRelease = scroll->offset().y;
    EXPECT_GT(scroll->velocity().y, 0.0f);
    StepSeconds(0.2);
    const float gliding = scroll->offset().y;
    EXPECT_GT(gliding, atRelease);
    StepSeconds(5.0);
    EXPECT_EQ(scroll->velocity().y, 0.0f);
    EXPECT_GE(scroll->offset().y, gliding);
    EXPECT_LE(scroll->offset().y, 600.0f);
}

}  // namespace
}  // namespace sw
