// The pointer component: events per frame, the speed window, the swipe summary
// and the shared instance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/flight/input_manager_test.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

// Feeds pointer positions into the input system frame by frame and checks what InputManagerTest
// reports. The constructor wires its four events into two lists, `events` for down, held and up
// and `swipes` for summaries, then steps a frame so the component has started before a test acts.
// A position set by a test takes effect at the next Step, where the events fire and the speed
// window is updated; SendSwipeData delivers its summary at once.
class InputManagerTestFixture : public sw::testing::TestWorld {
protected:
    InputManagerTestFixture() {
        input = world().AddSystem<sw::InputSystem>();
        manager = Create("Input")->AddComponent<InputManagerTest>();
        manager->MouseDown.Subscribe([this](sw::Vector2 p) { events.push_back({"down", p}); });
        manager->MouseHeld.Subscribe([this](sw::Vector2 p) { events.push_back({"held", p}); });
        manager->MouseUp.Subscribe([this](sw::Vector2 p) { events.push_back({"up", p}); });
        manager->SwipeData.Subscribe([this](const SwipeData& s) { swipes.push_back(s); });
        Step(1);  // Start
    }
    struct Ev {
        std::string kind;
        sw::Vector2 at;
    };
    // Copies the speed window, oldest entry first.
    std::vector<float> Window() const {
        std::vector<float> w;
        for (int i = 0; i < manager->SwipeSpeedCount(); ++i) w.push_back(manager->SwipeSpeedAt(i));
        return w;
    }

    sw::InputSystem* input = nullptr;
    InputManagerTest* manager = nullptr;
    std::vector<Ev> events;
    std::vector<SwipeData> swipes;
};

TEST_F(InputManagerTestFixture, APressIsADownThenAHeldAtTheSamePlaceAndEveryHeldFrameIsReported) {
    input->SetPointerViewport(true, {0.25f, 0.75f});
    Step(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "down");
    EXPECT_EQ(events[1].kind, "held");
    EXPECT_EQ(events[0].at, events[1].at);
    EXPECT_NEAR(events[0].at.x, 0.25f, 1e-6f);
    EXPECT_NEAR(events[0].at.y, 0.75f, 1e-6f);
    EXPECT_EQ(Window(), (std::vector<float>{0, 0, 0}));

    // Not moving still reports a held frame every frame.
    Step(4);
    // One down and one held from the first frame plus four more held make six; the release frame
    // then adds an up without another held.
    ASSERT_EQ(events.size(), 6u);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].kind, "held");

    input->SetPointerViewport(false, {0.3f, 0.7f});
    Step(1);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events.back().kind, "up");
    EXPECT_NEAR(events.back().at.x, 0.3f, 1e-6f);
    EXPECT_EQ(manager->MousePosEnd(), events.back().at);
}

TEST_F(InputManagerTestFixture, TheWindowKeepsTheLastThreeSpeedsInViewportUnitsPerSecond) {
    input->SetPointerViewport(true, {0.5f, 0.5f});
    Step(1);
    // 0.1 of the view in one frame of 1/60 s: 6 units per second.
    input->SetPointerViewport(true, {0.6f, 0.5f});
    Step(1);
    // The move is now 0.3 of the view upwards, and 0.3 * 60 is 18. A full window drops its oldest
    // entry for the new one, which leaves 0, 6, 18.
    input->SetPointerViewport(true, {0.6f, 0.8f});
    Step(1);
    const std::vector<float> w = Window();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_NEAR(w[1], 6.0f, 1e-3f);
    EXPECT_NEAR(w[2], 18.0f, 1e-3f);

    manager->SendSwipeData({1.0f, 0.5f});
    ASSERT_EQ(swipes.size(), 1u);
    // The speed is the mean of the window, (0 + 6 + 18) / 3 = 8, and sending the summary empties
    // it.
    EXPECT_NEAR(swipes[0]._swipeSpeed, 8.0f, 1e-3f);
    EXPECT_EQ(swipes[0]._swipeVector, sw::Vector3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(manager->SwipeSpeedCount(), 0);

    // A new press reseeds the window with three zeros.
    input->SetPointerViewport(false, {0.6f, 0.8f});
    Step(1);
    input->SetPointerViewport(true, {0.1f, 0.1f});
    Step(1);
    EXPECT_EQ(Window(), (std::vector<float>{0, 0, 0}));
}

TEST_F(InputManagerTestFixture, ASummaryRightAfterAPressHasNoSpeedAndASecondOneNeverDividesByZero) {
    input->SetPointerViewport(true, {0.5f, 0.5f});
    Step(1);
    // The first summary averages three zeros. It leaves the window empty, so the second has a
    // count of 0 and must yield 0, not the NaN of 0 / 0.
    manager->SendSwipeData({0.2f, 0.1f});
    manager->SendSwipeData({0.2f, 0.1f});
    ASSERT_EQ(swipes.size(), 2u);
    EXPECT_EQ(swipes[0]._swipeSpeed, 0.0f);
    EXPECT_EQ(swipes[1]._swipeSpeed, 0.0f);
    EXPECT_FALSE(std::isnan(swipes[1]._swipeSpeed));
    // Held frames after an emptied window refill it up to three entries.
    Step(5);
    EXPECT_EQ(manager->SwipeSpeedCount(), 3);
}

TEST_F(InputManagerTestFixture, TheNewestInstanceWinsAndDestroysTheOlderOne) {
    // A Ref can still be asked whether its object is alive after destruction, which a raw pointer
    // cannot.
    sw::Ref<sw::GameObject> first = manager->gameObject();
    auto* second = Create("Input2")->AddComponent<InputManagerTest>();
    Step(1);
    EXPECT_EQ(InputManagerTest::Instance(), second);
    EXPECT_FALSE(first.IsAlive());
    EXPECT_EQ(
        log.Texts(sw::LogLevel::Error),
        std::vector<std::string>{
            "Destroyed previous GameManager reference, overwritten with current. This shouldn't happen with "
            "Singletons!"});
}

}  // namespace
}  // namespace game
