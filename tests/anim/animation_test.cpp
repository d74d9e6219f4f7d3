/*
 * Exercises the clip player on the small test rig: clip events, mixing of several clips, automatic
 * play and states whose time and speed are edited directly. Each test builds clips with the
 * fixture's helpers, attaches a player through AddPlayer, steps the world at 60 frames a second
 * and reads the result back from the bones or from a receiver component. Since clips here rotate
 * about x, a single pitch angle tells which clips took part and with what weight.
 */
#include <gtest/gtest.h>

#include "tests/anim/anim_fixture.h"

namespace sw::testing {
namespace {

// The offer panel's component: its claim clip ends by calling StopAnimation.
struct Panel : Component, AnimationEventReceiver {
    int stops = 0;
    // Stays at -1 until the event is first heard.
    double at = -1.0;
    // Makes the handler tear down the very player that is calling it.
    bool destroyOnStop = false;
    void OnAnimationEvent(const AnimationEvent& e) override {
        if (e.functionName != "StopAnimation") return;
        ++stops;
        at = Time.time;
        if (destroyOnStop) {
            GetComponent<Animation>()->Stop();
            Destroy(gameObject());
        }
    }
};

class AnimationTest : public AnimWorld {
protected:
    // The settings are written after AddComponent, so automatic play can take effect no earlier
    // than the following step. The default clip need not be in the list as well.
    Animation* AddPlayer(GameObject* go, std::vector<AnimationClip*> list, AnimationClip* def = nullptr,
                         bool autoPlay = false) {
        auto* a = go->AddComponent<Animation>();
        a->playAutomatically = autoPlay;
        a->clip = def;
        for (AnimationClip* c : list) a->clips.push_back(c);
        return a;
    }
};

TEST_F(AnimationTest, ClipEventCallsTheNamedMethodAtItsTimeOncePerPlay) {
    struct Case {
        float eventTime;
        // The event is due one frame after its own time: for 0.5 s it is still unheard after 30
        // steps and arrives on the 31st. The event at 0 arrives on the first step.
        double firesBy;  // seconds after Play
    };
    // Middle, the very end (a claim clip that ends by calling back), the very start.
    const Case cases[] = {{0.5f, 0.5 + 1.0 / 60}, {1.0f, 1.0 + 1.0 / 60}, {0.0f, 1.0 / 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventTime);
        GameObject* go = MakeRig("Panel");
        AnimationClip* claim = Ramp("Claim", "Hips", 0.0f, 30.0f, 1.0f, WrapMode::Once);
        claim->AddEvent({c.eventTime, "StopAnimation", "", 0.0f, 0});
        auto* panel = go->AddComponent<Panel>();
        int bound = 0;
        Animation* anim = AddPlayer(go, {claim});
        // The same event also goes to a bound handler, to show that the receiver component and the
        // binding do not replace each other.
        anim->events.Bind("StopAnimation", panel, [&](const AnimationEvent&) { ++bound; });

        const double start = Time.time;
        anim->Play("Claim");
        StepSeconds(c.firesBy - 1.0 / 60);
        EXPECT_EQ(panel->stops, 0);
        Step(1);
        EXPECT_EQ(panel->stops, 1);
        EXPECT_NEAR(panel->at - start, c.firesBy, 1e-6);
        EXPECT_EQ(bound, 1) << "bound handlers hear it too";

        // Runs well past the clip's one second, so an event repeated at the end of the clip would
        // be counted here.
        StepSeconds(2.0);
        EXPECT_FALSE(anim->IsPlaying("Claim"));
        EXPECT_EQ(panel->stops, 1) << "once per play";

        anim->Play("Claim");
        StepSeconds(1.5);
        EXPECT_EQ(panel->stops, 2);
        DestroyImmediate(go);
    }
}

TEST_F(AnimationTest, HandlerMayStopAndDestroyThePlayerDuringTheEvent) {
    GameObject* go = MakeRig("Panel");
    AnimationClip* claim = Ramp("Claim", "Hips", 0.0f, 30.0f, 0.5f);
    claim->AddEvent({0.25f, "StopAnimation", "", 0.0f, 0});
    // The second event at the same moment is still pending when the first handler destroys the
    // object, so the player has to cope with losing itself halfway through its events.
    claim->AddEvent({0.25f, "StopAnimation", "", 0.0f, 0});
    auto* panel = go->AddComponent<Panel>();
    panel->destroyOnStop = true;
    // The reference turns empty once its object is destroyed, which a raw pointer could not show.
    Ref<GameObject> ref(go);
    AddPlayer(go, {claim}, claim, true);
    StepSeconds(1.0);
    EXPECT_FALSE(ref);
}

TEST_F(AnimationTest, EventWithoutReceiverWarnsOncePerName) {
    GameObject* go = MakeRig("Panel");
    AnimationClip* loop = Ramp("Idle", "Hips", 0.0f, 10.0f, 0.25f, WrapMode::Loop);
    loop->AddEvent({0.1f, "SetIdleAnimation", "", 0.0f, 0});
    AddPlayer(go, {loop}, loop, true);
    // The 0.25 s loop passes its event four times in this second, yet a single warning is
    // expected.
    StepSeconds(1.0);
    EXPECT_EQ(log.Count("Animation event 'SetIdleAnimation' of clip 'Idle' on 'Panel' has no receiver"), 1);
}

TEST_F(AnimationTest, PlayCrossFadeAndBlendMixWhatIsPlaying) {
    struct Case {
        const char* name;
        int bLayer;
        std::function<void(Animation*)> start;
        float halfway;       // spine pitch 0.15 s after starting B
        float settled;       // after the fade
        bool aStillPlaying;  // after the fade
    };
    // B is held at 90 degrees and A at 0, so the pitch shows B's share. After 0.15 s of a 0.3 s
    // fade B weighs 0.5. CrossFade lowers A to 0.5 too, giving 45; Blend leaves A at 1, giving 90
    // * 0.5 / 1.5 = 30, and 90 / 2 = 45 once settled. On a higher layer B's weight covers A
    // directly, hence 45 and then 90.
    const Case cases[] = {
        {"Play cuts at once", 0, [](Animation* a) { a->Play("B"); }, 90.0f, 90.0f, false},
        {"CrossFade fades A out", 0, [](Animation* a) { a->CrossFade("B", 0.3f); }, 45.0f, 90.0f, false},
        {"Blend mixes with A", 0, [](Animation* a) { a->Blend("B", 1.0f, 0.3f); }, 30.0f, 45.0f, true},
        {"Blend on a higher layer overrides", 1, [](Animation* a) { a->Blend("B", 1.0f, 0.3f); }, 45.0f,
         90.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeRig();
        AnimationClip* a = Pose("A", "Hips/Spine", 0.0f);
        AnimationClip* b = Pose("B", "Hips/Spine", 90.0f);
        Animation* anim = AddPlayer(go, {a, b}, a, true);
        // The layer has to be set before B starts, so that its whole fade runs there.
        anim->GetState("B")->layer = c.bLayer;
        Step(1);
        ASSERT_TRUE(anim->IsPlaying("A"));

        c.start(anim);
        Step(1);                                                  // weight 1/60 s of fade
        Step(8);                                                  // 0.15 s
        // The one degree margin is needed because the normalised sum is not quite linear in the
        // angle: the one third mix comes out near 29.3 instead of 30.
        EXPECT_NEAR(PitchOf(go, "Hips/Spine"), c.halfway, 1.0f);  // rotations mix by normalised sum
        StepSeconds(0.5);
        EXPECT_NEAR(PitchOf(go, "Hips/Spine"), c.settled, 0.05f);
        EXPECT_EQ(anim->IsPlaying("A"), c.aStillPlaying);
        EXPECT_TRUE(anim->IsPlaying("B"));
        DestroyImmediate(go);
    }
}

TEST_F(AnimationTest, OnceClipPlaysAutomaticallyStopsAtItsEndAndLeavesItsLastPose) {
    GameObject* go = MakeRig();
    AnimationClip* die = Ramp("die2", "Hips/Spine", 0.0f, 80.0f, 0.5f, WrapMode::Once);
    Animation* anim = AddPlayer(go, {}, die, true);
    Step(1);
    EXPECT_TRUE(anim->IsPlaying("die2"));
    StepSeconds(1.0);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(PitchOf(go, "Hips/Spine"), 80.0f, 0.01f);
    // The state goes back to time 0 while the bone keeps 80 degrees, so rewinding must not be
    // written to the rig.
    EXPECT_EQ(anim->GetState("die2")->time, 0.0f) << "a stopped state is rewound";
}

TEST_F(AnimationTest, FrozenStateHoldsItsFirstFrameUntilItsSpeedIsRestored) {
    // The result screen's stars: every state at time 0 and speed 0, played; later speed 1.
    GameObject* go = MakeRig("Star");
    AnimationClip* pop = Ramp("StarPop", "Hips", 10.0f, 50.0f, 0.4f);
    Animation* anim = AddPlayer(go, {pop}, pop, false);
    // The states are reached and frozen before Play, and Play must leave their speed at 0.
    for (AnimationState& s : anim->states()) {
        s.time = 0.0f;
        s.speed = 0.0f;
    }
    anim->Play();
    StepSeconds(1.0);
    // Ten degrees is the clip's first key, not the rig's rest pose: a frozen state still poses the
    // bones.
    EXPECT_NEAR(PitchOf(go, "Hips"), 10.0f, 0.01f);
    EXPECT_TRUE(anim->IsPlaying("StarPop"));

    anim->GetState("StarPop")->speed = 1.0f;
    anim->Play();
    Step(12);  // 0.2 s
    // Half of the 0.4 s clip gives 10 + 40 * 0.5 = 30. One frame is worth about 1.7 degrees, so
    // the margin would expose a lost or an extra step.
    EXPECT_NEAR(PitchOf(go, "Hips"), 30.0f, 0.5f);
}

}  // namespace
}  // namespace sw::testing
