// The player profile: experience and level-ups with the armour reward, the
// purse, the gladiator built from the worn equipment, and when it all is saved.
#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/physics.h"
#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_manager.h"
#include "game/progress/player_character.h"
#include "game/progress/player_character_model_script.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

// Drives a real PlayerCharacter and EquipmentManager, spawned from a test catalogue, through
// experience gains, purse changes and equipment changes, and checks memory, store, log and events
// after each. Start must come first in a test: it seeds the store, spawns the managers that read
// it, then fills the shared player and equipment pointers. Tests then call the player directly and
// step the world where a rebuild or a destruction is delayed. Stored values are compared apart
// from live ones, because a plain gain stays in memory until a pause or quit.
class PlayerTest : public ProgressTest {
protected:
    // Builds the managers with the catalogue; `seed` runs before they load.
    void Start(const std::function<void()>& seed = {}) {
        AddCatalogue();
        ManagersSpec setup;
        setup.levels = false;
        setup.score = false;
        setup.items = CatalogueIds();
        setup.granted = GrantedIds();
        Add("test/managers.json", Managers(setup));
        Build();
        // The seed has to be written before the spawn, since the profile takes its starting level,
        // experience and coins from the store as it loads.
        if (seed) seed();
        Spawn("test/managers");
        player = PlayerCharacter::INSTANCE();
        equipment = EquipmentManager::Instance();
        ASSERT_TRUE(player && equipment);
        // Subscribed only after the spawn, so levelUps counts what the test itself causes.
        player->lvlUp.Subscribe([this] { ++levelUps; });
        Step(1);
    }
    std::vector<int> CharacterUpgradeEvents() const {
        std::vector<int> levels;
        // Keeps the events in logged order, so a test can check the sequence of levels as well as
        // their number. Each upgradeCharacter event must carry an int characterLevel; std::get
        // throws on another type.
        for (const sw::SocialEvent& e : LoggedEvents())
            if (e.name == "upgradeCharacter") levels.push_back(std::get<int>(*e.params.Find("characterLevel")));
        return levels;
    }
    sw::Transform* Holder(const char* path) const {
        // Looks up the body afresh on each call, as a change of equipment replaces it. The path is
        // relative to that body, and the result is null while there is none.
        sw::GameObject* body = player->CurrentPlayerCharacter();
        return body ? body->transform()->Find(path) : nullptr;
    }

    PlayerCharacter* player = nullptr;
    EquipmentManager* equipment = nullptr;
    int levelUps = 0;
};

TEST_F(PlayerTest, OneGainCanBringSeveralLevelsButOneArmour) {
    Start([this] { store.SetInt("playerExp", 90); });
    std::vector<std::string> unlocked;
    EquipmentEvents::Unlocked.Subscribe([&](const EquipmentAsset* eq) { unlocked.push_back(eq->Id()); });

    player->RecieveExp(400);  // 490 -> L2 390 -> L3 240 -> L4 40 < 250
    EXPECT_EQ(player->PlayerLevel(), 4);
    EXPECT_EQ(player->PlayerExp(), 40);
    EXPECT_EQ(unlocked, std::vector<std::string>{"a1"});
    EXPECT_TRUE(equipment->IsEquipped(Asset<EquipmentAsset>("a1")));
    EXPECT_EQ(sounds.Count("levelup"), 3);
    EXPECT_EQ(CharacterUpgradeEvents(), (std::vector<int>{2, 3, 4}));
    // lvlUp marks the whole gain, not each level: three levels bring three sounds and three
    // events, but one signal.
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(log.Count("LEVEL UP"), 3);
    // The logged figure is the sum before any level is paid for: 90 stored plus 400 gained.
    EXPECT_TRUE(log.Contains("Current exp: 490"));

    // The armour reward is on disk already (the unlock checkpoint), with the new level.
    EXPECT_EQ(store.GetInt("unlocked_a1"), 1);
    EXPECT_EQ(store.GetInt("equipped_a1"), 1);
    // The replaced armour has no key at all, rather than a key holding 0.
    EXPECT_FALSE(store.HasKey("equipped_a0"));
    EXPECT_EQ(store.GetInt("playerLevel"), 4);
    EXPECT_EQ(store.GetInt("playerExp"), 40);

    Step(2);  // the delayed rebuild
    EXPECT_EQ(player->CurrentPlayerCharacter()->name(), "a1");
}

TEST_F(PlayerTest, AtTheCapExperienceCyclesWithoutLevels) {
    Start([this] { store.SetInt("playerLevel", 5); });
    player->RecieveExp(350);
    EXPECT_EQ(player->PlayerLevel(), 5);
    // Level 5 asks for 300, so 350 leaves 50 while the level stays put.
    EXPECT_EQ(player->PlayerExp(), 50);
    EXPECT_EQ(levelUps, 1);
    // Even a gain of nothing raises lvlUp, so a listener can't take the signal as proof of a new
    // level.
    player->RecieveExp(0);
    EXPECT_EQ(levelUps, 2);
    EXPECT_EQ(sounds.Count("levelup"), 0);
    EXPECT_TRUE(CharacterUpgradeEvents().empty());
    EXPECT_EQ(player->GetLevelExpRequirement(), 300);
}

TEST_F(PlayerTest, LevelsBeyondTheTableUseItsLastEntry) {
    Start([this] { store.SetInt("playerLevel", 9); });
    EXPECT_EQ(player->GetLevelExpRequirement(), 300);
}

TEST_F(PlayerTest, TheGladiatorWearsTheEquippedItems) {
    Start();
    int rebuilt = 0;
    player->OnLevelUPEffect.Subscribe([&] { ++rebuilt; });
    sw::GameObject* body = player->CurrentPlayerCharacter();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name(), "a0");
    EXPECT_EQ(body->transform()->parent(), player->transform());
    sw::Transform* hand = Holder("Rig/Hand/WeaponHolder");
    sw::Transform* head = Holder("Rig/Head/HelmetHolder");
    ASSERT_TRUE(hand && head);
    ASSERT_EQ(hand->childCount(), 1);
    sw::GameObject* weapon = hand->GetChild(0)->gameObject();
    EXPECT_EQ(weapon->name(), "w0");
    EXPECT_EQ(weapon->transform()->localPosition(), sw::Vector3(0.0f));
    EXPECT_EQ(weapon->GetComponent<sw::Rigidbody>(), nullptr);  // inert in the hand
    ASSERT_EQ(head->childCount(), 1);
    EXPECT_EQ(head->GetChild(0)->name(), "h0");

    // Wearing something else rebuilds at once.
    equipment->Unlock(Asset<EquipmentAsset>("w2"), true);
    // Only a lower bound: one change of equipment may rebuild the body more than once.
    EXPECT_GE(rebuilt, 1);
    Step(1);
    // The holder is looked up again because the earlier pointer may belong to the body that was
    // replaced.
    hand = Holder("Rig/Hand/WeaponHolder");
    ASSERT_EQ(hand->childCount(), 1);
    EXPECT_EQ(hand->GetChild(0)->name(), "w2");
    EXPECT_EQ(player->GetCurrentWeaponAsset(), Asset<EquipmentAsset>("w2"));

    player->PlayAnimation(4, 0.0f);  // no such animation: nothing happens
}

TEST_F(PlayerTest, WeaponTiersAreClimbedOneByOne) {
    Start();
    EXPECT_TRUE(player->CanGetUpgradeOffer());
    for (const char* id : {"w1", "w2", "w3"}) {
        EXPECT_EQ(player->GetUpgradeWeaponAsset(), Asset<EquipmentAsset>(id));
        player->IncreasePlayerWeaponLevel();
        EXPECT_EQ(player->GetCurrentWeaponAsset(), Asset<EquipmentAsset>(id));
    }
    // A fourth step from w3, the top tier here, logs the message instead of climbing.
    player->IncreasePlayerWeaponLevel();
    EXPECT_TRUE(log.Contains(
        "Tried to increase _playerWeaponLevel beyond max.This should never occur because we should already check "
        "this in the WorldSpaceCanvas with CanGetUpgradeOffer()"));
    EXPECT_TRUE(player->CanGetUpgradeOffer());  // helmets still climb
    // Passes false where the rebuild test passed true to have the item worn. With the weapons
    // already at the top, this unlock is enough to end the offers.
    equipment->Unlock(Asset<EquipmentAsset>("h2"), false);
    EXPECT_FALSE(player->CanGetUpgradeOffer());
}

TEST_F(PlayerTest, ThePurseIsUnguardedAndAnnouncesEveryChange) {
    Start([this] { store.SetInt("playerCoins", 40); });
    int updates = 0;
    player->UpdateCoins.Subscribe([&] { ++updates; });
    player->ReceiveCoins(25);
    player->SpendCoins(100);
    // 40 + 25 - 100 = -35: spending more than the purse holds is neither refused nor clamped at
    // zero.
    EXPECT_EQ(player->PlayerCoins(), -35);
    EXPECT_EQ(updates, 2);
}

TEST_F(PlayerTest, StoredValuesOutsideTheirRangeAreBroughtInAndGainsStopAtTheLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    Start([this] {
        store.SetInt("playerLevel", kMax);  // the cap is 5
        store.SetInt("playerExp", -20);
        store.SetInt("playerCoins", kMax - 10);
    });
    EXPECT_EQ(player->PlayerLevel(), 5);
    EXPECT_EQ(player->PlayerExp(), 0);
    EXPECT_EQ(log.Texts(sw::LogLevel::Error),
              (std::vector<std::string>{
                  R"(PlayerPrefs: "playerLevel" holds 2147483647, outside 1..5; using 5)",
                  R"(PlayerPrefs: "playerExp" holds -20, outside 0..2147483647; using 0)"}));

    player->ReceiveCoins(25);
    EXPECT_EQ(player->PlayerCoins(), kMax);
    player->RecieveExp(kMax);
    player->RecieveExp(kMax);  // at the cap the requirement (300) is taken off each time
    EXPECT_EQ(player->PlayerExp(), kMax - 300);
    world().ApplicationPause(true);
    EXPECT_EQ(store.GetInt("playerCoins"), kMax);
}

TEST_F(PlayerTest, ValuesAreWrittenOnPauseAndQuitOnly) {
    Start();
    player->ReceiveCoins(120);
    player->RecieveExp(30);
    EXPECT_FALSE(store.HasKey("playerCoins"));  // a result changes memory only
    world().ApplicationPause(false);            // resuming writes nothing
    EXPECT_FALSE(store.HasKey("playerCoins"));
    world().ApplicationPause(true);
    EXPECT_EQ(store.GetInt("playerCoins"), 120);
    EXPECT_EQ(store.GetInt("playerExp"), 30);
    // 30 experience is short of the 100 that level 1 asks for, so the level is written unchanged.
    EXPECT_EQ(store.GetInt("playerLevel"), 1);
    player->ReceiveCoins(1);
    world().ApplicationQuit();
    EXPECT_EQ(store.GetInt("playerCoins"), 121);
}

TEST_F(PlayerTest, ANewerProfileReplacesTheOlder) {
    Start([this] { store.SetInt("playerCoins", 7); });
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    sw::Ref<sw::GameObject> older(player->gameObject());
    sw::GameObject* second = Create("Second player");
    auto* newer = second->AddComponent<PlayerCharacter>();
    EXPECT_TRUE(log.Contains(
        "Destroyed previous PlayerCharacter reference, overwritten with current. This shouldn't happen with "
        "Singletons!"));
    EXPECT_EQ(PlayerCharacter::INSTANCE(), newer);
    EXPECT_EQ(newer->PlayerCoins(), 7);
    // INSTANCE has already switched to the newer profile; the older object is gone only after this
    // step.
    Step(1);
    EXPECT_FALSE(older);
}

}  // namespace
}  // namespace game::testing
