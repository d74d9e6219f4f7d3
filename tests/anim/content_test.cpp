// The authored animation content: it loads cleanly, fits its skeletons, keeps
// feet out of the floor, and its controllers do what the game asks of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/anim/anim_fixture.h"

namespace sw::testing {
namespace {

// SW_CONTENT_DIR, when set, wins over the source tree. It names the parent directory, since "anim"
// is appended in both cases.
std::filesystem::path AnimContentDir() {
    if (const char* env = std::getenv("SW_CONTENT_DIR")) return std::filesystem::path(env) / "anim";
    return std::filesystem::path(SW_SOURCE_DIR) / "content" / "anim";
}

class AnimContentTest : public AnimWorld {
protected:
    // Loading happens once for the suite, so the tests share one library. The clips and
    // controllers given to components are pointers into it, which is why it is deleted only after
    // the last test.
    static void SetUpTestSuite() { lib = new AnimationLibrary(LoadAnimationLibrary(AnimContentDir())); }
    static void TearDownTestSuite() {
        delete lib;
        lib = nullptr;
    }

    // An unknown skeleton name yields a bare root without bones instead of a failure, so a caller
    // that depends on the bones has to check the name itself.
    GameObject* Build(const std::string& skeleton, const std::string& name) {
        GameObject* root = Create(name);
        const AnimationSkeleton* sk = lib->FindSkeleton(skeleton);
        if (sk) BuildSkeleton(*sk, root->transform());
        return root;
    }
    Animator* WithController(GameObject* root, const char* controller) {
        auto* a = root->AddComponent<Animator>();
        a->set_controller(lib->FindController(controller));
        return a;
    }
    // Looks at layer 0 only. Callers add !IsInTransition(0) where a cross-fade must have ended as
    // well.
    static bool In(const Animator* a, const std::string& state) {
        return a->GetCurrentAnimatorStateInfo(0).IsName(state);
    }

    static AnimationLibrary* lib;
};
AnimationLibrary* AnimContentTest::lib = nullptr;

TEST_F(AnimContentTest, LoadsWithoutErrorsAndHoldsWhatTheGameNames) {
    EXPECT_TRUE(lib->ok()) << ::testing::PrintToString(lib->errors());
    for (const char* name :
         {"Idle",          "Taunt",     "Attack1",    "Attack2",   "Attack3",   "Walking Normal 1",
          "WarmUp",        "Clap",      "Cheer",      "Sit",       "Angry",     "SmashTable",
          "GladiatorIdle", "Victory",   "Loss",       "NewWeapon", "TigerIdle", "die2",
          "OfferOpen",     "OfferIdle", "OfferClaim", "StarPop"})
        EXPECT_NE(lib->FindClip(name), nullptr) << name;
    struct Ctl {
        const char* name;
        std::vector<const char*> states;
    };
    const Ctl controllers[] = {
        {"enemy", {"Idle", "Taunt", "Attack1", "Attack2", "Attack3", "Walking Normal 1"}},
        {"gladiator",
         {"Idle", "Warmup One-Shot", "Victory One-Shot", "Loss One-Shot", "New Weapon One-Shot"}},
        {"spectator", {"Sit", "Sitting Clap", "Cheer", "Angry", "Smash table"}},
        {"tiger", {"TigerIdle", "die2"}},
    };
    for (const Ctl& c : controllers) {
        const AnimatorController* ctl = lib->FindController(c.name);
        ASSERT_NE(ctl, nullptr) << c.name;
        for (const char* s : c.states) {
            // FindState answers with a negative index for a missing state. The assertion has to
            // come before the cast to size_t, which would turn -1 into a huge index.
            int i = ctl->layers[0].FindState(s);
            ASSERT_GE(i, 0) << c.name << " / " << s;
            EXPECT_NE(ctl->layers[0].states[static_cast<size_t>(i)].clip, nullptr) << c.name << " / " << s;
        }
    }
    const AnimatorController* enemy = lib->FindController("enemy");
    EXPECT_EQ(enemy->parameters[static_cast<size_t>(enemy->FindParameter("RandomAttack"))].type,
              AnimatorParameterType::Int);
    // The offer panel's clips hand control back to the panel.
    EXPECT_EQ(lib->FindClip("OfferOpen")->events().at(0).functionName, "SetIdleAnimation");
    EXPECT_EQ(lib->FindClip("OfferClaim")->events().back().functionName, "StopAnimation");
    // The stop event sits exactly on the clip's end, so the whole claim animation plays before the
    // panel takes over again.
    EXPECT_FLOAT_EQ(lib->FindClip("OfferClaim")->events().back().time, lib->FindClip("OfferClaim")->length());
}

// Samples every clip on its skeleton: every curve finds its bone, no joint turns
// past 175 degrees, and feet and paws stay out of the floor.
TEST_F(AnimContentTest, EveryClipFitsItsSkeletonAndKeepsFeetOnOrAboveTheFloor) {
    // A leg bone and the distance from its origin, down its own negative y axis, to the sole.
    struct Foot {
        const char* path;
        float length;
    };
    const std::vector<Foot> humanFeet = {{"Hips/UpperLeg.L/LowerLeg.L", 0.45f},
                                         {"Hips/UpperLeg.R/LowerLeg.R", 0.45f}};
    const std::vector<Foot> paws = {{"Body/FrontLeg.L", 0.67f},
                                    {"Body/FrontLeg.R", 0.67f},
                                    {"Body/BackLeg.L", 0.67f},
                                    {"Body/BackLeg.R", 0.67f}};
    std::vector<BonePose> poses;
    for (const auto& clip : lib->clips()) {
        SCOPED_TRACE(clip->name());
        GameObject* root = clip->skeleton.empty() ? Create("Panel") : Build(clip->skeleton, clip->name());
        // Build gives a bare root for an unknown skeleton, so this separates a wrong skeleton name
        // from a curve with a wrong bone name.
        ASSERT_TRUE(clip->skeleton.empty() || lib->FindSkeleton(clip->skeleton)) << clip->skeleton;
        // One branch is a temporary, which makes the whole expression a temporary copy. Binding it
        // to a const reference keeps it alive for the rest of the loop body.
        const std::vector<Foot>& feet = clip->skeleton == "tiger" ? paws
                                        : clip->skeleton.empty()  ? std::vector<Foot>{}
                                                                  : humanFeet;
        // Takes 41 evenly spaced samples with both ends included. In a 2 s clip they lie 0.05 s
        // apart, and i = 10 lands on 0.5 s.
        for (int i = 0; i <= 40; ++i) {
            const float t = clip->length() * static_cast<float>(i) / 40.0f;
            SampleClip(*clip, t, root->transform(), poses);
            // One pose is expected for each curve, so a smaller count means that some curve found
            // no bone.
            ASSERT_EQ(poses.size(), clip->curves().size()) << "a curve names a bone the skeleton lacks";
            ApplyPose(poses);
            for (const BonePose& p : poses)
                EXPECT_LE(Quaternion::Angle(Quaternion::identity(), p.localRotation), 175.0f)
                    << p.path << " at " << t;
            for (const Foot& f : feet) {
                Transform* leg = root->transform()->Find(f.path);
                // The sole is computed in the leg's own space, so it follows every bend above it.
                // With an upright human leg whose origin is at y = 0.43 the sole is at -0.02 and
                // passes; at 0.41 it is at -0.04 and fails.
                EXPECT_GE(leg->TransformPoint({0, -f.length, 0}).y, -0.03f) << f.path << " at " << t;
            }
        }
        // The next clip starts on a newly built hierarchy, so a pose left by this one cannot hide
        // or cause a failure there.
        DestroyImmediate(root);
    }
}

TEST_F(AnimContentTest, EnemyTauntsAttacksInEachVariantAndWalks) {
    GameObject* enemy = Build("humanoid", "Enemy");
    Animator* a = WithController(enemy, "enemy");
    // Gives the controller a frame to enter its default state before any trigger is set.
    Step(1);
    ASSERT_TRUE(In(a, "Idle"));

    a->ResetTrigger("Taunt");  // the game's TriggerAnimation("Taunt")
    a->SetTrigger("Taunt");
    Step(1);
    // One frame after the trigger the cross-fade may still be running or may already be over; both
    // count as a reaction.
    EXPECT_TRUE(a->IsInTransition(0) || In(a, "Taunt"));
    EXPECT_TRUE(StepUntil([&] { return In(a, "Taunt") && !a->IsInTransition(0); }, 1.0));
    EXPECT_TRUE(StepUntil([&] { return In(a, "Idle") && !a->IsInTransition(0); }, 3.0)) << "back to Idle";

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        a->ResetTrigger("Attack");  // the game's AnimateAttack()
        a->SetTrigger("Attack");
        // The number and the trigger are both in place before the next Step, so the transitions
        // judge them together.
        a->SetInteger("RandomAttack", n);
        Step(1);
        // The next state is read after a single frame, so this also needs the attack cross-fades
        // to last longer than one frame.
        EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Attack" + std::to_string(n)));
        // Each variant starts from a settled Idle, so the loop must wait here before it sets the
        // trigger again.
        EXPECT_TRUE(StepUntil([&] { return In(a, "Idle") && !a->IsInTransition(0); }, 3.0));
    }

    a->Play("Walking Normal 1");
    // Long enough to show that walking goes on by itself and does not fall back to Idle as the
    // attacks do.
    StepSeconds(5.0);
    EXPECT_TRUE(In(a, "Walking Normal 1"));
}

TEST_F(AnimContentTest, GladiatorOneShotsPlayFromTheirOffsetAndReturnToIdle) {
    GameObject* glad = Build("humanoid", "Gladiator");
    Animator* a = WithController(glad, "gladiator");
    for (const char* state :
         {"Warmup One-Shot", "Victory One-Shot", "Loss One-Shot", "New Weapon One-Shot"}) {
        SCOPED_TRACE(state);
        // The 0.2 is a fraction of the clip's length, not seconds.
        a->Play(state, -1, 0.2f);
        Step(1);
        EXPECT_TRUE(In(a, state));
        // The frame that enters the state must not advance it too. The tolerance is tight enough
        // to catch even one frame of extra progress.
        EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);
        EXPECT_TRUE(StepUntil([&] { return In(a, "Idle") && !a->IsInTransition(0); }, 4.0));
    }
}

TEST_F(AnimContentTest, SpectatorSmashesTheTableThenStaysAngryAndClapsOn) {
    GameObject* fan = Build("humanoid", "Fan");
    Animator* a = WithController(fan, "spectator");
    a->Play("Smash table");
    StepSeconds(3.0);
    EXPECT_TRUE(In(a, "Angry"));
    a->Play("Sitting Clap");
    StepSeconds(5.0);
    EXPECT_TRUE(In(a, "Sitting Clap"));
    a->Play("Sit");
    // Set in the same frame as Play("Sit"), so the trigger has to survive the jump and fire from
    // the new state.
    a->SetTrigger("Cheer");
    StepSeconds(1.0);
    EXPECT_TRUE(In(a, "Cheer"));
    EXPECT_TRUE(StepUntil([&] { return In(a, "Sit"); }, 5.0));
}

TEST_F(AnimContentTest, TigerIdlesThenDiesAndStaysDown) {
    GameObject* tiger = Build("tiger", "Tiger");
    auto* anim = tiger->AddComponent<Animation>();
    anim->clip = lib->FindClip("TigerIdle");
    // The tiger has no Animator here. CrossFade and IsPlaying name clips, so both clips are listed
    // on the component.
    anim->clips = {lib->FindClip("TigerIdle"), lib->FindClip("die2")};
    StepSeconds(1.0);
    EXPECT_TRUE(anim->IsPlaying("TigerIdle"));
    anim->CrossFade("die2", 0.2f);
    // Covers the 0.2 s fade many times over, so the idle clip must be gone completely by then.
    StepSeconds(3.0);
    EXPECT_TRUE(anim->IsPlaying("die2"));
    EXPECT_FALSE(anim->IsPlaying("TigerIdle"));
    Transform* body = tiger->transform()->Find("Body");
    EXPECT_LT(body->localPosition().y, 0.4f);
    // A dot product above 0.9 puts the body's right axis within about 26 degrees of straight up.
    EXPECT_GT(Vec3::Dot(body->right(), Vec3::up), 0.9f) << "lying on its left side";
}

}  // namespace
}  // namespace sw::testing
