// The ragdoll switch: permanent and temporary knock-downs, the restart of a
// pending recovery, the blend back to the cached pose, and walkers that stop
// while they lie.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/flow/game_controller.h"
#include "game/targets/character_motion.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/target_character.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

using game::RagdollController;
using game::RagdollState;
using game::TargetCharacter;

// Starts each test with one standing, animated enemy at z 6 and keeps pointers to it and its
// ragdoll switch. The helpers read the state of the bones or step until the switch changes state.
class Ragdolls : public TargetsWorld {
protected:
    void SetUp() override {
        enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
        // Left on, the handler could start an attack and change the clip under the tests that
        // compare animator times.
        if (auto* h = enemy->GetComponent<game::AnimationHandler>()) h->set_enabled(false);
        ragdoll = enemy->Ragdoll();
        Step(10);
    }
    // Not the opposite of AllKinematic: with a mixture of bodies both are false, and with no parts
    // both are true.
    bool AllDynamic() const {
        for (const auto& p : ragdoll->RagdollParts())
            if (p->Body()->isKinematic()) return false;
        return true;
    }
    bool AllKinematic() const {
        for (const auto& p : ragdoll->RagdollParts())
            if (!p->Body()->isKinematic()) return false;
        return true;
    }
    // Steps until the state changes; returns the game time it changed at.
    double TimeOfChange(RagdollState from, double maxSeconds = 2.0) {
        // Running out of time is not reported here: the time is returned all the same, so callers
        // check it or the state that follows.
        StepUntil([&] { return ragdoll->RagdollState() != from; }, maxSeconds);
        return sw::Time.time;
    }
    TargetCharacter* enemy = nullptr;
    RagdollController* ragdoll = nullptr;
};

TEST_F(Ragdolls, ATemporaryKnockDownLiesForTheCutoutThenBlendsBackAndAnimates) {
    sw::Animator* animator = ragdoll->GetAnimator();
    ASSERT_TRUE(AllKinematic());
    const double start = sw::Time.time;
    ragdoll->SetToRagdollTemporary();
    EXPECT_EQ(ragdoll->RagdollState(), RagdollState::Ragdolled);
    EXPECT_FALSE(animator->enabled());
    EXPECT_TRUE(AllDynamic());
    const double blendAt = TimeOfChange(RagdollState::Ragdolled);
    // The character lies for 0.2 s. The change can only be seen on a frame, so the tolerance is
    // one and a half frames, 0.025 s.
    EXPECT_NEAR(blendAt - start, 0.2, 1.5 / 60.0);
    EXPECT_EQ(ragdoll->RagdollState(), RagdollState::BlendingToAnimated);
    // During the blend the bodies are kinematic again and the animator is still off, so neither
    // physics nor a clip competes with the blend for the bones.
    EXPECT_TRUE(AllKinematic());
    EXPECT_FALSE(animator->enabled());
    const double animatedAt = TimeOfChange(RagdollState::BlendingToAnimated);
    // Measured from the start of the blend, so the whole knock-down takes about 0.2 + 0.5 = 0.7 s.
    EXPECT_NEAR(animatedAt - blendAt, 0.5, 1.5 / 60.0);
    EXPECT_EQ(ragdoll->RagdollState(), RagdollState::Animated);
    EXPECT_TRUE(animator->enabled());
}

TEST_F(Ragdolls, KilledDuringAKnockDownOrItsBlendTheCharacterStaysDownForGood) {
    // 0.1 s falls inside the 0.2 s of lying; 0.35 s is 0.15 s into the blend that follows.
    for (double killAfter : {0.1, 0.35}) {  // while lying, while blending back
        SCOPED_TRACE(killAfter);
        // Death is one-way, so each round needs a living enemy; SetUp points enemy and ragdoll at
        // a new one.
        SetUp();
        ragdoll->SetToRagdollTemporary();
        StepSeconds(killAfter);
        enemy->DisableTarget();
        // Well past the 0.7 s of a full recovery, so one left pending by the knock-down would have
        // stood the character up by now.
        StepSeconds(1.5);
        EXPECT_EQ(ragdoll->RagdollState(), RagdollState::Ragdolled);
        EXPECT_FALSE(ragdoll->GetAnimator()->enabled());
        EXPECT_TRUE(AllDynamic());
    }
}

TEST_F(Ragdolls, ASecondKnockDownRestartsTheWait) {
    ragdoll->SetToRagdollTemporary();
    StepSeconds(0.1);
    const double second = sw::Time.time;
    ragdoll->SetToRagdollTemporary();
    const double blendAt = TimeOfChange(RagdollState::Ragdolled);
    // Had the first wait kept running, the change would come about 0.1 s after the second
    // knock-down, far outside the tolerance.
    EXPECT_NEAR(blendAt - second, 0.2, 1.5 / 60.0);
}

TEST_F(Ragdolls, TheBlendEndsWithEveryBoneExactlyInTheCachedPose) {
    // Without an animator nothing moves the bones after the blend.
    world().DestroyImmediate(ragdoll->GetAnimator());
    ragdoll->SetToRagdollTemporary();
    StepSeconds(0.2);  // lying: physics moves the bones away from the pose
    // Guards the test against passing for nothing: unless some bone has turned more than a degree
    // from the cached pose, finding the bones in that pose later would prove no blend.
    float moved = 0.0f;
    for (const auto& p : ragdoll->RagdollParts())
        moved = std::max(moved, sw::Quaternion::Angle(p->transform()->rotation(), p->StoredRotation));
    EXPECT_GT(moved, 1.0f);
    // The two waits follow the order of the states, lying and then blending. The assertion after
    // them catches a wait that ran out.
    TimeOfChange(RagdollState::Ragdolled);
    TimeOfChange(RagdollState::BlendingToAnimated);
    ASSERT_EQ(ragdoll->RagdollState(), RagdollState::Animated);
    for (const auto& p : ragdoll->RagdollParts()) {
        SCOPED_TRACE(p->gameObject()->name());
        const sw::Transform* bone = p->transform();
        // The cached rotation is compared in world space but the cached position in the parent's
        // space; mixing these up would break the comparison for a character away from the origin.
        EXPECT_LT(sw::Quaternion::Angle(bone->rotation(), p->StoredRotation), 0.01f);
        EXPECT_NEAR(bone->localPosition().x, p->StoredPosition.x, 1e-5f);
        EXPECT_NEAR(bone->localPosition().y, p->StoredPosition.y, 1e-5f);
        EXPECT_NEAR(bone->localPosition().z, p->StoredPosition.z, 1e-5f);
    }
}

TEST_F(Ragdolls, TheAnimationContinuesFromWhereItWasFrozen) {
    sw::Animator* animator = ragdoll->GetAnimator();
    const float frozen = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    ragdoll->SetToRagdollTemporary();
    // Covers the 0.2 s of lying and about 0.2 s of the blend. The animator is off throughout, so
    // its time must stand still.
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, frozen);
    // The blend is already under way here, so the first call has nothing left to wait for and the
    // second waits for its end.
    TimeOfChange(RagdollState::Ragdolled);
    TimeOfChange(RagdollState::BlendingToAnimated);
    const sw::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    // normalizedTime counts in clip lengths, so two frames are divided by the length: for a 2 s
    // clip, 0.033 / 2, or about 0.017. A restarted clip, or one that ran on unseen, would normally
    // miss by more.
    EXPECT_NEAR(info.normalizedTime, frozen, 2.0f / 60.0f / info.length);
}

TEST_F(Ragdolls, AWalkerWaitsUntilTheLevelIsInPlay) {
    // The next level is built behind the menu and the offers.
    for (game::GameState waiting : {game::GameState::Menu, game::GameState::PostResults}) {
        // The state is static and shared by all walkers, so it is set before the walker is spawned
        // and has its first frame.
        game::GameController::CurrentState = waiting;
        TargetCharacter* walker = SpawnCharacter("characters/enemy_walker", {3, 0, 6}, 0.0f);
        StepSeconds(1.0);
        EXPECT_FLOAT_EQ(walker->transform()->position().z, 6.0f) << game::GameStateName(waiting);
        game::GameController::CurrentState = game::GameState::LevelPreview;
        StepSeconds(0.5);
        // Only the time since the switch counts: 6 + 0.5 = 6.5. A walker that had also moved
        // during the wait would be near 7.5.
        EXPECT_NEAR(walker->transform()->position().z, 6.5f, 0.05f);
        // Removed so that the next round's walker doesn't start on a spot already taken; the extra
        // frame lets the removal take effect.
        world().Destroy(walker->gameObject());
        Step(1);
    }
}

TEST_F(Ragdolls, AWalkerStopsWhileItLiesAndWalksOnOnceTheBlendBegins) {
    TargetCharacter* walker = SpawnCharacter("characters/enemy_walker", {3, 0, 6}, 0.0f);
    RagdollController* r = walker->Ragdoll();
    StepSeconds(0.5);
    const float z0 = walker->transform()->position().z;
    EXPECT_NEAR(z0, 6.5f, 0.05f);  // 1 unit per second along its forward (+z)
    r->SetToRagdollTemporary();
    // Shorter than the 0.2 s of lying, so the walker is still down when its position and its
    // behaviour are checked.
    StepSeconds(0.15);
    EXPECT_FLOAT_EQ(walker->transform()->position().z, z0);
    EXPECT_FALSE(walker->GetComponent<game::WalkingBehaviour>()->enabled());
    StepUntil([&] { return r->RagdollState() == RagdollState::BlendingToAnimated; });
    EXPECT_TRUE(walker->GetComponent<game::WalkingBehaviour>()->enabled());
    StepSeconds(0.3);
    // At 1 unit per second it covers about 0.3 units. The blend lasts 0.5 s, so the character
    // walks while it is still getting up.
    EXPECT_GT(walker->transform()->position().z, z0 + 0.25f);
}

TEST_F(Ragdolls, WithoutPartsTheStateSwitchesButNeverReachesAnimated) {
    sw::GameObject* go = Create("Empty");
    auto* animator = go->AddComponent<sw::Animator>();
    auto* bare = go->AddComponent<RagdollController>();
    // Components added in code have no authored references, so the controller has to look up its
    // animator before it can switch it off.
    bare->RefreshAllRefs();
    EXPECT_TRUE(bare->RagdollParts().empty());
    bare->SetToRagdollTemporary();
    EXPECT_FALSE(animator->enabled());
    // More than twice the 0.7 s of a normal recovery, so the switch is stuck in the blend and not
    // merely late. The animator therefore stays off as well.
    StepSeconds(1.5);
    EXPECT_EQ(bare->RagdollState(), RagdollState::BlendingToAnimated);
    EXPECT_FALSE(animator->enabled());
}

TEST_F(Ragdolls, RefreshBodyStateAppliesTheStateOnlyWhenItChanged) {
    // A character authored in the ragdolled state gets dynamic bodies and no animation.
    EXPECT_FALSE(ragdoll->HasChanged());
    ragdoll->RefreshBodyState();  // unchanged: nothing happens
    EXPECT_TRUE(AllKinematic());
    ragdoll->SetToRagdoll();
    EXPECT_TRUE(ragdoll->HasChanged());
    // Undoes by hand what SetToRagdoll just did. The checks below can then pass only if
    // RefreshBodyState applies the state again.
    for (const auto& b : ragdoll->Bodies()) b->set_isKinematic(true);
    ragdoll->GetAnimator()->set_enabled(true);
    ragdoll->RefreshBodyState();
    EXPECT_TRUE(AllDynamic());
    EXPECT_FALSE(ragdoll->GetAnimator()->enabled());
}

TEST_F(Ragdolls, SetupRagdollPartsAddsAPartToEveryBodyThatLacksOne) {
    sw::GameObject* root = Create("Rig");
    sw::GameObject* a = Create("A", root->transform());
    sw::GameObject* b = Create("B", a->transform());
    // A has a body but no part, while B already has its part. One setup call must therefore add to
    // the first and leave the second alone.
    a->AddComponent<sw::Rigidbody>();
    b->AddComponent<sw::Rigidbody>();
    b->AddComponent<sw::SphereCollider>();
    b->AddComponent<game::RagdollPart>();
    auto* r = root->AddComponent<RagdollController>();
    // The body list has to be filled first, because the setup gives parts to the bodies in it.
    r->RefreshRigidbodyList();
    r->SetupRagdollParts();
    ASSERT_EQ(r->RagdollParts().size(), 2u);
    // The parts follow the hierarchy, parent before child, although B had its part first.
    EXPECT_EQ(r->RagdollParts()[0]->gameObject(), a);
    EXPECT_EQ(b->GetComponents<game::RagdollPart>().size(), 1u);
    game::RagdollPart* part = b->GetComponent<game::RagdollPart>();
    part->RefreshRefs();
    EXPECT_EQ(part->Body(), b->GetComponent<sw::Rigidbody>());
    EXPECT_EQ(part->Collider(), b->GetComponent<sw::Collider>());
    // A body without a joint is allowed: the reference stays null and the refresh goes through.
    EXPECT_EQ(part->CharacterJoint(), nullptr);
}

}  // namespace
}  // namespace targets_testing
