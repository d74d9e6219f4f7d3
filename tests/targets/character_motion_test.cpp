// Attack animations and triggers, patrol routes and straight walkers.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animator.h"
#include "game/targets/character_motion.h"
#include "game/targets/target_character.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

class CharacterMotion : public TargetsWorld {
protected:
    // A patroller on a route of points along +z and back, authored in JSON.
    game::Patroll* Patroller(bool continuous) {
        // The flag is spliced into the template text. The two points are children of the walker
        // here, and the component refers to them by path.
        content->AddFile("tests/patroller.json", std::string(R"({"kind": "template", "name": "patroller",
            "components": [{"type": "Patroll", "_continuousRun": )") +
                                                     (continuous ? "true" : "false") + R"(, "_speed": 2,
                            "_patrollPoints": ["#Route/A", "#Route/B"]}],
            "objects": [{"name": "Route", "objects": [{"name": "A", "position": [0, 0, 4]},
                                                      {"name": "B", "position": [0, 0, 0]}]}]})");
        content->Build();
        EXPECT_TRUE(content->report().ok());
        // Spawned at the origin, the walker stands on B, with A 4 units ahead along +z.
        sw::GameObject* go = Spawn("tests/patroller", {0, 0, 0});
        // The points stay where they are while the walker moves.
        go->transform()->Find("Route")->SetParent(nullptr, true);
        return go->GetComponent<game::Patroll>();
    }
};

TEST_F(CharacterMotion, AttacksDrawTheirVariantFromOneToTheNumberOfAttacks) {
    for (int attacks : {1, 3}) {
        SCOPED_TRACE(attacks);
        game::TargetCharacter* enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
        auto* handler = enemy->GetComponent<game::AnimationHandler>();
        auto* animator = enemy->GetComponent<sw::Animator>();
        std::set<int> seen;
        // Enough draws that, with an even choice, a missing variant is all but impossible.
        for (int i = 0; i < 200; ++i) {
            handler->AnimateAttack();
            EXPECT_TRUE(animator->GetTrigger("Attack"));
            seen.insert(animator->GetInteger("RandomAttack"));
        }
        // The authored enemy has three attacks; with one only 1 ever comes up.
        if (attacks == 1) {
            // Inherits the authored enemy and overrides one field, so the number of attacks is the
            // only difference.
            content->AddFile("tests/one_attack.json", R"({"kind": "template", "template": "characters/enemy",
                "overrides": {".": {"AnimationHandler": {"_numberOfAttacks": 1}}}})");
            content->Build();
            game::TargetCharacter* single = SpawnCharacter("tests/one_attack", {2, 0, 6});
            // Drops the values drawn by the three-attack enemy above.
            seen.clear();
            for (int i = 0; i < 50; ++i) {
                single->GetComponent<game::AnimationHandler>()->AnimateAttack();
                seen.insert(single->GetComponent<sw::Animator>()->GetInteger("RandomAttack"));
            }
            EXPECT_EQ(seen, std::set<int>{1});
        } else {
            EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
        }
    }
}

TEST_F(CharacterMotion, CharactersAttackOnTheirOwnBeatAndTauntOnRequest) {
    game::TargetCharacter* a = SpawnCharacter("characters/enemy", {0, 0, 6});
    game::TargetCharacter* b = SpawnCharacter("characters/enemy", {2, 0, 6});
    auto* ha = a->GetComponent<game::AnimationHandler>();
    auto* hb = b->GetComponent<game::AnimationHandler>();
    EXPECT_NE(ha->IdleTime(), hb->IdleTime());  // drawn from 0 .. _actionFrequency
    EXPECT_LE(ha->IdleTime(), ha->ActionFrequency());
    // Within one interval every character attacks once.
    sw::Animator* anim = a->GetComponent<sw::Animator>();
    bool attacked = false;
    // At most 300 frames; the loop ends as soon as an attack is seen.
    for (int i = 0; i < 60 * 5 && !attacked; ++i) {
        Step(1);
        // rfind from position 0 tests for a prefix, so every state whose name starts with "Attack"
        // counts. A running transition counts too, since the attack may still be blending in.
        attacked =
            anim->GetCurrentAnimatorStateInfo(0).name.rfind("Attack", 0) == 0 || anim->IsInTransition(0);
    }
    EXPECT_TRUE(attacked);

    game::TargetCharacter* c = SpawnCharacter("characters/enemy", {4, 0, 6});
    // With the handler off, an attack on its own beat cannot get in the way of the taunt;
    // triggering by hand still works.
    c->GetComponent<game::AnimationHandler>()->set_enabled(false);
    Step(1);
    c->GetComponent<game::AnimationHandler>()->TriggerAnimation("Taunt");
    StepSeconds(0.3);
    // While the blend runs Taunt is the next state, afterwards the current one; either is right.
    EXPECT_TRUE(c->GetComponent<sw::Animator>()->GetNextAnimatorStateInfo(0).IsName("Taunt") ||
                c->GetComponent<sw::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Taunt"));
}

TEST_F(CharacterMotion, APatrollerStopsToTurnAtEachPointAndWalksOn) {
    game::Patroll* p = Patroller(false);
    ASSERT_EQ(p->PatrollPointPositions().size(), 2u);
    sw::Transform* t = p->transform();
    // It faces the first point at once and walks to it at 2 units per second.
    EXPECT_NEAR(t->forward().z, 1.0f, 1e-4f);
    // Stopping 0.5 short of A leaves 3.5 units, about 1.75 s at 2 units per second, well within
    // the limit.
    ASSERT_TRUE(StepUntil([&] { return !p->IsWalking(); }, 3.0));
    EXPECT_NEAR(t->position().z, 3.5f, 0.1f);  // within 0.5 of A
    // The index moves on to B at the stop, before the turn is done.
    EXPECT_EQ(p->PatrollPointIndex(), 1);
    const float stoppedAt = t->position().z;
    StepSeconds(0.2);
    EXPECT_FALSE(p->IsWalking());
    EXPECT_FLOAT_EQ(t->position().z, stoppedAt);
    // The walker still stood after 0.2 s, and must set off again within 0.3 s more.
    ASSERT_TRUE(StepUntil([&] { return p->IsWalking(); }, 0.3));
    EXPECT_NEAR(t->forward().z, -1.0f, 1e-3f);  // turned round to B
    StepSeconds(0.5);
    // Half a second at 2 units per second is 1 unit; the bound of 0.8 leaves some room.
    EXPECT_LT(t->position().z, stoppedAt - 0.8f);
}

TEST_F(CharacterMotion, AContinuousPatrollerKeepsMovingWhileItTurns) {
    game::Patroll* p = Patroller(true);
    sw::Transform* t = p->transform();
    // This patroller does not stop at a point, so reaching A shows only in the index.
    ASSERT_TRUE(StepUntil([&] { return p->PatrollPointIndex() == 1; }, 3.0));
    EXPECT_TRUE(p->IsWalking());
    const sw::Vector3 at = t->position();
    Step(3);  // inside the 0.1 s turn
    // Measured as a distance and not along z, because the heading swings round during the turn. At
    // 60 frames a second, 3 frames cover about 0.1 units, twice the bound.
    EXPECT_GT(sw::Vec3::Distance(t->position(), at), 0.05f);
    StepSeconds(0.2);
    EXPECT_NEAR(t->forward().z, -1.0f, 1e-3f);
}

TEST_F(CharacterMotion, APatrollerWithoutPointsStaysPutAndDeathStopsOne) {
    // Added in code and given no points, so its route is empty; stepping must neither move it nor
    // fail.
    sw::GameObject* go = Create("Idle");
    go->AddComponent<game::Patroll>();
    StepSeconds(0.5);
    EXPECT_EQ(go->transform()->position(), sw::Vec3::zero);

    game::TargetCharacter* guard = SpawnCharacter("characters/enemy_patrol", {0, 0, 6});
    // Disabling the target must switch off its patrol component as well, or the body would walk
    // on.
    guard->DisableTarget();
    EXPECT_FALSE(guard->GetComponent<game::Patroll>()->enabled());
}

TEST_F(CharacterMotion, AWalkerPlaysItsWalkAndHeadsAlongItsForward) {
    // A turn of 90 degrees points the forward from +z to +x, so x grows while z stays at 6.
    game::TargetCharacter* walker = SpawnCharacter("characters/enemy_walker", {0, 0, 6}, 90.0f);
    Step(1);
    EXPECT_TRUE(
        walker->GetComponent<sw::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Walking Normal 1"));
    StepSeconds(1.0);
    // One unit per second; the tolerance also takes in the single frame stepped before.
    EXPECT_NEAR(walker->transform()->position().x, 1.0f, 0.05f);
    EXPECT_NEAR(walker->transform()->position().z, 6.0f, 1e-3f);
}

}  // namespace
}  // namespace targets_testing
