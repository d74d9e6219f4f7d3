// Delayed calls, routines and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace sw {
namespace {

// Adds nothing of its own; delayed calls belong to the component base, so a bare component is
// enough to test them.
class Plain : public Component {};

class TimingTest : public testing::TestWorld {};

TEST_F(TimingTest, DelayedCallFiresAfterItsScaledDelayAndSurvivesDeactivation) {
    auto* c = Create("c")->AddComponent<Plain>();
    int fired = 0;
    Time.timeScale = 0.5f;
    c->Invoke("Fire", [&] { ++fired; }, 1.0f);  // 1 s of game time = 2 s real
    c->gameObject()->SetActive(false);
    // At half speed 1.9 s real is 0.95 s of game time, just short of the delay. The next 0.2 s
    // brings it to 1.05 s.
    StepSeconds(1.9);
    EXPECT_EQ(fired, 0);
    StepSeconds(0.2);
    EXPECT_EQ(fired, 1);
    StepSeconds(3.0);
    EXPECT_EQ(fired, 1) << "a single call fires once";
}

TEST_F(TimingTest, CancelInvokeByNameRemovesOnlyThatMethod) {
    auto* c = Create("c")->AddComponent<Plain>();
    auto* other = Create("o")->AddComponent<Plain>();
    std::vector<std::string> calls;
    c->Invoke("A", [&] { calls.push_back("A"); }, 0.5f);
    c->Invoke("B", [&] { calls.push_back("B"); }, 0.5f);
    c->Invoke("A", [&] { calls.push_back("A2"); }, 0.6f);
    other->Invoke("A", [&] { calls.push_back("otherA"); }, 0.5f);
    EXPECT_TRUE(c->IsInvoking("A"));
    // Drops both pending "A" calls of this component, including the one due at 0.6 s. The key is
    // the component together with the name, so the other component's "A" still runs.
    c->CancelInvoke("A");
    EXPECT_FALSE(c->IsInvoking("A"));
    EXPECT_TRUE(c->IsInvoking("B"));
    StepSeconds(1.0);
    // Both remaining calls are due at 0.5 s, and the expected order is the order in which they
    // were scheduled.
    EXPECT_EQ(calls, (std::vector<std::string>{"B", "otherA"}));

    c->Invoke("C", [&] { calls.push_back("C"); }, 0.1f);
    c->set_enabled(false);  // disabling does not stop delayed calls either
    StepSeconds(0.2);
    EXPECT_EQ(calls.back(), "C");

    c->Invoke("D", [&] { calls.push_back("D"); }, 0.1f);
    world().Destroy(c->gameObject());
    StepSeconds(0.5);
    // From here on c points to a destroyed component; the test reads only its own list.
    EXPECT_EQ(calls.back(), "C") << "calls die with their component";
}

TEST_F(TimingTest, RepeatingCallKeepsItsRate) {
    auto* c = Create("c")->AddComponent<Plain>();
    int n = 0;
    c->InvokeRepeating("Tick", [&] { ++n; }, 0.5f, 0.25f);
    // The fifth tick is due at 0.5 + 4 * 0.25 = 1.5 s; the extra 0.01 s keeps rounding from
    // pushing it out of the window. The sixth would come at 1.75 s.
    StepSeconds(1.51);  // 0.5, 0.75, 1.0, 1.25, 1.5
    EXPECT_EQ(n, 5);
    // Without a name, the pending repeating call is cancelled too.
    c->CancelInvoke();
    StepSeconds(1.0);
    EXPECT_EQ(n, 5);
}

class Runner : public Component {
public:
    // The routines' own trace, separate from the fixture's log of engine messages, which the tests
    // also read.
    std::vector<std::string> log;
    Routine Counting() {
        log.push_back("begin");
        co_await WaitSeconds(1.0f);
        log.push_back("after 1s");
        co_await NextFrame();
        log.push_back("next frame");
    }
    // Writes through the pointer on resuming, so the target must outlive the wait.
    Routine RealTime(double* resumedAt) {
        co_await WaitRealSeconds(1.0f);
        *resumedAt = Time.unscaledTime;
    }
    Routine Outer() {
        log.push_back("outer");
        // Waits for the whole inner routine, its own pause included, before going on.
        co_await Inner();
        log.push_back("outer again");
    }
    Routine Inner() {
        log.push_back("inner");
        co_await WaitSeconds(0.5f);
        log.push_back("inner done");
    }
};

TEST_F(TimingTest, RoutinesStopOnDeactivationButNotOnDisable) {
    auto* r = Create("r")->AddComponent<Runner>();
    r->StartCoroutine(r->Counting());
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"})) << "runs at once to its first wait";
    r->set_enabled(false);
    StepSeconds(1.1);
    // Three entries mean that both waits ended: one second of game time, then one more frame, all
    // within 1.1 s.
    EXPECT_EQ(r->log.size(), 3u) << "disabling the component keeps the routine going";

    r->log.clear();
    r->set_enabled(true);
    r->StartCoroutine(r->Counting());
    r->gameObject()->SetActive(false);
    // Reactivating must not revive the routine, and the count of zero below shows that it was
    // removed, not just paused.
    r->gameObject()->SetActive(true);
    StepSeconds(2.0);
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"})) << "deactivation stopped it for good";
    EXPECT_EQ(world().RoutineCount(), 0u);
}

TEST_F(TimingTest, RealTimeWaitsIgnoreTimeScaleAndNestedRoutinesResumeTheirParent) {
    auto* r = Create("r")->AddComponent<Runner>();
    // A negative value marks "not resumed yet".
    double resumedAt = -1;
    Time.timeScale = 0.2f;
    r->StartCoroutine(r->RealTime(&resumedAt));
    // Only 0.18 s of game time pass here. A wait on scaled time would need 5 s real, so resuming
    // near 1.0 shows that real time is used. The tolerance is one frame of 1/30 s.
    StepSeconds(0.9);
    EXPECT_LT(resumedAt, 0);
    StepSeconds(0.2);
    EXPECT_NEAR(resumedAt, 1.0, 1.0 / 30);

    Time.timeScale = 1.0f;
    r->StartCoroutine(r->Outer());
    // Both entries are there before any step: the inner routine also runs at once up to its first
    // wait.
    EXPECT_EQ(r->log, (std::vector<std::string>{"outer", "inner"}));
    StepSeconds(0.6);
    EXPECT_EQ(r->log, (std::vector<std::string>{"outer", "inner", "inner done", "outer again"}));
}

TEST_F(TimingTest, StartingARoutineOnAnInactiveObjectIsRefused) {
    auto* r = Create("r")->AddComponent<Runner>();
    r->gameObject()->SetActive(false);
    // The id 0 means that nothing was started. The empty trace below also shows that calling
    // Counting() merely creates the routine without running its first line.
    EXPECT_EQ(r->StartCoroutine(r->Counting()), 0u);
    EXPECT_TRUE(r->log.empty());
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

class Listener : public Component {
public:
    int hits = 0;
    Event<int>* ev = nullptr;
    void OnHit(int v) { hits += v; }
    // Removes itself while the event is being raised; ev must be set before the first raise.
    void OnHitAndLeave(int) {
        ++hits;
        ev->Unsubscribe(this, &Listener::OnHitAndLeave);
    }
};

TEST_F(TimingTest, EventsUseDelegateIdentity) {
    Event<int> ev;
    auto* a = Create("a")->AddComponent<Listener>();
    auto* b = Create("b")->AddComponent<Listener>();
    ev.Raise(1);  // no listeners: nothing happens
    ev.Subscribe(a, &Listener::OnHit);
    ev.Subscribe(a, &Listener::OnHit);
    ev.Subscribe(b, &Listener::OnHit);
    ev.Raise(1);
    // Subscribing the same method twice counts as two listeners, so one raise calls it twice.
    EXPECT_EQ(a->hits, 2);
    ev.Unsubscribe(a, &Listener::OnHit);  // removes one of the two
    ev.Unsubscribe(b, &Listener::OnHitAndLeave);  // a different method: no effect
    ev.Raise(1);
    // One subscription of a is left, so 2 + 1 = 3; b still has its own and goes from 1 to 2.
    EXPECT_EQ(a->hits, 3);
    EXPECT_EQ(b->hits, 2);

    world().DestroyImmediate(b->gameObject());
    ev.Raise(1);  // the destroyed owner is skipped
    EXPECT_EQ(a->hits, 4);
}

TEST_F(TimingTest, ChangesDuringARaiseTakeEffectAfterIt) {
    Event<int> ev;
    auto* a = Create("a")->AddComponent<Listener>();
    a->ev = &ev;
    int late = 0;
    ev.Subscribe(a, &Listener::OnHitAndLeave);
    // This listener adds a new one on every raise. Its token is kept because a lambda has no
    // object and method to unsubscribe by.
    EventToken t = ev.Subscribe([&](int) { ev.Subscribe([&](int) { ++late; }); });
    ev.Raise(0);
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(late, 0) << "a listener added during the raise is not called by it";
    // Stops further additions; the next raise then reaches just the one listener added during the
    // first.
    ev.Unsubscribe(t);
    ev.Raise(0);
    EXPECT_EQ(a->hits, 1) << "it unsubscribed itself";
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace sw
