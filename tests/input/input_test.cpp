/*
 * Feeds the input system pointer, finger and key events and checks what each frame then reports.
 * Most tests queue events, step the world once and read the pointer or key state, so the order of
 * queue calls and steps decides which frame sees which edge. Queued platform positions have a
 * top-left origin, while reported and injected ones have a bottom-left origin in pixels, plus a
 * viewport copy divided by the screen size. The global screen size is shared by all of this. The
 * timeline parser is tested on its own, without a world.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/support/test_world.h"

namespace sw {
namespace {

class InputTest : public testing::TestWorld {
protected:
    InputTest() {
        // The screen size is a global that outlives the test, and one test changes it, so it is
        // put back both here and in the destructor.
        Screen = ScreenState{};  // 540 x 960
        input = world().AddSystem<InputSystem>();
    }
    ~InputTest() override { Screen = ScreenState{}; }

    // One frame, returning the pointer as the frame saw it.
    PointerState Frame() {
        // Queued events reach the pointer through the step, so it has to come before the read. The
        // state is returned by value and stays as it was when later frames run.
        Step();
        return input->pointer();
    }
    InputSystem* input;
};

TEST_F(InputTest, PlatformPositionsAreFlippedToABottomLeftOrigin) {
    struct Case {
        int height;
        Vector2 sdl, screen;
    };
    // Expected y is the height minus the queued y, and x is unchanged: 960 - 60 = 900, and 1920 -
    // 1900 = 20 on the taller screen.
    const Case cases[] = {
        {960, {0, 0}, {0, 960}},          // SDL's top-left corner is our top-left: y = height
        {960, {100, 60}, {100, 900}},
        {960, {540, 960}, {540, 0}},      // bottom-right
        {1920, {300, 1900}, {300, 20}},   // a high-DPI drawable
    };
    for (const Case& c : cases) {
        // Both sides are set before the event is queued, so the flip and the viewport division
        // work with the same size.
        Screen.height = c.height;
        Screen.width = c.height == 1920 ? 1080 : 540;
        input->QueuePointerMove(c.sdl);
        const PointerState p = Frame();
        EXPECT_EQ(p.screenPosition, c.screen) << c.sdl.x << "," << c.sdl.y;
        // The viewport position comes from the flipped position, so (100, 60) on 540 x 960 gives y
        // = 900 / 960 = 0.9375.
        EXPECT_FLOAT_EQ(p.viewportPosition.x, c.screen.x / static_cast<float>(Screen.width));
        EXPECT_FLOAT_EQ(p.viewportPosition.y, c.screen.y / static_cast<float>(Screen.height));
    }
    // Touch goes through the same flip.
    Screen = ScreenState{};
    // The height is 960 again after the reset, so y = 960 - 96 = 864.
    input->QueueFinger(7, InputSystem::FingerPhase::Down, {54, 96});
    EXPECT_EQ(Frame().screenPosition, Vector2(54, 864));
}

TEST_F(InputTest, EdgesLastOneFrameAndHeldCoversThePressFrame) {
    input->QueuePointerButton(true, {10, 10});
    PointerState p = Frame();
    EXPECT_TRUE(p.wentDown);
    EXPECT_TRUE(p.isDown);
    EXPECT_FALSE(p.wentUp);
    // Nothing was queued for this frame: the edge clears by itself, while the held state stays
    // until a release.
    p = Frame();
    EXPECT_FALSE(p.wentDown);
    EXPECT_TRUE(p.isDown);
    input->QueuePointerMove({20, 40});
    p = Frame();
    EXPECT_TRUE(p.isDown);
    EXPECT_EQ(p.screenPosition, Vector2(20, 920));
    // A release carries its own position, and that wins over the last move: y = 960 - 45 = 915,
    // not the 920 of the frame before.
    input->QueuePointerButton(false, {25, 45});
    p = Frame();
    EXPECT_TRUE(p.wentUp);
    EXPECT_FALSE(p.isDown);
    EXPECT_EQ(p.screenPosition, Vector2(25, 915));
    p = Frame();
    EXPECT_FALSE(p.wentUp || p.wentDown || p.isDown);
}

TEST_F(InputTest, APressAndReleaseWithinOneFrameAreSeenOnTwoFrames) {
    // Three button events wait before a single step. Each frame takes one of them, so no edge is
    // lost: press, release, then the second press with its own position, y = 960 - 200 = 760.
    input->QueuePointerButton(true, {100, 100});
    input->QueuePointerButton(false, {100, 100});
    input->QueuePointerButton(true, {200, 200});  // a second quick tap waits its turn too
    PointerState p = Frame();
    EXPECT_TRUE(p.wentDown && p.isDown && !p.wentUp);
    p = Frame();
    EXPECT_TRUE(p.wentUp && !p.isDown && !p.wentDown);
    p = Frame();
    EXPECT_TRUE(p.wentDown && p.isDown);
    EXPECT_EQ(p.screenPosition, Vector2(200, 760));
}

TEST_F(InputTest, OnlyTheFirstFingerIsThePointer) {
    input->QueueFinger(1, InputSystem::FingerPhase::Down, {10, 10});
    EXPECT_TRUE(Frame().wentDown);
    // The second finger goes down, moves and lifts within one frame while the first is still held.
    // None of it may reach the pointer, which stays held at y = 960 - 10 = 950.
    input->QueueFinger(2, InputSystem::FingerPhase::Down, {300, 300});
    input->QueueFinger(2, InputSystem::FingerPhase::Move, {310, 310});
    input->QueueFinger(2, InputSystem::FingerPhase::Up, {310, 310});
    PointerState p = Frame();
    EXPECT_TRUE(p.isDown);
    EXPECT_FALSE(p.wentUp);
    EXPECT_EQ(p.screenPosition, Vector2(10, 950));
    input->QueueFinger(1, InputSystem::FingerPhase::Up, {12, 12});
    EXPECT_TRUE(Frame().wentUp);
    // After the first finger lifts, the next finger down is the pointer.
    input->QueueFinger(2, InputSystem::FingerPhase::Down, {50, 50});
    EXPECT_TRUE(Frame().wentDown);
}

TEST_F(InputTest, KeysAndFocusLoss) {
    input->QueueKey(Key::Space, true);
    Step();
    EXPECT_TRUE(input->GetKeyDown(Key::Space));
    EXPECT_TRUE(input->GetKey(Key::Space));
    EXPECT_FALSE(input->GetKeyUp(Key::Space));
    EXPECT_FALSE(input->GetKey(Key::Escape));
    // No key event was queued, so the down edge ends and the key counts as held.
    Step();
    EXPECT_FALSE(input->GetKeyDown(Key::Space));
    EXPECT_TRUE(Input::GetKey(Key::Space));  // the facade reads the current world
    // Losing focus releases everything held, once.
    input->QueuePointerButton(true, {1, 1});
    // The press gets a frame of its own, so that both a key and the pointer are held when
    // everything is released.
    Step();
    input->QueueReleaseAll();
    Step();
    EXPECT_TRUE(input->GetKeyUp(Key::Space));
    EXPECT_TRUE(input->pointer().wentUp);
    // The forced releases behave like real ones: the up edge lasts one frame and nothing stays
    // held.
    Step();
    EXPECT_FALSE(input->GetKeyUp(Key::Space) || input->GetKey(Key::Space) || input->pointer().isDown);
}

TEST_F(InputTest, InjectedPointerUsesScreenPixelsAsIs) {
    // Injected positions already have a bottom-left origin, so y stays 100. The same numbers
    // queued as a platform move would come out as 960 - 100 = 860.
    input->SetPointer(true, {270, 100});
    PointerState p = Frame();
    EXPECT_TRUE(p.wentDown);
    EXPECT_EQ(p.screenPosition, Vector2(270, 100));
    EXPECT_FLOAT_EQ(p.viewportPosition.y, 100.0f / 960.0f);
    // Viewport fractions are scaled by the screen size: 0.25 * 540 = 135 and 0.75 * 960 = 720.
    input->SetPointerViewport(false, {0.25f, 0.75f});
    p = Frame();
    EXPECT_TRUE(p.wentUp);
    EXPECT_EQ(p.screenPosition, Vector2(135, 720));
}

TEST_F(InputTest, TimelineGlidesDragsAndKeepsTapsShorterThanAFrame) {
    // A tap of 5 ms at 0.5 s, then a drag from (0.2, 0.2) to (0.8, 0.2) over 1 s.
    input->PlayTimeline(PointerTimeline({{0.5, true, {0.5f, 0.5f}},
                                         {0.505, false, {0.5f, 0.5f}},
                                         {1.0, true, {0.2f, 0.2f}},
                                         {2.0, true, {0.8f, 0.2f}},
                                         {2.0001, false, {0.8f, 0.2f}}}));
    int downs = 0, ups = 0;
    float midX = -1.0f;
    // The frames have to run past the last key at 2.0001 s, or the second release is not counted.
    // With 160 frames, any step above about 0.0125 s is long enough.
    for (int i = 0; i < 160; ++i) {
        PointerState p = Frame();
        downs += p.wentDown;
        ups += p.wentUp;
        // Halfway through the drag x is 0.2 + 0.5 * 0.6 = 0.5. A frame up to 0.009 s away is off
        // by at most 0.0054, well inside the tolerance of 0.02. If no frame comes that close, midX
        // stays -1 and the check fails.
        if (p.isDown && std::fabs(Time.unscaledTime - 1.5) < 0.009) midX = p.viewportPosition.x;
    }
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    EXPECT_NEAR(midX, 0.5f, 0.02f);
    EXPECT_FALSE(input->timelinePlaying());
}

TEST(PointerTimelineParse, ErrorsNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* error;
    };
    // An error is the given name, the path to the value and the problem. Indices count from 0, so
    // a fault in the second key reads /pointer/1. That case also shows that a key with only a time
    // is accepted, since the error is about the key after it.
    const Case cases[] = {
        {"{", "run.json: not valid JSON"},
        {"{\"keys\": []}", "run.json: /pointer: expected an array of keys"},
        {"{\"pointer\": [{\"t\": 1}, {\"down\": true}]}", "run.json: /pointer/1/t: missing"},
        {"{\"pointer\": [{\"t\": \"soon\"}]}", "run.json: /pointer/0/t: expected a number, got \"soon\""},
        {"{\"pointer\": [{\"t\": -1}]}", "run.json: /pointer/0/t: expected a time of 0 or more"},
        {"{\"pointer\": [{\"t\": 0, \"down\": 1}]}", "run.json: /pointer/0/down: expected true or false, got 1"},
    };
    for (const Case& c : cases) {
        PointerTimeline t;
        std::string error;
        EXPECT_FALSE(PointerTimeline::Parse(c.json, "run.json", t, error)) << c.json;
        EXPECT_EQ(error, c.error);
    }
    PointerTimeline t;
    std::string error;
    // The keys are given in reverse order, so the one with x = 0.1 must move to index 0 along with
    // its time.
    ASSERT_TRUE(PointerTimeline::Parse(R"({"pointer": [{"t": 2, "down": false}, {"t": 1, "down": true, "x": 0.1}]})",
                                       "run.json", t, error));
    ASSERT_EQ(t.keys().size(), 2u);
    EXPECT_EQ(t.keys()[0].time, 1.0);  // sorted by time
    EXPECT_FLOAT_EQ(t.keys()[0].viewport.x, 0.1f);
    EXPECT_FALSE(PointerTimeline::Load("/nonexistent/run.json", t, error));
    EXPECT_EQ(error, "/nonexistent/run.json: cannot be read");
}

}  // namespace
}  // namespace sw
