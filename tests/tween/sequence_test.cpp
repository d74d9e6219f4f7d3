// Sequences, delayed calls and jumps.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "tests/tween/tween_fixture.h"

namespace sw::testing {
namespace {

using Events = std::vector<std::string>;

// Builds sequences from nested tweens, intervals and callbacks, steps them by exact fractions of a
// second, and checks values, callback order and lifetime. Builder calls place the items on one
// timeline before it starts; from then on the sequence drives its nested tweens and takes them
// along when it dies. Callbacks append their names to the fixture's recorder, so the order of that
// list is the order of firing. The tests for delayed calls and jumps use 1/60 s frames instead.
class SequenceTest : public TweenWorld {
protected:
    SequenceTest() { world().headlessDelta = 0.125; }  // exact binary steps
};

TEST_F(SequenceTest, TimelinePlacesAndStartsNestedTweens) {
    float a = 0, b = 0, c = 0, d = 0;
    Tween s = Tweens::Sequence()
                  .Append(Linear(&a, 1.0f, 0.5f))                             // 0.5 .. 1.0 after the prepend
                  .AppendInterval(0.25f)                                      // 1.0 .. 1.25
                  .Append(Linear(&b, 1.0f, 0.5f).OnStart(Rec("b start")))     // 1.25 .. 1.75
                  .Join(Linear(&c, 1.0f, 0.25f))                              // 1.25 .. 1.5
                  .Insert(0.125f, Linear(&d, 1.0f, 0.25f))                    // 0.625 .. 0.875
                  .AppendCallback(Rec("callback"))                            // 1.75
                  .PrependInterval(0.5f)
                  .OnComplete(Rec("complete"));
    // Appended items take 0.5 + 0.25 + 0.5 and the prepended interval another 0.5. The joined and
    // inserted tweens end inside that span, so they add nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 1.75f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 1);  // nested tweens belong to the sequence

    struct Check {
        int frames;
        float a, b, c, d;
    };
    // At frame 6 the clock is at 0.75: a is halfway through 0.5 .. 1.0, and d, moved to 0.625 by
    // the prepend, is halfway through its 0.25 s.
    const Check checks[] = {
        {3, 0.0f, 0.0f, 0.0f, 0.0f},   // 0.375: inside the prepended interval
        {5, 0.25f, 0.0f, 0.0f, 0.0f},  // 0.625: d just reached
        {6, 0.5f, 0.0f, 0.0f, 0.5f},
        {8, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    int frame = 0;
    for (const Check& k : checks) {
        Step(k.frames - frame);
        frame = k.frames;
        EXPECT_FLOAT_EQ(a, k.a) << "frame " << k.frames;
        EXPECT_FLOAT_EQ(b, k.b) << "frame " << k.frames;
        EXPECT_FLOAT_EQ(c, k.c) << "frame " << k.frames;
        EXPECT_FLOAT_EQ(d, k.d) << "frame " << k.frames;
    }
    b = 0.5f;  // changed before b starts: b reads its start value when the sequence reaches it
    Step(3);   // 1.375
    EXPECT_EQ(events, (Events{"b start"}));
    // The sequence is 0.125 s into the 0.5 s of b, a quarter of the way from 0.5 to 1, which gives
    // 0.625.
    EXPECT_FLOAT_EQ(b, 0.5f + 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(c, 0.5f);
    Step(3);  // 1.75
    EXPECT_FLOAT_EQ(b, 1.0f);
    EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_EQ(events, (Events{"b start", "callback", "complete"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        int loops;
        // Value of a at 0.625 s, 0.125 s into the second loop: a quarter of the way, forwards for
        // Restart and backwards for Yoyo.
        float at0625, end;
        // Yoyo passes the start callback on leaving and again on coming back, but meets the end
        // callback only at the turn, hence 2 and 1.
        int startCallbacks, endCallbacks;
    };
    for (const Case& k : {Case{LoopType::Restart, 3, 0.25f, 1.0f, 3, 3}, Case{LoopType::Yoyo, 2, 0.75f, 0.0f, 2, 1}}) {
        events.clear();
        float a = 0;
        Tween s = Tweens::Sequence()
                      .Append(Linear(&a, 1.0f, 0.5f))
                      .PrependCallback(Rec("at start"))
                      .AppendCallback(Rec("at end"))
                      .SetLoops(k.loops, k.type)
                      .OnStepComplete(Rec("step"));
        Step(5);  // 0.625 s
        EXPECT_FLOAT_EQ(a, k.at0625) << static_cast<int>(k.type);
        // 25 frames are 3.125 s, well past the 1.5 s of the longer case.
        Step(20);
        EXPECT_FLOAT_EQ(a, k.end);
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(std::count(events.begin(), events.end(), "at start"), k.startCallbacks);
        EXPECT_EQ(std::count(events.begin(), events.end(), "at end"), k.endCallbacks);
        EXPECT_EQ(std::count(events.begin(), events.end(), "step"), k.loops);
    }
}

TEST_F(SequenceTest, CompleteJumpsTheWholeTimeline) {
    float a = 0, b = 0;
    Tween s = Tweens::Sequence()
                  .Append(Linear(&a, 1.0f, 1.0f).OnComplete(Rec("a complete")))
                  .AppendCallback(Rec("callback"))
                  .Append(Linear(&b, 2.0f, 1.0f));
    // At 0.25 s a is running and b has not been reached, so the jump has to carry both to their
    // ends.
    Step(2);
    s.Complete();  // a jump: nested tweens land on their ends, timeline callbacks stay quiet
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_EQ(events, (Events{"a complete"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, BuildingRules) {
    float a = 0, b = 0;
    // Once appended it counts as a single 0.5 s run, so the sequence is over after four frames.
    Tween nested = Linear(&a, 1.0f, 0.5f).SetLoops(-1);
    Tween s = Tweens::Sequence().Append(nested);
    EXPECT_TRUE(log.Contains("Infinite loops are not allowed inside a sequence; the nested tween plays once"));
    nested.Kill();
    EXPECT_TRUE(log.Contains("A tween inside a sequence cannot be killed on its own; kill the sequence"));
    EXPECT_TRUE(nested.IsActive());
    EXPECT_FALSE(nested.Complete());
    Step(1);
    // The tween on b exists before Append rejects it, so it stays independent. It misses the first
    // frame and needs exactly the next four, 0.5 s, to reach 1.
    s.Append(Linear(&b, 1.0f, 0.5f));
    EXPECT_TRUE(log.Contains("Append: a sequence cannot change once it has started or been nested"));
    Step(4);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(nested.IsActive());  // died with its sequence
    // The rejected tween still runs on its own.
    EXPECT_FLOAT_EQ(b, 1.0f);
}

TEST_F(SequenceTest, KillingASequenceKillsItsTweens) {
    float a = 0;
    GameObject* owner = Create("owner");
    Tweens::Sequence()
        .Append(Linear(&a, 1.0f, 1.0f).OnKill(Rec("nested kill")))
        .SetTarget(owner)
        .OnKill(Rec("sequence kill"));
    Step(2);
    // The result counts the sequence alone, although its nested tween dies with it.
    EXPECT_EQ(Tweens::Kill(owner), 1);
    EXPECT_EQ(events, (Events{"sequence kill", "nested kill"}));

    // A sequence whose target is destroyed dies silently, with its tweens.
    events.clear();
    Tween t = Tweens::Sequence()
                  .Append(Linear(&a, 0.0f, 1.0f).OnKill(Rec("nested kill")))
                  .SetTarget(owner)
                  .OnKill(Rec("sequence kill"));
    Step(1);
    world().DestroyImmediate(owner);
    // Read after the destruction, so a later write by the nested tween would show as a difference.
    const float before = a;
    Step(2);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(a, before);
    EXPECT_TRUE(events.empty());
}

TEST_F(SequenceTest, DelayedCallsRunInRealTimeByDefault) {
    world().headlessDelta = 1.0 / 60.0;
    // Of the calls below, only the one made with false follows this scale: its 1 s of game time
    // takes 5 s real.
    Time.timeScale = 0.2f;
    Tweens::DelayedCall(1.0f, Rec("real"));
    Tweens::DelayedCall(1.0f, Rec("game"), false);
    Tween cancelled = Tweens::DelayedCall(0.5f, Rec("cancelled"));
    Tween skipped = Tweens::DelayedCall(30.0f, Rec("skipped"));
    Step(10);
    // About 0.17 s have passed, well short of its 0.5 s, so its name must not turn up in the later
    // checks.
    cancelled.Kill();
    skipped.Complete(true);  // a completion with callbacks calls it now
    EXPECT_EQ(events, (Events{"skipped"}));
    StepSeconds(0.85);  // 1.0167 s real
    EXPECT_EQ(events, (Events{"skipped", "real"}));
    StepSeconds(3.8);  // 4.8167 s real, 0.963 s game
    EXPECT_EQ(events.size(), 2u);
    // 5.1167 s real x 0.2 = 1.023 s game, just past the 1 s delay.
    StepSeconds(0.3);
    EXPECT_EQ(events, (Events{"skipped", "real", "game"}));

    Tweens::DelayedCall(0.0f, Rec("now"));
    Step(1);
    EXPECT_EQ(events.back(), "now");
}

TEST_F(SequenceTest, JumpHopsAndLandsOnTheEnd) {
    world().headlessDelta = 1.0 / 60.0;
    Transform* tr = Create("jumper")->transform();
    tr->set_position({0, 0, 0});
    Tween j = DOJump(tr, {4, 1, -2}, 2.0f, 2, 1.0f);
    float maxY = 0, lastX = 0;
    int descents = 0;
    float prevY = 0, prevDy = 0;
    while (j.IsActive()) {
        Step(1);
        const Vector3 p = tr->position();
        EXPECT_GE(p.x, lastX - 1e-5f);  // steady progress towards x = 4
        lastX = p.x;
        maxY = std::max(maxY, p.y);
        const float dy = p.y - prevY;
        // A rising step followed by a falling one marks a peak, and a hop has one peak.
        if (prevDy > 0 && dy < 0) ++descents;
        prevDy = dy;
        prevY = p.y;
    }
    EXPECT_LT(glm::length(tr->position() - Vector3(4, 1, -2)), 1e-4f);
    EXPECT_EQ(descents, 2);  // two hops
    // The hop height of 2 is added to the climb from y = 0 to 1, so the highest point lies between
    // 2 and 3.
    EXPECT_GT(maxY, 2.0f);
    EXPECT_LT(maxY, 3.0f);

    Tween k = DOJump(tr, {0, 0, 0}, 1.0f, 1, 1.0f);
    Step(3);
    EXPECT_EQ(DOKill(tr), 1);  // the jump targets the transform
    EXPECT_FALSE(k.IsActive());
}

}  // namespace
}  // namespace sw::testing
