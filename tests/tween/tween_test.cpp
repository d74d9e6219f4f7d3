// Tween life: callbacks, complete and kill, delays, time bases, loops, group
// operations, dead targets and handles.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "tests/tween/tween_fixture.h"

namespace sw::testing {
namespace {

using Events = std::vector<std::string>;

// Follows tweens from creation through delay, loops and completion to their death, checking
// values, callback order and handles at chosen frames. A Tween is only a handle to a record kept
// by the tween system, so a test can go on asking it questions after the tween has died. Callbacks
// append to the fixture's shared recorder, which has to be cleared between cases. Options are
// chained on before the first step, since a started tween turns down changes to its loops, delay
// or start value. Expected frame numbers rest on 1/60 s frames unless a test sets another delta.
class TweenTest : public TweenWorld {};

// n must not be negative, because the cast would turn it into a huge size.
Events Repeat(const std::string& e, int n) { return Events(static_cast<size_t>(n), e); }
// Joins the parts in the order given, so an expected log can be written as runs of equal names
// with single events between them.
Events Cat(std::initializer_list<Events> parts) {
    Events out;
    for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(TweenTest, CallbacksFireInOrderOverLoops) {
    float v = 0;
    // 0.09 s loops at 1/60 s frames: loop 1 ends in frame 6, loop 2 in frame 11.
    Linear(&v, 1.0f, 0.09f)
        .SetLoops(2)
        .OnStart(Rec("start"))
        .OnUpdate(Rec("update"))
        .OnStepComplete(Rec("step"))
        .OnComplete(Rec("complete"))
        .OnKill(Rec("kill"));
    // One frame more than the tween needs, so a stray callback after the kill would show up.
    Step(12);
    // Loop 1 ends inside frame 6, at 0.1 s. The leftover 0.01 s counts towards loop 2, which is
    // due at 0.18 s and ends inside frame 11, at 0.183 s: 6 updates, then 5. In a frame that ends
    // a loop, update comes before step.
    EXPECT_EQ(events, Cat({{"start"}, Repeat("update", 6), {"step"}, Repeat("update", 5),
                           {"step", "complete", "kill"}}));
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, CompleteJumpsToTheEnd) {
    struct Case {
        // With true, the start and step callbacks that the jump skips are fired as well, step once
        // for each of the two loops. Update fires once either way.
        bool withCallbacks;
        Events expected;
    };
    const Case cases[] = {
        {false, {"update", "complete", "kill"}},  // a jump: no start, no step
        {true, {"start", "update", "step", "step", "complete", "kill"}},
    };
    for (const Case& c : cases) {
        events.clear();
        float v = 3.0f;
        Tween t = Linear(&v, 10.0f, 1.0f)
                      .SetLoops(2)
                      .SetDelay(5.0f)
                      .OnStart(Rec("start"))
                      .OnUpdate(Rec("update"))
                      .OnStepComplete(Rec("step"))
                      .OnComplete(Rec("complete"))
                      .OnKill(Rec("kill"));
        Step(2);  // still in its delay
        EXPECT_TRUE(t.Complete(c.withCallbacks));
        EXPECT_EQ(events, c.expected) << "withCallbacks " << c.withCallbacks;
        EXPECT_FLOAT_EQ(v, 10.0f);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(t.Complete());  // nothing left to complete
    }
}

TEST_F(TweenTest, KillFiresOnlyOnKillUnlessCompleting) {
    struct Case {
        bool complete;
        Events expected;
        // Used only when completing. Otherwise v has to keep the value it had at the kill, and the
        // -1 is never compared.
        float value;
    };
    for (const Case& c : {Case{false, {"kill"}, -1.0f}, Case{true, {"update", "complete", "kill"}, 10.0f}}) {
        events.clear();
        float v = 0.0f;
        Tween t = Linear(&v, 10.0f, 1.0f).OnUpdate(Rec("update")).OnComplete(Rec("complete")).OnKill(Rec("kill"));
        Step(30);
        const float mid = v;
        // Drops the updates of the first 30 frames, leaving only what Kill itself causes.
        events.clear();
        t.Kill(c.complete);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FLOAT_EQ(v, c.complete ? c.value : mid);
        Step(5);
        EXPECT_EQ(events, c.expected);  // nothing more after death
    }
}

TEST_F(TweenTest, InfiniteLoopsCannotBeCompleted) {
    float v = 0.0f;
    Tween t = Linear(&v, 1.0f, 0.5f).SetLoops(-1).OnComplete(Rec("complete")).OnKill(Rec("kill"));
    Step(100);
    // Endless loops have no end to jump to, so Complete refuses and the tween plays on.
    EXPECT_FALSE(t.Complete());
    EXPECT_TRUE(t.IsPlaying());
    // 100 frames are 1.667 s, which holds three full loops of 0.5 s.
    EXPECT_EQ(t.CompletedLoops(), 3);
    t.Kill(true);  // completing does nothing, so it is just killed
    EXPECT_EQ(events, (Events{"kill"}));
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Transform* tr = Create("mover")->transform();
    Tween t = DOLocalMoveX(tr, 10.0f, 1.0f).SetDelay(0.49f).SetEase(Ease::Linear);
    Step(10);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 0.0f);
    // Elapsed leaves the delay out; the waiting time is counted by ElapsedDelay.
    EXPECT_FLOAT_EQ(t.Elapsed(), 0.0f);
    EXPECT_NEAR(t.ElapsedDelay(), 10.0f / 60.0f, 1e-5f);
    tr->set_localPosition({4.0f, 1.0f, 2.0f});  // moved by something else during the delay
    Step(20);  // the delay ends in this frame; its leftover 0.01 s plays at once
    EXPECT_NEAR(t.Elapsed(), 0.01f, 1e-4f);
    // The start is the moved x of 4, so x = 4.06. A start value read at creation would give 0.1.
    EXPECT_NEAR(tr->localPosition().x, 4.0f + 6.0f * 0.01f, 1e-3f);
    Step(30);
    EXPECT_NEAR(tr->localPosition().x, 4.0f + 6.0f * 0.51f, 1e-3f);
    EXPECT_EQ(tr->localPosition().y, 1.0f);  // the X tween leaves other axes alone
    StepSeconds(0.6);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 10.0f);
}

TEST_F(TweenTest, RealTimeTweensIgnoreSlowMotion) {
    float game = 0.0f, real = 0.0f;
    Tween g = Linear(&game, 1.0f, 1.0f);
    Tween r = Linear(&real, 1.0f, 1.0f).SetUpdate(true);
    // Set after both tweens exist, so the scale has to act while they run rather than be fixed at
    // creation.
    Time.timeScale = 0.2f;
    StepSeconds(1.05);
    EXPECT_FALSE(r.IsActive());
    EXPECT_FLOAT_EQ(real, 1.0f);
    EXPECT_NEAR(game, 0.21f, 1e-3f);
    StepSeconds(3.8);  // 4.85 s real = 0.97 s game
    EXPECT_TRUE(g.IsActive());
    // 5.05 s real are 1.01 s game, just enough to finish the game-time tween.
    StepSeconds(0.2);
    EXPECT_FALSE(g.IsActive());
    EXPECT_FLOAT_EQ(game, 1.0f);

    // Time scale 0 freezes game-time tweens; real-time ones still run.
    float frozen = 0.0f, running = 0.0f;
    Linear(&frozen, 1.0f, 1.0f).OnStart(Rec("frozen start"));
    Linear(&running, 1.0f, 1.0f).SetUpdate(true);
    Time.timeScale = 0.0f;
    Step(30);
    EXPECT_EQ(frozen, 0.0f);
    // Not even OnStart may fire while no game time passes.
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(running, 0.5f, 1e-3f);
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        // Value at 1.25 s, a quarter into the second loop: Restart begins again at 0, Yoyo runs
        // back from 1, and Incremental goes on from 1.
        float at125, end;
    };
    for (const Case& c : {Case{LoopType::Restart, 0.25f, 1.0f}, Case{LoopType::Yoyo, 0.75f, 0.0f},
                          Case{LoopType::Incremental, 1.25f, 2.0f}}) {
        float v = 0.0f;
        Tween t = Linear(&v, 1.0f, 1.0f).SetLoops(2, c.type);
        Step(75);
        EXPECT_NEAR(v, c.at125, 1e-3f) << static_cast<int>(c.type);
        EXPECT_EQ(t.CompletedLoops(), 1);
        // Elapsed runs on across loops instead of starting again at 0.
        EXPECT_NEAR(t.Elapsed(), 1.25f, 1e-3f);
        Step(60);
        EXPECT_FLOAT_EQ(v, c.end) << static_cast<int>(c.type);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, GroupOperationsMatchTargetsAndIds) {
    Transform* a = Create("a")->transform();
    Transform* b = Create("b")->transform();
    float free = 0.0f;
    DOLocalMove(a, {1, 0, 0}, 1.0f).OnKill(Rec("a move killed"));
    DOScale(a, 2.0f, 1.0f).OnComplete(Rec("a scale completed"));
    DOLocalMove(b, {0, 1, 0}, 1.0f).OnKill(Rec("b killed"));
    // No target is set here, so the calls for a and b pass this tween by and the id is used to
    // reach it.
    Linear(&free, 1.0f, 1.0f).SetId("meter");
    Step(1);
    EXPECT_EQ(Tweens::Count(a), 2);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 4);
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 4);

    // Completing by target completes only that target's tweens.
    EXPECT_EQ(Tweens::Complete(a), 2);
    EXPECT_EQ(a->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(a->localScale(), Vector3(2.0f));
    // After one frame of a 1 s tween b has barely moved; a completion would have put it at 1.
    EXPECT_LT(b->localPosition().y, 0.1f);
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_TRUE(Tweens::IsTweening(b));

    // Killing by target kills only that target's tweens.
    events.clear();
    DOScale(a, 3.0f, 1.0f);
    EXPECT_EQ(Tweens::Kill(b), 1);
    EXPECT_EQ(events, (Events{"b killed"}));
    EXPECT_FALSE(Tweens::IsTweening(b));
    EXPECT_TRUE(Tweens::IsTweening(a));
    EXPECT_TRUE(Tweens::IsTweening("meter"));

    // The second argument completes the tween before killing it, so free lands on 1.
    EXPECT_EQ(Tweens::Kill("meter", true), 1);
    EXPECT_FLOAT_EQ(free, 1.0f);
    // What is left is the tween scaling a to 3.
    EXPECT_EQ(Tweens::KillAll(), 1);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, PausedAndFinishedTweensAndIsTweening) {
    Transform* a = Create("a")->transform();
    Tween t = DOScale(a, 2.0f, 0.5f).SetAutoKill(false);
    Step(10);
    t.Pause();
    const Vector3 paused = a->localScale();
    Step(10);
    EXPECT_EQ(a->localScale(), paused);
    EXPECT_TRUE(Tweens::IsTweening(a));
    // The second argument asks for playing tweens only, which leaves out a paused one.
    EXPECT_FALSE(Tweens::IsTweening(a, true));
    t.Play();
    // 10 frames before the pause and 40 after it are 0.83 s, past the 0.5 s duration.
    Step(40);
    // Finished but kept: still active, no longer tweening.
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(Tweens::IsTweening(a));  // an auto-kill-off tween counts until killed
    t.Kill();
    EXPECT_FALSE(Tweens::IsTweening(a));
}

TEST_F(TweenTest, DestroyedTargetKillsTheTweenSilently) {
    for (bool immediate : {false, true}) {
        events.clear();
        GameObject* go = Create("owner");
        float v = 0.0f;
        // Counts setter calls, since v alone would not reveal a repeated write of the same value.
        int writes = 0;
        Tween t = Tweens::To([&v] { return v; },
                             [&](float x) {
                                 v = x;
                                 ++writes;
                             },
                             1.0f, 1.0f)
                      .SetTarget(go)
                      .OnUpdate(Rec("update"))
                      .OnComplete(Rec("complete"))
                      .OnKill(Rec("kill"));
        Tween shake = DOShakePosition(go->transform(), 1.0f).OnKill(Rec("shake kill"));
        Step(3);
        if (immediate) world().DestroyImmediate(go);
        else world().Destroy(go);  // gone at the end of the next frame, which still tweens it
        Step(1);
        // Read one step after the destruction, because the deferred Destroy allows one more write
        // in that frame.
        const int before = writes;
        Step(5);
        EXPECT_EQ(writes, before) << "immediate " << immediate;
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(shake.IsActive());
        // Three steps ran before the destruction, and the deferred case gets one more. The
        // complete callback and both kill callbacks must be missing.
        EXPECT_EQ(events, Repeat("update", immediate ? 3 : 4));
    }
}

TEST_F(TweenTest, TweensCreatedByCallbacksStartNextUpdate) {
    float a = 0.0f, b = 0.0f;
    Tween second;
    Linear(&a, 1.0f, 0.045f).OnComplete([&] {
        second = Linear(&b, 1.0f, 1.0f).OnStart(Rec("second start"));
    });
    Step(3);  // the first finishes in frame 3
    ASSERT_TRUE(second.IsActive());
    EXPECT_TRUE(events.empty());
    // The first tween lasts 0.045 s and ends at 0.05 s; the 0.005 s left over is not passed on to
    // the new one.
    EXPECT_EQ(second.Elapsed(), 0.0f);
    Step(1);
    EXPECT_EQ(events, (Events{"second start"}));
    EXPECT_NEAR(second.Elapsed(), 1.0f / 60.0f, 1e-6f);
}

TEST_F(TweenTest, KillsDuringTheUpdateTakeEffectAtItsEnd) {
    float a = 0, b = 0, c = 0;
    // Declared ahead of the first tween because that tween's callback captures it by reference;
    // the handle is assigned further down.
    Tween tb;
    int frame = 0;
    Linear(&a, 1.0f, 1.0f).OnUpdate([&] {
        if (++frame == 3) {
            events.push_back("a kills b");
            tb.Kill();
        }
    });
    tb = Linear(&b, 1.0f, 1.0f).OnUpdate(Rec("b update")).OnKill(Rec("b kill"));
    Linear(&c, 1.0f, 1.0f).OnUpdate(Rec("c update"));
    Step(2);
    events.clear();
    Step(1);
    // Once killed, b loses its update in this same frame, but its OnKill waits until c has been
    // updated.
    EXPECT_EQ(events, (Events{"a kills b", "c update", "b kill"}));
    EXPECT_FALSE(tb.IsActive());
}

TEST_F(TweenTest, CallbacksThatCompleteOrKillTheirOwnTween) {
    float v = 0;
    // Captured by reference, so when the callback runs it sees the handle assigned by the
    // statement below.
    Tween t;
    t = Linear(&v, 1.0f, 1.0f)
            .OnUpdate([&] {
                events.push_back("update");
                t.Complete();  // the nested jump's own OnUpdate is not re-entered
            })
            .OnComplete(Rec("complete"))
            .OnKill(Rec("kill"));
    // The first frame already completes the tween; the second shows that nothing fires again.
    Step(2);
    EXPECT_EQ(events, (Events{"update", "complete", "kill"}));
    EXPECT_FLOAT_EQ(v, 1.0f);

    // Killing itself from OnComplete while Complete() runs outside the update.
    events.clear();
    Tween u;
    u = Linear(&v, 0.0f, 1.0f).OnComplete([&] { u.Kill(); }).OnKill(Rec("kill"));
    // Complete still reports success although the tween is killed in the middle of it, and OnKill
    // fires once, not twice.
    EXPECT_TRUE(u.Complete());
    EXPECT_EQ(events, (Events{"kill"}));
}

TEST_F(TweenTest, HandlesAreWeakAndGenerationChecked) {
    float v = 0;
    Tween old = Linear(&v, 1.0f, 1.0f);
    old.Kill();
    Tween fresh = Linear(&v, 5.0f, 1.0f).OnComplete(Rec("fresh complete"));
    EXPECT_EQ(tweens->PoolSize(), 1u);  // the record was reused
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old.Complete());
    old.Kill(true);
    // Setters on a stale handle do nothing and can still be chained. If they reached the reused
    // record, fresh would have 3 loops and the wrong OnComplete.
    old.SetLoops(3).OnComplete(Rec("old complete"));
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.Loops(), 1);
    EXPECT_FALSE(Tween().IsActive());
    fresh.Complete();
    EXPECT_EQ(events, (Events{"fresh complete"}));
    EXPECT_FLOAT_EQ(v, 5.0f);

    Tween last = Linear(&v, 1.0f, 1.0f);
    world_.reset();  // the world and its tweens are gone
    // The handle outlives its world, and both this query and the Kill after it have to cope with
    // that.
    EXPECT_FALSE(last.IsActive());
    last.Kill();
}

TEST_F(TweenTest, FromAndRelative) {
    Transform* tr = Create("t")->transform();
    tr->set_localPosition({2, 0, 0});
    // From swaps the roles: 5 becomes the start and the current x of 2 the end.
    DOLocalMoveX(tr, 5.0f, 1.0f).From();
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5.0f);  // sent to the from value at once
    StepSeconds(1.1);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 2.0f);

    DOLocalMoveX(tr, 3.0f, 1.0f).From(true);  // from current + 3
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5.0f);
    StepSeconds(1.1);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 2.0f);

    // The end is counted from the current position, 2 + 3 = 5.
    DOLocalMoveX(tr, 3.0f, 1.0f).SetRelative();
    StepSeconds(1.1);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5.0f);

    float v = 1.0f;
    Tween t = DOValue(&v, 10.0f, 1.0f).From(4.0f);
    EXPECT_FLOAT_EQ(v, 4.0f);
    // This step starts the tween, which closes it to the setters below.
    Step(1);
    t.SetLoops(3).SetDelay(2.0f).From(0.0f);  // too late: it has started
    EXPECT_EQ(t.Loops(), 1);
    EXPECT_EQ(t.Delay(), 0.0f);
    // Had the late From(0) taken hold, v would have gone back to 0 instead of moving on from 4.
    EXPECT_GT(v, 4.0f);
}

TEST_F(TweenTest, ValueKinds) {
    world().headlessDelta = 0.25;  // exact binary steps, so halves are exact
    int one = 0, three = 0;
    Color col(1, 0, 0, 1);
    Vector2 v2(0, 0);
    float snapped = 0.0f;
    Tweens::To([&] { return one; }, [&](int x) { one = x; }, 1, 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return three; }, [&](int x) { three = x; }, 3, 1.0f).SetEase(Ease::Linear);
    Tweens::ToAlpha([&] { return col; }, [&](Color c) { col = c; }, 0.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return v2; }, [&](Vector2 x) { v2 = x; }, Vector2(2, 4), 1.0f);
    DOValue(&snapped, 10.0f, 1.0f).SetSnapping();  // OutQuad: 7.5 at half time
    Step(2);
    EXPECT_EQ(one, 0);  // 0.5 and 1.5 round half to even
    EXPECT_EQ(three, 2);
    EXPECT_EQ(snapped, 8.0f);
    EXPECT_FLOAT_EQ(col.a, 0.5f);
    // Written between two updates. The tween's setter replaces the whole colour, so it has to
    // build on a fresh read or green would fall back to 0.
    col.g = 1.0f;  // an alpha tween leaves the colour channels to others
    Step(3);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(three, 3);
    EXPECT_EQ(col, Color(1, 1, 0, 0));
    EXPECT_EQ(v2, Vector2(2, 4));
    EXPECT_EQ(snapped, 10.0f);
}

TEST_F(TweenTest, ZeroDurationAndVirtualFloat) {
    float v = 0;
    DOValue(&v, 7.0f, 0.0f).OnComplete(Rec("complete"));
    EXPECT_EQ(v, 0.0f);  // applied on the next update, not at creation
    Step(1);
    EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(events, (Events{"complete"}));

    std::vector<float> seen;
    Tweens::Float(10.0f, 20.0f, 0.09f, [&](float x) { seen.push_back(x); });
    // Frame 6 is at 0.1 s, past the 0.09 s duration, and delivers the end value; the seventh step
    // adds no call.
    Step(7);
    ASSERT_EQ(seen.size(), 6u);
    // The third call comes at 3/60 = 0.05 s. OutQuad at 5/9 of the way is about 0.80, so the value
    // is near 18.02.
    EXPECT_NEAR(seen[2], 10.0f + 10.0f * EaseEvaluate(Ease::OutQuad, 0.05f, 0.09f), 1e-3f);
    EXPECT_FLOAT_EQ(seen.back(), 20.0f);
}

TEST_F(TweenTest, NoSystemLogsAnError) {
    World other;  // no TweenSystem installed; current while it lives
    float v = 0;
    Tween t = DOValue(&v, 1.0f, 1.0f);
    // Without a system to hold it no tween is made: the caller gets a dead handle, and the log
    // says why.
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains("Tweens need a TweenSystem in the current world: call world.AddSystem<TweenSystem>()"));
}

}  // namespace
}  // namespace sw::testing
