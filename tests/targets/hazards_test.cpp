// Explosive barrels, force fields and the play-area bounds, with real weapons.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/flight/flying_object.h"
#include "game/flight/thrown_object.h"
#include "game/flow/game_controller.h"
#include "game/targets/character_motion.h"
#include "game/targets/hazards.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/target_character.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

using game::TargetCharacter;

// Fixture for the barrel tests, on top of the TargetsWorld scene and its recorded sounds, effects,
// log and outcomes.
class Barrels : public TargetsWorld {
protected:
    game::ExplosiveBarrel* Barrel(const sw::Vector3& at) {
        return Spawn("props/explosive_barrel", at)->GetComponent<game::ExplosiveBarrel>();
    }
    // Looks at root objects alone, by exact name, so debris parented under something else would
    // not be counted. Each comparison adds 0 or 1.
    static int DebrisCount(sw::World& w) {
        int n = 0;
        for (sw::GameObject* r : w.roots()) n += r->name() == "barrel_debris";
        return n;
    }
};

TEST_F(Barrels, AWeaponLyingStillDoesNotSetABarrelOffAFlyingOneDoes) {
    // The Ref turns false once the barrel is destroyed, which a raw pointer could not show. The
    // waits and checks below rely on that.
    sw::Ref<game::ExplosiveBarrel> barrel(Barrel({0, 0, 6}));
    // An unlaunched weapon dropped into the barrel.
    sw::GameObject* still = Spawn("weapons/axe", {0, 1.8f, 6});
    StepSeconds(1.0);
    // Has to hold before the next line calls into the barrel, hence ASSERT and not EXPECT.
    ASSERT_TRUE(barrel);
    EXPECT_FALSE(barrel->HasExploded());
    EXPECT_EQ(sounds.Count("explosion"), 0);
    // Removes the resting axe before the throw, so the explosion that follows can be put down to
    // the flying one.
    world().DestroyImmediate(still);

    game::FlyingObject* axe = Throw({0, 0.6f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !barrel; }, 2.0));
    ASSERT_EQ(sounds.Count("explosion"), 1);
    // The count of 1 asserted above means find_if has a match, so the iterator can be
    // dereferenced.
    const auto& shot = *std::find_if(sounds.shots.begin(), sounds.shots.end(),
                                     [](const RecordingSounds::Shot& s) { return s.clip == "explosion"; });
    // Volume and pitch are checked as ranges, 0.8 to 1.0 and 0.8 to 1.1, so the test does not
    // depend on one exact value.
    EXPECT_GE(shot.volume, 0.8f);
    EXPECT_LE(shot.volume, 1.0f);
    EXPECT_GE(shot.pitch, 0.8f);
    EXPECT_LE(shot.pitch, 1.1f);
    ASSERT_EQ(effects->Count(game::ImpactType::Wood), 1);
    // The barrel stands at y 0, so the effect appears one unit above its origin.
    EXPECT_NEAR(effects->spawns.back().at.y, 1.0f, 1e-4f);
    EXPECT_EQ(DebrisCount(world()), 1);
    // The weapon brakes and re-accelerates through the blast (a juice kill) and flies on.
    EXPECT_TRUE(axe->IgnoreTimeLerping());
    StepSeconds(1.2);
    EXPECT_TRUE(axe->Isflying());
    // Blowing up a barrel without reaching a character reports neither a hit nor a miss.
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(Barrels, TheBlastKillsAnEnemyOnceAndAHostageWithoutAReport) {
    // Enemy and hostage stand 2 units either side of the barrel. The far enemy is 8 across and 14
    // behind, about 16 units away, and must survive.
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {2, 0, 6});
    TargetCharacter* hostage = SpawnCharacter("characters/hostage", {-2, 0, 6});
    TargetCharacter* far = SpawnCharacter("characters/enemy", {8, 0, 20});
    // The hostage is left out of the target list, so the match starts with two targets and its
    // death must not change that count.
    StartMatch({enemy, far});
    Barrel({0, 0, 6});
    Step(2);
    Throw({0, 0.6f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !enemy->IsAlive(); }, 2.0));
    EXPECT_FALSE(hostage->IsAlive());
    EXPECT_TRUE(far->IsAlive());
    // Several zones of each character were in reach; each character counted once.
    EXPECT_EQ(log.Count("Blew up a target"), 2);
    EXPECT_EQ(log.Count("Blew up an enemy"), 1);
    // Two characters died, but a single successful outcome arrives, the enemy's.
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(match->TargetsRemaining(), 1);
    EXPECT_EQ(match->Attempts(), 3);
    EXPECT_EQ(enemy->Ragdoll()->RagdollState(), game::RagdollState::Ragdolled);
    EXPECT_EQ(hostage->Ragdoll()->RagdollState(), game::RagdollState::Ragdolled);
    // Thrown away from the barrel.
    StepSeconds(0.3);
    // Both were spawned at 2 units from the barrel's x, so passing 2.2 on their own side shows a
    // push outwards and not just a collapse on the spot.
    EXPECT_GT(enemy->Ragdoll()->RagdollParts()[1]->transform()->position().x, 2.2f);
    EXPECT_LT(hostage->Ragdoll()->RagdollParts()[1]->transform()->position().x, -2.2f);
}

TEST_F(Barrels, SpaceSetsEveryBarrelOffWithNoWeaponToReportTo) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {2, 0, 6});
    StartMatch({enemy});
    // The enemy stands beside the first barrel, while the second is 10 units off. That one has to
    // react to the key itself.
    sw::Ref<game::ExplosiveBarrel> a(Barrel({0, 0, 6}));
    sw::Ref<game::ExplosiveBarrel> b(Barrel({10, 0, 6}));
    // This switch is static and so shared beyond this test. While it is off, holding Space for two
    // steps must leave both barrels whole.
    game::KeyboardAids::enabled = false;
    input->SetKey(sw::Key::Space, true);
    Step(2);
    // A step with the key up separates the two tries, so the later SetKey is a fresh press.
    input->SetKey(sw::Key::Space, false);
    Step(1);
    EXPECT_TRUE(a && b);
    game::KeyboardAids::enabled = true;
    input->SetKey(sw::Key::Space, true);
    Step(2);
    // Both must be gone: negating (a || b) fails if even one is left, which negating (a && b)
    // would let through.
    EXPECT_FALSE(a || b);
    EXPECT_FALSE(enemy->IsAlive());
    EXPECT_TRUE(outcomes.empty());
    // The enemy is dead, yet the match still counts it, because no weapon was there to report the
    // kill.
    EXPECT_EQ(match->TargetsRemaining(), 1);
    EXPECT_EQ(sounds.Count("explosion"), 2);
    EXPECT_EQ(DebrisCount(world()), 2);
    input->SetKey(sw::Key::Space, false);
}

// ---------------------------------------------------------------- force fields

class ForceFields : public TargetsWorld {
protected:
    // A small thrown prop of a kind, moving with `velocity`, without gravity.
    sw::Rigidbody* Prop(game::ThrownObjectType type, const sw::Vector3& at, const sw::Vector3& velocity) {
        sw::GameObject* go = Create("Prop");
        go->transform()->set_position(at);
        auto* rb = go->AddComponent<sw::Rigidbody>();
        // Without gravity, a change in the prop's velocity has to come from a force field, which
        // lets the tests compare speeds exactly.
        rb->set_useGravity(false);
        rb->set_velocity(velocity);
        go->AddComponent<sw::SphereCollider>()->set_radius(0.1f);
        go->AddComponent<game::ThrownObject>()->SetThrownObjectType(type);
        return rb;
    }
};

TEST_F(ForceFields, AnyActsOnlyOnAnyAndABackwardsMatchIsPulledButNotPushed) {
    Spawn("props/force_field_any", {0, 1.5f, 5});
    // Gives the field a step to start before the props enter it.
    Step(1);
    // Starts 0.8 to the side and 1.5 short of the centre. At 2 units a second it covers about 1
    // unit in the half second, so it is still approaching when checked.
    sw::Rigidbody* any = Prop(game::ThrownObjectType::Any, {0.8f, 1.5f, 3.5f}, {0, 0, 2});
    sw::Rigidbody* axe = Prop(game::ThrownObjectType::Axe, {-0.8f, 1.5f, 3.5f}, {0, 0, 2});
    sw::Rigidbody* back = Prop(game::ThrownObjectType::Any, {0.8f, 0.8f, 6.4f}, {0, 0, -2});
    StepSeconds(0.5);
    EXPECT_LT(any->velocity().x, -0.5f);  // pulled towards the centre
    EXPECT_GT(any->velocity().z, 2.5f);   // pushed on while it moves forward
    // An exact match: the axe prop mirrors the first one's path, and its different type alone
    // keeps it untouched.
    EXPECT_FLOAT_EQ(axe->velocity().x, 0.0f);
    EXPECT_FLOAT_EQ(axe->velocity().z, 2.0f);
    // This one starts 0.8 to the side and 0.7 below the centre, so the pull shows as negative x
    // and positive y. Its z speed stays at -2 because it travels against the push.
    EXPECT_LT(back->velocity().x, -0.5f);
    EXPECT_GT(back->velocity().y, 0.3f);
    EXPECT_FLOAT_EQ(back->velocity().z, -2.0f);
}

TEST_F(ForceFields, OnlyTheCurrentFieldActs) {
    // Two one-at-a-time fields: the one that started last is the current one.
    sw::GameObject* first = Spawn("props/force_field_any", {0, 1.5f, 5});
    // Stepping between the two spawns makes the fields start one after the other, which decides
    // the current one.
    Step(1);
    sw::GameObject* second = Spawn("props/force_field_any", {10, 1.5f, 5});
    Step(1);
    EXPECT_EQ(game::ForceField::CurrentForceField(), second->GetComponent<game::ForceField>());
    // Same start and speed as the prop that was drawn in by a lone field above, so an unchanged x
    // here means the first field is idle.
    sw::Rigidbody* inFirst = Prop(game::ThrownObjectType::Any, {0.8f, 1.5f, 3.5f}, {0, 0, 2});
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(inFirst->velocity().x, 0.0f);
    world().DestroyImmediate(second);
    // The earlier field does not take over when the current one goes; there is simply none.
    EXPECT_EQ(game::ForceField::CurrentForceField(), nullptr);
    (void)first;
}

TEST_F(ForceFields, AThrownWeaponOfTheFieldsTypeIsDrawnInOthersPassUntouched) {
    // The centre lies 0.9 to the right of the throw line, so being drawn in shows up as x growing
    // from 0.
    Spawn("props/force_field_axe", {0.9f, 1.3f, 5});
    Step(1);
    game::FlyingObject* axe = Throw({0, 1.3f, 0}, {0, 0, 1});
    StepSeconds(0.8);
    EXPECT_GT(axe->transform()->position().x, 0.05f);

    // Placed on the same spot, the sword field becomes current and so also silences the axe field.
    // The second axe then flies straight.
    sw::GameObject* other = Spawn("props/force_field_sword", {0.9f, 1.3f, 5});
    Step(1);
    ASSERT_EQ(game::ForceField::CurrentForceField(), other->GetComponent<game::ForceField>());
    game::FlyingObject* second = Throw({0, 1.3f, 0}, {0, 0, 1});
    StepSeconds(0.8);
    EXPECT_FLOAT_EQ(second->transform()->position().x, 0.0f);
}

// ---------------------------------------------------------------- bounds

TEST_F(TargetsWorld, LeavingThePlayAreaEndsAFlightOnce) {
    sw::GameObject* area = Create("PlayArea");
    area->transform()->set_position({0, 2, 3});
    area->AddComponent<sw::BoxCollider>()->set_size({6, 4, 6});
    area->GetComponent<sw::BoxCollider>()->set_isTrigger(true);
    area->AddComponent<game::OutOfBoundsHandler>();
    EXPECT_FALSE(area->activeSelf());  // off until a launch

    area->SetActive(true);
    game::FlyingObject* axe = Throw({0, 1.3f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }, 2.0));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_TRUE(log.Contains("Went out of bounds"));
    EXPECT_FALSE(area->activeSelf());
    // The flight is over: no forced speed or slow motion holds a weapon outside the arena.
    EXPECT_FALSE(axe->Isflying());
    input->SetPointerViewport(true, {0.5f, 0.5f});  // a finger held on after the end
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(sw::Time.timeScale, 1.0f);
    input->SetPointerViewport(false, {0.5f, 0.5f});

    // A weapon whose throw already ended leaves the volume: nothing.
    world().DestroyImmediate(axe->gameObject());
    outcomes.clear();
    area->SetActive(true);
    sw::GameObject* spent = Spawn("weapons/axe", {0, 1.0f, 4.8f});
    spent->GetComponent<sw::Rigidbody>()->set_velocity({0, 0, 6});
    StepSeconds(0.6);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(area->activeSelf());
}

}  // namespace
}  // namespace targets_testing
