/*
 * Exercises the state machine player: triggers and transitions, direct play, freezing, cross
 * fades, layers, parameters, copies and clip events. The fixture builds a controller with two
 * states, and tests that need another graph build their own and hand it to the same animator. A
 * test sets parameters, steps the world so that transitions are evaluated and bones are written,
 * then reads both the state info and the bone's pitch. The animator refers to the controller it is
 * given and does not copy it, so one controller can serve several animators that each keep their
 * own state.
 */
#include <gtest/gtest.h>

#include "tests/anim/anim_fixture.h"

namespace sw::testing {
namespace {

// One world step, used to turn a count of steps into clip time.
constexpr float kDt = 1.0f / 60.0f;

// The name is looked up right away, so the parameter must have been added to the controller before
// this is called.
AnimatorCondition If(const AnimatorController& c, const char* trigger) {
    return {c.FindParameter(trigger), AnimatorConditionMode::If, 0.0f};
}

// Idle (spine straight, looping) and Taunt (spine 0 -> 90 degrees over 1 s, one-shot).
// "Taunt" trigger: Idle -> Taunt at once; Taunt -> Idle at its end.
class AnimatorTest : public AnimWorld {
protected:
    // The parameter comes before the transitions because If needs its index. The controller is
    // complete before the animator receives it.
    AnimatorTest() {
        ctrl.set_name("test");
        ctrl.AddParameter("Taunt", AnimatorParameterType::Trigger);
        int base = ctrl.AddLayer("Base Layer");
        int idle = ctrl.AddState(base, "Idle", Pose("Idle", "Hips/Spine", 0.0f));
        int taunt = ctrl.AddState(base, "Taunt", Ramp("Taunt", "Hips/Spine", 0.0f, 90.0f, 1.0f));
        AnimatorTransition& in = ctrl.AddTransition(base, idle, taunt);
        in.conditions.push_back(If(ctrl, "Taunt"));
        AnimatorTransition& out = ctrl.AddTransition(base, taunt, idle);
        out.hasExitTime = true;
        // Exit time is a fraction of the clip, so 1 means its end, here after one second.
        out.exitTime = 1.0f;
        rig = MakeRig();
        animator = rig->AddComponent<Animator>();
        animator->set_controller(&ctrl);
    }

    AnimatorStateInfo Current(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer); }

    AnimatorController ctrl;
    GameObject* rig = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerEntersItsStateWhichPlaysItsCurveAndReturnsAtTheEnd) {
    Step(1);
    EXPECT_TRUE(Current().IsName("Idle"));

    animator->SetTrigger("Taunt");
    Step(1);
    EXPECT_TRUE(Current().IsName("Taunt"));
    EXPECT_TRUE(Current().IsName("Base Layer.Taunt"));
    EXPECT_FALSE(animator->GetTrigger("Taunt")) << "the transition consumes its trigger";
    // The step that takes the transition also shows the new state's first frame; its time starts
    // to advance on the next step.
    EXPECT_NEAR(Current().normalizedTime, 0.0f, 1e-6f);
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 0.0f, 1e-3f);

    Step(30);
    EXPECT_NEAR(Current().normalizedTime, 0.5f, 1e-4f);
    // Thirty steps are half of the one second clip, so the spine stands halfway between 0 and 90.
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 45.0f, 0.01f);

    // Thirty more steps reach the clip's end and the extra one leaves room for the exit to be
    // taken.
    Step(31);
    EXPECT_TRUE(Current().IsName("Idle"));
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, TriggerSetWhileNoTransitionCanUseItWaitsForOne) {
    animator->Play("Taunt");
    Step(10);
    animator->SetTrigger("Taunt");  // Taunt has no "Taunt" transition of its own
    // Thirty steps in all keep the clip at about its middle, so the exit cannot have happened yet
    // and the trigger must still be set.
    Step(20);
    EXPECT_TRUE(animator->GetTrigger("Taunt"));
    EXPECT_TRUE(StepUntil([&] { return Current().IsName("Idle"); }, 2.0));
    // A single step is enough: the trigger was kept through the return to Idle and is used on the
    // next evaluation.
    Step(1);
    EXPECT_TRUE(Current().IsName("Taunt")) << "the pending trigger fires from Idle";
    EXPECT_FALSE(animator->GetTrigger("Taunt"));
}

TEST_F(AnimatorTest, PlayStartsTheStateAtTheNormalizedTimeOnEveryLayerOrOnlyTheGivenOne) {
    int upper = ctrl.AddLayer("Upper");
    ctrl.AddState(upper, "Idle", Pose("ArmIdle", "Hips/Arm", 0.0f));
    ctrl.AddState(upper, "Taunt", Ramp("ArmTaunt", "Hips/Arm", 0.0f, 90.0f, 2.0f));
    // The animator was given this controller while it had one layer; it is set again now that
    // there are two.
    animator->set_controller(&ctrl);
    Step(1);

    // Layer -1 addresses both layers that have a state of this name. The state info changes at
    // once, before the world is stepped.
    animator->Play("Taunt", -1, 0.2f);
    EXPECT_TRUE(Current(0).IsName("Taunt"));
    EXPECT_TRUE(Current(1).IsName("Taunt"));
    EXPECT_NEAR(Current(0).normalizedTime, 0.2f, 1e-6f);
    Step(1);
    EXPECT_NEAR(Current(0).normalizedTime, 0.2f, 1e-6f) << "the first frame shows the start time";
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 18.0f, 0.01f);
    // The upper clip lasts 2 s and the base clip 1 s, but the start time is a fraction, so both
    // show 0.2 * 90 = 18 degrees.
    EXPECT_NEAR(PitchOf(rig, "Hips/Arm"), 18.0f, 0.01f);
    Step(1);
    EXPECT_NEAR(Current(0).normalizedTime, 0.2f + kDt, 1e-5f);
    // From here the lengths matter: one frame is 1/60 of the base clip but just 1/120 of the upper
    // one.
    EXPECT_NEAR(Current(1).normalizedTime, 0.2f + kDt / 2.0f, 1e-5f);

    animator->Play("Idle", 1, 0.0f);
    EXPECT_TRUE(Current(0).IsName("Taunt"));
    EXPECT_TRUE(Current(1).IsName("Idle"));

    // An unknown name is logged and leaves the running state as it was.
    animator->Play("Nope");
    EXPECT_TRUE(log.Contains("Animator on 'Char': no state named 'Nope'"));
    EXPECT_TRUE(Current(0).IsName("Taunt"));
}

TEST_F(AnimatorTest, DisabledOrInactiveAnimatorFreezesAndLeavesTheBonesToOthers) {
    struct Case {
        const char* name;
        std::function<void(bool)> setOn;
    };
    // Switching off the component and switching off the whole object must behave alike, so both go
    // through the same checks.
    const Case cases[] = {
        {"component disabled", [&](bool on) { animator->set_enabled(on); }},
        {"object inactive", [&](bool on) { rig->SetActive(on); }},
    };
    Transform* spine = rig->transform()->Find("Hips/Spine");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting at a quarter gives both cases the same start, since the first one leaves the
        // clip further on.
        animator->Play("Taunt", 0, 0.25f);
        Step(1);
        ASSERT_NEAR(PitchOf(rig, "Hips/Spine"), 22.5f, 0.01f);

        c.setOn(false);
        spine->set_localRotation(Quaternion::Euler(-30.0f, 0.0f, 0.0f));  // physics has the bone now
        Step(30);
        // The pose written from outside survives 30 steps, which shows that a switched off
        // animator does not write bones.
        EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), -30.0f, 1e-3f);
        EXPECT_NEAR(Current().normalizedTime, 0.25f, 1e-6f);

        c.setOn(true);
        Step(1);
        EXPECT_NEAR(Current().normalizedTime, 0.25f + kDt, 1e-5f) << "continues where it was frozen";
        // The animator takes the bone back with its first step: 90 * (0.25 + 1/60) = 24 degrees,
        // with no trace of the -30 left.
        EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 90.0f * (0.25f + kDt), 0.01f);
    }
}

// A keys spine 0, arm 60 and hips at height 1; B keys spine 90 and hips at height 2.
TEST_F(AnimatorTest, CrossFadeBlendsLinearlyOverItsDurationAndFillsUnkeyedChannelsFromRest) {
    AnimatorController fade;
    fade.AddParameter("Go", AnimatorParameterType::Trigger);
    int base = fade.AddLayer("Base Layer");
    auto a = std::make_unique<AnimationClip>("A");
    a->AddEulerKey("Hips/Spine", 0.0f, {0, 0, 0});
    a->AddEulerKey("Hips/Arm", 0.0f, {60, 0, 0});
    a->AddPositionKey("Hips", 0.0f, {0, 1, 0});
    // The keys are all at time 0, so the clip is given its length by hand.
    a->set_length(1.0f);
    a->set_wrapMode(WrapMode::Loop);
    auto b = std::make_unique<AnimationClip>("B");
    b->AddEulerKey("Hips/Spine", 0.0f, {90, 0, 0});
    b->AddPositionKey("Hips", 0.0f, {0, 2, 0});
    b->set_length(1.0f);
    b->set_wrapMode(WrapMode::Loop);
    int sa = fade.AddState(base, "A", Keep(std::move(a)));
    int sb = fade.AddState(base, "B", Keep(std::move(b)));
    AnimatorTransition& t = fade.AddTransition(base, sa, sb);
    t.conditions.push_back(If(fade, "Go"));
    // The duration is in seconds, so the fade takes 30 steps.
    t.duration = 0.5f;
    animator->set_controller(&fade);
    Step(1);
    ASSERT_NEAR(PitchOf(rig, "Hips/Arm"), 60.0f, 1e-3f);

    animator->SetTrigger("Go");
    Step(1);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 0.0f, 1e-3f) << "the fade starts from the source pose";

    Step(15);  // 0.25 s of 0.5
    ASSERT_TRUE(animator->IsInTransition(0));
    // The source remains the current state until the fade is over; the target is reported as the
    // next one.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("A"));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(animator->GetAnimatorTransitionInfo(0).normalizedTime, 0.5f, 1e-4f);
    // At half weight the spine is 0.5 * 0 + 0.5 * 90 = 45, and the hips' height is 0.5 * 1 + 0.5 *
    // 2 = 1.5.
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 45.0f, 0.01f);
    EXPECT_NEAR(PitchOf(rig, "Hips/Arm"), 30.0f, 0.01f) << "B does not key the arm: rest fills its half";
    EXPECT_NEAR(rig->transform()->Find("Hips")->localPosition().y, 1.5f, 1e-4f);

    Step(15);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 90.0f, 0.01f);
    // With B alone the arm is back at its rest angle instead of keeping A's last 60 degrees.
    EXPECT_NEAR(PitchOf(rig, "Hips/Arm"), 0.0f, 0.01f);
    EXPECT_NEAR(rig->transform()->Find("Hips")->localPosition().y, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, HigherLayerBlendsOverTheBaseByItsWeightOnlyWhereItKeys) {
    AnimatorController layered;
    int base = layered.AddLayer("Base Layer");
    auto body = std::make_unique<AnimationClip>("Body");
    body->AddEulerKey("Hips/Spine", 0.0f, {20, 0, 0});
    body->AddEulerKey("Hips/Arm", 0.0f, {10, 0, 0});
    body->set_length(1.0f);
    layered.AddState(base, "Body", Keep(std::move(body)));
    // The layer starts at half weight: the arm goes from the base's 10 degrees halfway to 80,
    // which is 45. The spine has no key in this layer and keeps the base's 20.
    int upper = layered.AddLayer("Wave", 0.5f);
    layered.AddState(upper, "Wave", Pose("Wave", "Hips/Arm", 80.0f));
    animator->set_controller(&layered);

    Step(1);
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 20.0f, 0.01f);
    EXPECT_NEAR(PitchOf(rig, "Hips/Arm"), 45.0f, 0.01f);
    animator->SetLayerWeight(1, 1.0f);
    Step(1);
    // At full weight the layer replaces the base value; adding the two would give 90.
    EXPECT_NEAR(PitchOf(rig, "Hips/Arm"), 80.0f, 0.01f);
}

// The enemies' attack variants: trigger "Attack" with the int "RandomAttack".
TEST_F(AnimatorTest, IntParameterPicksTheAttackVariant) {
    AnimatorController attacks;
    attacks.AddParameter("Attack", AnimatorParameterType::Trigger);
    int random = attacks.AddParameter("RandomAttack", AnimatorParameterType::Int);
    int base = attacks.AddLayer("Base Layer");
    int idle = attacks.AddState(base, "Idle", Pose("Idle", "Hips/Spine", 0.0f));
    // Each variant holds its own angle, so the pitch alone proves which state is playing.
    for (int n = 1; n <= 3; ++n)
        attacks.AddState(base, "Attack" + std::to_string(n),
                         Pose("A" + std::to_string(n), "Hips/Spine", 10.0f * n));
    // The loop counter doubles as the target state's index. That works because Idle was added
    // first as 0 and the attacks follow as 1 to 3; adding a state between them would shift the
    // targets.
    for (int n = 1; n <= 3; ++n) {
        AnimatorTransition& t = attacks.AddTransition(base, idle, n);
        t.conditions.push_back(If(attacks, "Attack"));
        // Both conditions must hold, so the trigger starts an attack and the number chooses among
        // the three.
        t.conditions.push_back({random, AnimatorConditionMode::Equals, static_cast<float>(n)});
    }
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        GameObject* enemy = MakeRig("Enemy" + std::to_string(n));
        auto* a = enemy->AddComponent<Animator>();
        a->set_controller(&attacks);
        Step(1);
        a->ResetTrigger("Attack");
        a->SetTrigger("Attack");
        // The number may be set after the trigger, because transitions are evaluated in the step
        // and not when a parameter changes.
        a->SetInteger("RandomAttack", n);
        Step(1);
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Attack" + std::to_string(n)));
        EXPECT_NEAR(PitchOf(enemy, "Hips/Spine"), 10.0f * n, 0.01f);
    }
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterWarnsAndChangesNothing) {
    // Two different mistakes: a name that does not exist, and an existing trigger written as an
    // integer. Neither may set the real trigger.
    animator->SetTrigger("Atack");
    animator->SetInteger("Taunt", 3);
    EXPECT_TRUE(log.Contains("Animator on 'Char': SetTrigger: parameter 'Atack' does not exist"));
    EXPECT_TRUE(log.Contains("Animator on 'Char': SetInteger: parameter 'Taunt' is a trigger, not a int"));
    EXPECT_FALSE(animator->GetTrigger("Taunt"));
}

TEST_F(AnimatorTest, InstantiatedCopyRunsItsOwnStateOnItsOwnBones) {
    RegisterAnimationComponents();
    EXPECT_NE(ComponentTypes::Find("Animator"), nullptr);
    EXPECT_NE(ComponentTypes::Find("Animation"), nullptr);
    // The speed is a setting and goes along to the copy, while the state started on the next line
    // does not.
    animator->set_speed(2.0f);
    animator->Play("Taunt", 0, 0.5f);
    Step(1);
    GameObject* copy = world().Instantiate(rig);
    auto* a = copy->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->controller(), &ctrl);
    EXPECT_FLOAT_EQ(a->speed(), 2.0f);
    Step(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "run-time state is not copied";
    a->Play("Taunt", 0, 0.25f);
    Step(1);
    EXPECT_NEAR(PitchOf(copy, "Hips/Spine"), 22.5f, 0.01f);
    // The original began at 0.5 and then advanced in the two steps after the copy was made, each
    // worth two frames at double speed: 90 * (0.5 + 4/60) = 51 degrees.
    EXPECT_NEAR(PitchOf(rig, "Hips/Spine"), 90.0f * (0.5f + 4.0f * kDt), 0.01f)
        << "the original keeps its own pose";
}

// Keeps each event's name with the world time it was heard at, so both the count and the timing
// can be checked.
struct EventLog : Component, AnimationEventReceiver {
    std::vector<std::pair<std::string, double>> calls;
    void OnAnimationEvent(const AnimationEvent& e) override { calls.emplace_back(e.functionName, Time.time); }
};

TEST_F(AnimatorTest, StateClipEventsReachTheObjectOncePerPass) {
    AnimatorController looping;
    int base = looping.AddLayer("Base Layer");
    AnimationClip* swing = Ramp("Swing", "Hips/Arm", 0.0f, 40.0f, 0.5f, WrapMode::Loop);
    swing->AddEvent({0.25f, "Release", "", 0.0f, 0});
    looping.AddState(base, "Swing", swing);
    auto* events = rig->AddComponent<EventLog>();
    animator->set_controller(&looping);

    // One second holds two passes of the 0.5 s loop, with the event due at 0.25 and 0.75.
    StepSeconds(1.0);
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(events->calls.size(), 2u);
    EXPECT_EQ(events->calls[0].first, "Release");
    EXPECT_NEAR(events->calls[0].second, 0.25 + kDt, kDt);  // the clip's time runs one frame behind the clock
    EXPECT_NEAR(events->calls[1].second, 0.75 + kDt, kDt);
}

}  // namespace
}  // namespace sw::testing
