#include <gtest/gtest.h>

#include "game/ui/widgets.h"
#include "tests/ui/game_fixture.h"

namespace game {
namespace {

using sw::Vector3;

class WidgetsTest : public testing::UiGameWorld {};

TEST_F(WidgetsTest, ToggleShowsExactlyOneState) {
    sw::GameObject* go = Create("Toggle");
    auto* t = go->AddComponent<UIToggle>();
    t->_onState = Create("On", go->transform());
    t->_offState = Create("Off", go->transform());
    t->SetToggle(false);
    EXPECT_FALSE(t->_onState->activeSelf());
    EXPECT_TRUE(t->_offState->activeSelf());
    EXPECT_FALSE(t->IsToggleOn);
    t->SetToggle(true);
    EXPECT_TRUE(t->_onState->activeSelf());
    EXPECT_FALSE(t->_offState->activeSelf());
    EXPECT_TRUE(t->IsToggleOn);
}

TEST_F(WidgetsTest, BumpTweenPopsInAfterItsDelayEveryTimeItIsShown) {
    sw::GameObject* go = Create("Badge");
    go->SetActive(false);
    go->transform()->set_localScale(Vector3(2.0f));
    auto* bump = go->AddComponent<UIEnableBumpTween>();
    go->SetActive(true);
    EXPECT_EQ(bump->startScale, Vector3(2.0f));
    EXPECT_EQ(go->transform()->localScale(), Vector3(0.0f));
    StepReal(0.95);
    EXPECT_EQ(go->transform()->localScale(), Vector3(0.0f));  // still waiting out the 1 s delay
    StepReal(0.4);
    EXPECT_EQ(go->transform()->localScale(), Vector3(2.0f));

    // Shown again half way through a pop: it starts over from nothing.
    go->SetActive(false);
    go->SetActive(true);
    StepReal(1.15);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(go->transform()->localScale(), Vector3(0.0f));
    StepReal(1.35);
    EXPECT_EQ(go->transform()->localScale(), Vector3(2.0f));

    // A bump springs out and settles back on the start scale.
    go->SetActive(false);
    go->SetActive(true);
    StepReal(0.5);
    bump->Bump();  // completes the pending pop first
    EXPECT_EQ(go->transform()->localScale(), Vector3(2.0f));
    float peak = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Step();
        peak = std::max(peak, go->transform()->localScale().x);
    }
    EXPECT_GT(peak, 2.2f);
    EXPECT_NEAR(go->transform()->localScale().x, 2.0f, 1e-4f);
}

class ShineTest : public testing::UiGameWorld {
protected:
    ShineTest() {
        sw::GameObject* canvas = MakeCanvas();
        button = MakeRect(canvas, "Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 140});
        shineGo = MakeRect(button, "Shine", {1, 0.5f}, {1, 0.5f}, {-500, 0}, {60, 200});
        shine = shineGo->AddComponent<RecurringButtonShine>();
    }
    float X() const { return shineGo->GetComponent<sw::RectTransform>()->anchoredPosition.x; }
    // Seconds (from now) until the shine leaves its start, and until it reaches the far side.
    std::pair<double, double> NextSweep() {
        int frames = 0;
        while (X() == shine->startingX && frames < 60 * 20) {
            Step();
            ++frames;
        }
        const double start = frames / 60.0;
        // It moves until the frame it arrives, when the next sweep puts it back at the start.
        while (X() != shine->startingX && frames < 60 * 40) {
            farthest = X();
            Step();
            ++frames;
        }
        return {start, frames / 60.0};
    }
    float farthest = 0.0f;
    sw::GameObject* button;
    sw::GameObject* shineGo;
    RecurringButtonShine* shine;
};

TEST_F(ShineTest, SweepsAfterHalfASecondThenEveryFiveAndAHalfAndRestartsCleanly) {
    EXPECT_FLOAT_EQ(shine->startingX, -500.0f);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto [start, end] = NextSweep();
        EXPECT_NEAR(start, 0.5, 1.5 / 60);  // the frame after the delay has run out
        EXPECT_NEAR(end, 0.9, 1.5 / 60);
        EXPECT_NEAR(farthest, 500.0f, 3.0f);  // right-anchored: the far side is -startingX
        // Then it starts over.
        auto [start2, end2] = NextSweep();
        EXPECT_NEAR(start2, 5.5, 1.5 / 60);
        EXPECT_NEAR(end2 - start2, 0.4, 1.5 / 60);
        EXPECT_NEAR(shine->delay, 5.5f, 1e-5f);
        // Hidden mid-wait: back at the start, and the next showing begins at 0.5 s again.
        StepReal(2.0);
        shineGo->SetActive(false);
        EXPECT_FLOAT_EQ(X(), -500.0f);
        EXPECT_NEAR(shine->delay, 0.5f, 1e-5f);
        StepReal(3.0);
        EXPECT_FLOAT_EQ(X(), -500.0f);
        shineGo->SetActive(true);
    }
}

TEST_F(ShineTest, LeftAnchoredShinesSweepAcrossTheParentsWidth) {
    shineGo->SetActive(false);
    shine->isLeftAnchored = true;
    shine->startingX = -60.0f;
    shineGo->SetActive(true);
    NextSweep();
    EXPECT_NEAR(farthest, 400.0f + 60.0f, 3.0f);  // parent width - startingX
}

TEST_F(WidgetsTest, CarouselTurnsItsPivotBySpeedAndTheWheelsByTwoDegreesAFrame) {
    sw::GameObject* go = Create("Carousel");
    auto* c = go->AddComponent<Carousel>();
    c->_carouselPivot = Create("Pivot")->transform();
    c->_cosmeticWheel0 = Create("Wheel0")->transform();
    c->_cosmeticWheel1 = Create("Wheel1")->transform();
    c->_rotationSpeed = 30.0f;
    sw::Time.timeScale = 0.5f;
    Step(10);
    EXPECT_NEAR(c->_carouselPivot->localEulerAngles().y, 30.0f * 0.5f * 10.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(c->_cosmeticWheel0->localEulerAngles().x, 20.0f, 1e-3f);
    EXPECT_NEAR(c->_cosmeticWheel1->localEulerAngles().x, 20.0f, 1e-3f);
}

TEST_F(WidgetsTest, DisableOnAwakeHidesTheObjectAtCreation) {
    sw::GameObject* go = Create("AuthoringAid");
    go->AddComponent<DisableOnAwake>();
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
}  // namespace game
