// Lifecycle and frame order of components in the headless world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace sw {
namespace {

// Records component callbacks as text lines and compares them with the order the world has to
// keep. Recorder writes "tag.Callback" through Note into the journal that g_journal points at, and
// the fixture owns that journal. A test sets up objects, advances frames with Step and empties the
// journal with Take, so each comparison sees only what happened since the last Take. The later
// tests count steps or read the clock directly instead.
std::vector<std::string>* g_journal = nullptr;
void Note(const std::string& s) {
    // Without a fixture the pointer is null and the line is dropped.
    if (g_journal) g_journal->push_back(s);
}

class Recorder : public Component {
public:
    Recorder() = default;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    std::string tag = "r";
    void Reflect(Reflector& r) override { r("tag", tag); }
    void Awake() override { Note(tag + ".Awake"); }
    void OnEnable() override { Note(tag + ".OnEnable"); }
    void Start() override { Note(tag + ".Start"); }
    void Update() override { Note(tag + ".Update"); }
    void FixedUpdate() override { Note(tag + ".FixedUpdate"); }
    void LateUpdate() override { Note(tag + ".LateUpdate"); }
    void OnDisable() override { Note(tag + ".OnDisable"); }
    void OnDestroy() override { Note(tag + ".OnDestroy"); }
};

class LifecycleTest : public testing::TestWorld {
protected:
    LifecycleTest() { g_journal = &journal; }
    // Runs before the journal member and the base class are torn down, so a callback during the
    // world's teardown does not write into a destroyed vector.
    ~LifecycleTest() override { g_journal = nullptr; }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Swapping with an empty vector returns the lines and clears the journal in one go.
        out.swap(journal);
        return out;
    }
    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

TEST_F(LifecycleTest, FrameOrderWithFixedStepsDelayedCallsAndEndOfFrameDestroy) {
    world().headlessDelta = 0.05;  // 0.05 s frames at fixedDeltaTime 0.02: 2 or 3 fixed steps
    auto* a = Create("a")->AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (Lines{"a.Awake", "a.OnEnable"}));

    // The delay of 0.01 s is shorter than the 0.05 s frame, so the call falls due within the first
    // Step.
    a->Invoke("Ping", [] { Note("invoke"); }, 0.01f);
    Step();
    // Start first, then two fixed steps (0.05 / 0.02), Update, the delayed call, LateUpdate.
    EXPECT_EQ(Take(), (Lines{"a.Start", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "invoke", "a.LateUpdate"}));

    Step();  // accumulator 0.01 + 0.05 = 0.06: three steps
    EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    world().Destroy(a->gameObject());
    EXPECT_TRUE(Take().empty()) << "destroy waits for the end of the frame";
    // The step before used up the accumulator (three steps of 0.02 from 0.06), so this frame is
    // back to two. The object still gets its full frame, and only then OnDisable and OnDestroy.
    Step();
    EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                             "a.OnDestroy"}));
}

class Spawner : public Component {
public:
    const GameObject* tmpl = nullptr;
    bool done = false;
    void Update() override {
        // Spawns once only. Without the flag every later Update would add another copy, and its
        // lines would mix into the journal.
        if (done) return;
        done = true;
        Note("spawn");
        world().Instantiate(tmpl);
    }
};

// The copy is made during Update, so its Awake and OnEnable run inside the Instantiate call, and
// Start and LateUpdate still follow in that frame. Its first FixedUpdate and Update wait for the
// next one.
TEST_F(LifecycleTest, ObjectInstantiatedMidFrameStartsThatFrameAndUpdatesFromTheNext) {
    GameObject* tmpl = world().CreateTemplate("tmpl");
    tmpl->AddComponent<Recorder>("b");
    EXPECT_TRUE(Take().empty()) << "templates never run callbacks";

    Create("spawner")->AddComponent<Spawner>()->tmpl = tmpl;
    Step();
    EXPECT_EQ(Take(), (Lines{"spawn", "b.Awake", "b.OnEnable", "b.Start", "b.LateUpdate"}));
    Step();
    Lines next = Take();
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), "b.FixedUpdate");
    // Looks for the line rather than comparing the whole list, so the test does not depend on how
    // many fixed steps this frame runs.
    EXPECT_NE(std::find(next.begin(), next.end(), "b.Update"), next.end());
}

// A component is active only if its object, the parents above it and its own enabled flag all are.
// Callbacks follow changes of that combined state, not each call to SetActive.
TEST_F(LifecycleTest, EnableAndDisableOnlyOnRealHierarchyChanges) {
    GameObject* parent = Create("parent");
    GameObject* child = Create("child", parent->transform());
    child->AddComponent<Recorder>("c");
    // Throws away the lines from setting up the objects.
    Take();

    child->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"c.OnDisable"}));
    parent->SetActive(false);  // child already inactive: nothing changes for it
    EXPECT_TRUE(Take().empty());
    child->SetActive(true);  // parent still inactive: child stays out of the hierarchy
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"c.OnEnable"}));
    parent->SetActive(true);  // no change
    EXPECT_TRUE(Take().empty());

    auto* r = child->GetComponent<Recorder>();
    r->set_enabled(false);
    EXPECT_EQ(Take(), (Lines{"c.OnDisable"}));
    parent->SetActive(false);  // the disabled component gets nothing
    parent->SetActive(true);
    EXPECT_TRUE(Take().empty());
}

// Awake depends on the object alone and runs on activation even though the component is disabled.
// OnEnable and Start also need the component enabled, so they come later, in that order.
TEST_F(LifecycleTest, AwakeWaitsForFirstActivationAndStartForFirstEnable) {
    GameObject* go = Create("late");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>("l");
    r->set_enabled(false);
    Step();
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"l.Awake"}));
    Step();
    EXPECT_TRUE(Take().empty()) << "a disabled component neither starts nor updates";
    r->set_enabled(true);
    Step();
    Lines l = Take();
    // Guards the two indexed reads below.
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "l.OnEnable");
    EXPECT_EQ(l[1], "l.Start");
}

TEST_F(LifecycleTest, DestroyCascadesToChildrenAndHandlesReadEmpty) {
    GameObject* root = Create("root");
    GameObject* kid = Create("kid", root->transform());
    root->AddComponent<Recorder>("p");
    auto* k = kid->AddComponent<Recorder>("k");
    Ref<GameObject> rootRef(root), kidRef(kid);
    Ref<Recorder> compRef(k);
    Take();

    // Destroy only marks the object here. The handles have to stay alive until the frame ends, and
    // then the child and its component go with the root.
    world().Destroy(root);
    EXPECT_TRUE(rootRef.IsAlive()) << "still there until the end of the frame";
    EXPECT_TRUE(root->isBeingDestroyed());
    Step();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(kidRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(compRef.Get(), nullptr);
    // The position of a missing line equals l.size(). An OnDestroy that never ran would therefore
    // pass the "disable comes first" checks, which is why both are also compared with the size.
    Lines l = Take();
    // Every OnDisable before any OnDestroy.
    auto pos = [&](const char* s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
    EXPECT_LT(pos("p.OnDisable"), pos("p.OnDestroy"));
    EXPECT_LT(pos("k.OnDisable"), pos("p.OnDestroy"));
    EXPECT_LT(pos("p.OnDestroy"), static_cast<long>(l.size()));
    EXPECT_LT(pos("k.OnDestroy"), static_cast<long>(l.size()));
    EXPECT_TRUE(world().roots().empty());

    // A new object reusing the slot does not revive the old handle.
    Create("new");
    EXPECT_FALSE(rootRef);
}

TEST_F(LifecycleTest, TimedDestroyRunsInGameTimeEvenWhenInactive) {
    GameObject* go = Create("timed");
    Ref<GameObject> ref(go);
    world().Destroy(go, 1.0f);
    go->SetActive(false);
    Time.timeScale = 0.5f;
    // At half speed 1.9 s of real time is 0.95 s of game time, just short of the 1 s delay. The
    // further 0.2 s brings it to 1.05 s.
    StepSeconds(1.9);
    EXPECT_TRUE(ref.IsAlive());
    StepSeconds(0.2);
    EXPECT_FALSE(ref.IsAlive());
}

class Counter : public Component {
public:
    int fixed = 0, updates = 0;
    void FixedUpdate() override {
        ++fixed;
        EXPECT_FLOAT_EQ(Time.deltaTime, Time.fixedDeltaTime);
        // The step's real length, whatever the frame's real delta.
        EXPECT_FLOAT_EQ(Time.unscaledDeltaTime, Time.fixedDeltaTime / Time.timeScale);
    }
    void Update() override { ++updates; }
};

TEST_F(LifecycleTest, SlowMotionKeepsFiftyFixedStepsPerRealSecond) {
    struct Case {
        float timeScale, fixedDelta;
        int expected;
    };
    for (Case c : {Case{1.0f, 0.02f, 50}, Case{0.2f, 0.004f, 50}, Case{0.2f, 0.02f, 10}, Case{0.0f, 0.02f, 0}}) {
        auto* counter = Create("counter")->AddComponent<Counter>();
        Time.timeScale = c.timeScale;
        Time.fixedDeltaTime = c.fixedDelta;
        Step(3);  // start it and let the step size settle
        counter->fixed = counter->updates = 0;
        StepSeconds(1.0);
        EXPECT_NEAR(counter->fixed, c.expected, 1) << "timeScale " << c.timeScale << " fixed " << c.fixedDelta;
        EXPECT_EQ(counter->updates, 60);
        EXPECT_FLOAT_EQ(Time.unscaledDeltaTime, 1.0f / 60.0f);  // outside the steps: the frame's
        world().DestroyImmediate(counter->gameObject());
        Time.timeScale = 1.0f;
        Time.fixedDeltaTime = 0.02f;
    }
}

// A frame of 0.1 s at half speed gives deltaTime 0.05, while unscaledDeltaTime stays 0.1. The 2 s
// frame is cut to the limit of 1/3 s.
TEST_F(LifecycleTest, DeltaTimeIsScaledAndClamped) {
    Time.timeScale = 0.5f;
    world().Frame(0.1);
    EXPECT_FLOAT_EQ(Time.deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(Time.unscaledDeltaTime, 0.1f);
    Time.timeScale = 1.0f;
    world().Frame(2.0);  // a long hitch never advances game time by more than maximumDeltaTime
    EXPECT_FLOAT_EQ(Time.deltaTime, 1.0f / 3.0f);
}

}  // namespace
}  // namespace sw
