// Target characters meeting a real thrown weapon: a lethal hit kills (ragdoll,
// sound, indicator, zones), a friendly hit kills and counts as a miss, the
// weapon's non-lethal moment after a kill spares a second character, shields
// drop for weapons only, and the tiger dies with its own clip.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "engine/services/platform_services.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/shared/player_prefs.h"
#include "game/targets/character_motion.h"
#include "game/targets/ragdoll_controller.h"
#include "game/targets/target_character.h"
#include "game/targets/target_indicators.h"
#include "tests/targets/targets_world.h"

namespace targets_testing {
namespace {

using game::RagdollState;
using game::TargetCharacter;

// Height above the feet at which most throws are aimed. Characters stand at y 0, so a level throw
// from this height meets the chest.
constexpr float kChestHeight = 1.3f;

// The helpers read a character from outside. The match, the outcomes and the recorded sounds and
// effects come from TargetsWorld; outcomes gains true for a kill and false for a miss.
class TargetCharacters : public TargetsWorld {
protected:
    sw::GameObject* Arrow(const TargetCharacter* t) const {
        // Null both when there is no indicator controller and when the character has no indicator,
        // so tests assert the arrow exists before they read it.
        game::TargetIndicator* i = indicators ? indicators->IndicatorOf(t) : nullptr;
        return i ? i->Arrow() : nullptr;
    }
    // No attacks: the shield stays where the idle holds it.
    static void StillAnimation(TargetCharacter* t) {
        if (auto* h = t->GetComponent<game::AnimationHandler>()) h->set_enabled(false);
    }
    static int ZoneCount(const TargetCharacter* t) {
        return static_cast<int>(t->gameObject()->GetComponentsInChildren<game::Target>().size());
    }
    // Every bone body of the character is on `layer` and dynamic (or not).
    static void ExpectBones(const TargetCharacter* t, int layer, bool dynamic) {
        for (const auto& p : t->Ragdoll()->RagdollParts()) {
            EXPECT_EQ(p->gameObject()->layer(), layer) << p->gameObject()->name();
            EXPECT_EQ(!p->Body()->isKinematic(), dynamic) << p->gameObject()->name();
        }
    }
};

TEST_F(TargetCharacters, ALethalHitRagdollsTheEnemyHidesItsArrowAndTheWeaponFliesOnThroughTheBody) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
    TargetCharacter* other = SpawnCharacter("characters/enemy", {5, 0, 12});
    // Two targets are listed so that the match is still running after the first kill, with one
    // left to count.
    StartMatch({enemy, other});
    Step(2);
    ASSERT_NE(Arrow(enemy), nullptr);
    EXPECT_TRUE(Arrow(enemy)->activeSelf());
    // One zone for each of the 11 ragdoll parts.
    EXPECT_EQ(ZoneCount(enemy), 11);
    ExpectBones(enemy, sw::LayerMask::NameToLayer("Hittable"), false);

    Throw({0, kChestHeight, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !enemy->IsAlive(); }, 2.0));
    // Exactly one entry: the weapon can touch several zones of one body, but the character may be
    // counted only once.
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(match->TargetsRemaining(), 1);
    EXPECT_TRUE(log.Contains("Character Disabled"));
    ASSERT_EQ(sounds.Count("death_cry_1"), 1);
    for (const auto& s : sounds.shots)
        if (s.clip == "death_cry_1") {
            EXPECT_EQ(s.volume, 1.0f);
            // The pitch varies from shot to shot, so only its range can be checked; the volume is
            // fixed.
            EXPECT_GE(s.pitch, 0.8f);
            EXPECT_LE(s.pitch, 1.2f);
        }
    EXPECT_EQ(enemy->Ragdoll()->RagdollState(), RagdollState::Ragdolled);
    EXPECT_FALSE(enemy->GetComponent<sw::Animator>()->enabled());
    EXPECT_FALSE(enemy->HighlightEffect()->enabled());
    EXPECT_FALSE(Arrow(enemy)->activeSelf());
    EXPECT_TRUE(Arrow(other)->activeSelf());
    // Each zone touched raises its own ground effect, so the number may vary, while the weapon's
    // flesh effect must come exactly once.
    EXPECT_GE(effects->Count(game::ImpactType::Ground), 1);  // the zone's, at the weapon
    EXPECT_EQ(effects->Count(game::ImpactType::Flesh), 1);   // the weapon's

    Step(1);  // the zones go at the end of the frame
    EXPECT_EQ(ZoneCount(enemy), 0);
    ExpectBones(enemy, sw::LayerMask::NameToLayer("IgnoreWeapon"), true);

    // The dead body no longer stops the weapon: it re-accelerates through it, no miss.
    StepSeconds(1.5);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(other->IsAlive());
    // The body fell: the hips are well below where they stood.
    EXPECT_LT(enemy->Ragdoll()->RagdollParts()[0]->transform()->position().y, 0.6f);
}

TEST_F(TargetCharacters, AFriendlyHitKillsTheHostageCountsAMissAndTouchesNoIndicator) {
    TargetCharacter* hostage = SpawnCharacter("characters/hostage", {0, 0, 6});
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {5, 0, 12});
    // The hostage is left out of the list, so its death can't lower the number of targets and it
    // gets no indicator.
    StartMatch({enemy});
    // Gives the zones time to pass their friendly flag to the character before it is read.
    Step(2);
    EXPECT_TRUE(hostage->IsFriendly());  // its zones told it so
    EXPECT_FALSE(enemy->IsFriendly());

    game::FlyingObject* axe = Throw({0, kChestHeight, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !hostage->IsAlive(); }, 2.0));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(match->Attempts(), 2);
    // The kill costs an attempt but brings the match no closer to being won.
    EXPECT_EQ(match->TargetsRemaining(), 1);
    EXPECT_EQ(hostage->Ragdoll()->RagdollState(), RagdollState::Ragdolled);
    EXPECT_EQ(sounds.Count("death_cry_2"), 1);
    EXPECT_TRUE(Arrow(enemy)->activeSelf());
    // There is no arrow to hide for the hostage, and the enemy's arrow, checked above, must not be
    // hidden in its place.
    EXPECT_EQ(indicators->IndicatorOf(hostage), nullptr);
    // The weapon sticks in the friendly.
    EXPECT_TRUE(axe->transform()->IsChildOf(hostage->transform()));
    // Unlike an enemy's body, a friendly one ends the throw.
    EXPECT_FALSE(axe->Isflying());
}

TEST_F(TargetCharacters, AWeaponInItsNonLethalMomentAfterAKillSparesASecondCharacter) {
    TargetCharacter* first = SpawnCharacter("characters/enemy", {0, 0, 6});
    // The second and third characters stand 8 units to either side of the throw, so the axe meets
    // them only when the test moves them onto it.
    TargetCharacter* second = SpawnCharacter("characters/enemy", {-8, 0, 20});
    TargetCharacter* third = SpawnCharacter("characters/enemy", {8, 0, 20});
    StartMatch({first, second, third});
    game::FlyingObject* axe = Throw({0, kChestHeight, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !first->IsAlive(); }, 2.0));
    // Confirms that the non-lethal moment has begun; without it the second character's survival
    // would prove nothing.
    ASSERT_FALSE(axe->CanKill());

    // Within the 0.1 s: a second character's chest is put right onto the weapon
    // (its zone reports the touch with a ground effect) and taken away again.
    auto standOnWeapon = [&](TargetCharacter* t) {
        const sw::Vector3 at = axe->transform()->position();
        // The position is that of the feet, so the chest height is subtracted: with the weapon at
        // y 1.3 the feet go to y 0.
        t->transform()->set_position({at.x, at.y - kChestHeight, at.z});
    };
    // The first kill has already raised ground effects, so a new touch shows only as a rise above
    // this count.
    const int touches = effects->Count(game::ImpactType::Ground);
    standOnWeapon(second);
    // Three frames are about 0.05 s at 60 a second, half of the 0.1 s moment. The CanKill check
    // below confirms that it hasn't run out.
    Step(3);
    EXPECT_GT(effects->Count(game::ImpactType::Ground), touches);
    EXPECT_FALSE(axe->CanKill());
    // The character has to be off the weapon before the moment ends, or the weapon, lethal again,
    // could kill it.
    second->transform()->set_position({-8, 0, 20});
    StepSeconds(0.15);
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(outcomes, std::vector<bool>{true});

    // Lethal again: the next character it meets dies.
    ASSERT_TRUE(axe->CanKill());
    standOnWeapon(third);
    ASSERT_TRUE(StepUntil([&] { return !third->IsAlive(); }, 0.5));
    // One throw can score more than once: the same axe adds a second kill to the list.
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));
    EXPECT_TRUE(second->IsAlive());
}

TEST_F(TargetCharacters, TheLevelPreviewTauntsAndAnythingButALethalWeaponOnlyRaisesDust) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
    StartMatch({enemy});
    StepSeconds(0.3);
    sw::Animator* anim = enemy->GetComponent<sw::Animator>();
    // The taunt may still be blending in after 0.3 s, in which case it is the next state and not
    // yet the current one.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Taunt") ||
                anim->GetNextAnimatorStateInfo(0).IsName("Taunt"));

    // A body with a collider but no FlyingObject, dropped from above the enemy's head. It touches
    // a zone without being a weapon.
    sw::GameObject* rock = Create("Rock");
    rock->transform()->set_position({0, 2.4f, 6});
    rock->AddComponent<sw::Rigidbody>();
    rock->AddComponent<sw::SphereCollider>()->set_radius(0.15f);
    ASSERT_TRUE(StepUntil([&] { return effects->Count(game::ImpactType::Ground) > 0; }, 1.5));
    EXPECT_TRUE(enemy->IsAlive());
    // The effect must appear where the rock touched, not at the character's origin or the world's;
    // the tolerance leaves room for the rock's radius of 0.15.
    EXPECT_NEAR(effects->spawns.front().at.x, rock->transform()->position().x, 0.3f);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(TargetCharacters, DeathIsOneWayAndAPlayerFlaggedCharacterEndsTheAttempts) {
    TargetCharacter* player = SpawnCharacter("characters/player_target", {0, 0, 6});
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {3, 0, 6});
    StartMatch({enemy});
    Step(1);
    EXPECT_TRUE(player->IsPlayer());
    EXPECT_TRUE(player->IsFriendly());
    // Killed by a direct call, with no weapon involved, so the loss of the attempts comes from the
    // character itself.
    player->DisableTarget();
    EXPECT_EQ(match->Attempts(), 0);
    EXPECT_TRUE(log.Contains("SUICIDE"));
    // Cleared so that whatever is logged or played from here on can only come from the second
    // call.
    log.Clear();
    sounds.shots.clear();
    player->DisableTarget();  // already dead: nothing at all
    EXPECT_FALSE(log.Contains("Character Disabled"));
    EXPECT_TRUE(sounds.shots.empty());
}

TEST_F(TargetCharacters, AKillIsFeltAsAShortVibrationUnlessTheEffectsAreSwitchedOff) {
    sw::MemoryPrefStore prefs;
    game::PlayerPrefs::SetStore(&prefs);
    sw::Vibration::Shared().Reset();
    TargetCharacter* player = SpawnCharacter("characters/player_target", {0, 0, 6});
    TargetCharacter* first = SpawnCharacter("characters/enemy", {3, 0, 6});
    TargetCharacter* second = SpawnCharacter("characters/enemy", {-3, 0, 6});
    StartMatch({first, second});
    Step(1);
    first->DisableTarget();
    first->DisableTarget();  // already dead
    EXPECT_EQ(sw::Vibration::Shared().Pulses(), 1);
    player->DisableTarget();  // the player's own character is no kill
    EXPECT_EQ(sw::Vibration::Shared().Pulses(), 1);
    prefs.SetInt("IsSFXEnabled", 0);
    second->DisableTarget();
    EXPECT_EQ(sw::Vibration::Shared().Pulses(), 1);
    game::PlayerPrefs::SetStore(nullptr);
    sw::Vibration::Shared().Reset();
}

TEST_F(TargetCharacters, AShieldDropsForAWeaponOnlyAndAShieldBreakersThrowGoesOn) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy_shield", {0, 0, 6});
    // The shield's position is read once and then used to aim, so no attack may move the shield in
    // between.
    StillAnimation(enemy);
    game::Shield* shield = enemy->GetShield();
    ASSERT_NE(shield, nullptr);
    Step(2);
    const sw::Vector3 shieldAt = shield->transform()->position();

    // A crate falling onto the shield is no weapon: the shield stays on.
    sw::GameObject* crate = Create("Crate");
    crate->transform()->set_position(shieldAt + sw::Vector3(0, 0.6f, -0.1f));
    crate->AddComponent<sw::Rigidbody>();
    crate->AddComponent<sw::BoxCollider>()->set_size({0.3f, 0.3f, 0.3f});
    StepSeconds(0.6);
    EXPECT_TRUE(shield->IsBreakable());
    EXPECT_TRUE(shield->Body()->isKinematic());
    EXPECT_TRUE(shield->transform()->IsChildOf(enemy->transform()));
    // Removed at once so that the crate isn't lying in the hammer's way.
    world().DestroyImmediate(crate);

    // The hammer breaks shields: the shield flies off and the throw goes on.
    game::FlyingObject* hammer = Throw({shieldAt.x, shieldAt.y, 0}, {0, 0, 1}, "hammer");
    // The shield stops being breakable when it drops, which makes this the sign that the hammer
    // has hit.
    ASSERT_TRUE(StepUntil([&] { return !shield->IsBreakable(); }, 2.0));
    EXPECT_FALSE(shield->Body()->isKinematic());
    EXPECT_EQ(shield->transform()->parent(), nullptr);
    EXPECT_EQ(shield->gameObject()->layer(), 0);  // its owner lives
    // Neither a kill nor a miss is counted, because the hammer is still flying and may yet hit
    // something.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(hammer->Isflying());
    // The reference turns null when the shield is destroyed. The plain pointer would not, and
    // reading through it after the wait would be invalid.
    sw::Ref<game::Shield> dropped(shield);
    StepSeconds(5.1);
    EXPECT_FALSE(dropped) << "a dropped shield is gone 5 s later";
}

TEST_F(TargetCharacters, AnAxeOnTheShieldIsAMissAndTheDeadOwnersShieldMovesToLayer11) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy_shield", {0, 0, 6});
    StillAnimation(enemy);
    game::Shield* shield = enemy->GetShield();
    Step(2);
    const sw::Vector3 shieldAt = shield->transform()->position();
    Throw({shieldAt.x, shieldAt.y, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !outcomes.empty(); }, 2.0));
    // Here the shield ends the throw. The axe still knocks it off, as the next check shows, but
    // the owner lives and the attempt is lost.
    EXPECT_EQ(outcomes.front(), false);
    EXPECT_FALSE(shield->IsBreakable());
    EXPECT_TRUE(enemy->IsAlive());

    TargetCharacter* second = SpawnCharacter("characters/enemy_shield", {4, 0, 6});
    Step(1);
    // Fetched before the kill, because death detaches the shield from its owner.
    game::Shield* secondShield = second->GetShield();
    second->DisableTarget();
    // A shield dropped by a living owner stays on layer 0; the owner's death is what moves it to
    // 11.
    EXPECT_EQ(secondShield->gameObject()->layer(), 11);
    EXPECT_FALSE(secondShield->Body()->isKinematic());
    EXPECT_EQ(secondShield->transform()->parent(), nullptr);
}

TEST_F(TargetCharacters, TheTigerDiesWithItsOwnClipAndNoRagdoll) {
    TargetCharacter* tiger = SpawnCharacter("characters/tiger", {0, 0, 6}, 90.0f);
    StartMatch({tiger});
    Step(2);
    // The tiger plays its clips through Animation, not through an Animator like the humanoids, so
    // its death can't be checked by a disabled animator.
    auto* anim = tiger->GetComponent<sw::Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsPlaying("TigerIdle"));
    // Without a ragdoll switch the kill has to work on a null Ragdoll() and fall back on the death
    // clip.
    EXPECT_EQ(tiger->Ragdoll(), nullptr);
    // Thrown lower than at the humanoids, to meet the tiger's body.
    Throw({0, 0.8f, 0}, {0, 0, 1});
    ASSERT_TRUE(StepUntil([&] { return !tiger->IsAlive(); }, 2.0));
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(anim->IsPlaying("die2"));
    EXPECT_EQ(sounds.Count("death_tiger"), 1);
    StepSeconds(1.5);
    // Lying on its side at the end of the clip.
    const sw::Transform* body = tiger->transform()->Find("Body");
    EXPECT_GT(sw::Quaternion::Angle(body->localRotation(), sw::Quaternion::identity()), 60.0f);
}

TEST_F(TargetCharacters, PunchOutlinePulsesTheWidthAndSettlesBack) {
    TargetCharacter* enemy = SpawnCharacter("characters/enemy", {0, 0, 6});
    Step(1);
    sw::Outline* outline = enemy->HighlightEffect();
    const float width = enemy->OutlineWidthDefault();
    ASSERT_GT(width, 0.0f);
    // The two times add up to 0.7 s, so the pulse is over by then. The checks below look before it
    // starts, while it runs and after its end.
    enemy->PunchOutline(2.0f, 0.5f, 0.2f);
    StepSeconds(0.15);
    EXPECT_FLOAT_EQ(outline->OutlineWidth(), width);  // still waiting out the delay
    float widest = width;
    // The width is sampled on each frame because the peak lasts only briefly; one reading at a
    // guessed moment could miss it.
    for (int i = 0; i < 30; ++i) {
        Step(1);
        widest = std::max(widest, outline->OutlineWidth());
    }
    EXPECT_GT(widest, width * 1.5f);
    // At 60 frames a second the sampling ends about 0.65 s after the call; this carries the test
    // to 0.95 s, past the end of the pulse.
    StepSeconds(0.3);
    EXPECT_NEAR(outline->OutlineWidth(), width, 1e-4f);
}

}  // namespace
}  // namespace targets_testing
