// Equipment ownership and wearing: the first start, the tier ladder, the
// stored keys, the events, and the display models.
#include <gtest/gtest.h>

#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_manager.h"
#include "game/equipment/equipment_model_ref.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

// Checks how equipment is owned, worn and stored, through a real manager spawned over a small
// catalogue. Start builds the assets, seeds the key store, subscribes to the three static events
// and then spawns the manager, so what happens during loading is recorded too. Tests then act
// through `em` and compare the event strings in `events`, the integer keys in `store` and the
// clips in `sounds`. Start has to run before `em` is used, since it is null until then.
class EquipmentTest : public ProgressTest {
protected:
    // Builds the catalogue and a lone EquipmentManager; `seed` runs before it loads.
    void Start(const std::function<void()>& seed = {}) {
        AddCatalogue();
        ManagersSpec setup;
        setup.levels = setup.score = setup.stats = setup.player = false;
        setup.items = CatalogueIds();
        setup.granted = GrantedIds();
        Add("test/managers.json", Managers(setup));
        Build();
        if (seed) seed();
        // Subscribing before Spawn catches the events raised while the manager loads; the prefix
        // tells them apart: + put on, - taken off, * unlocked.
        EquipmentEvents::Equipped.Subscribe([this](const EquipmentAsset* e) { events.push_back("+" + e->Id()); });
        EquipmentEvents::Unequipped.Subscribe([this](const EquipmentAsset* e) { events.push_back("-" + e->Id()); });
        EquipmentEvents::Unlocked.Subscribe([this](const EquipmentAsset* e) { events.push_back("*" + e->Id()); });
        Spawn("test/managers");
        em = EquipmentManager::Instance();
        ASSERT_NE(em, nullptr);
    }
    const EquipmentAsset* E(const char* id) { return Asset<EquipmentAsset>(id); }
    std::vector<std::string> Ids(const std::vector<const EquipmentAsset*>& list) {
        std::vector<std::string> ids;
        for (const EquipmentAsset* e : list) ids.push_back(e->Id());
        return ids;
    }

    EquipmentManager* em = nullptr;
    std::vector<std::string> events;
};

TEST_F(EquipmentTest, AFirstStartWearsTheTierZeroItemsAndOwnsTheGranted) {
    Start();
    // The exact match also shows that loading raises no "*", neither for the tier-0 items nor for
    // the granted wg and hg.
    EXPECT_EQ(events, (std::vector<std::string>{"+w0", "+a0", "+h0"}));  // Weapon, Armor, Helmet
    EXPECT_EQ(Ids(em->CurrentlyEquipped()), (std::vector<std::string>{"w0", "a0", "h0"}));
    for (const char* id : {"wg", "hg"}) {
        EXPECT_TRUE(em->IsUnlocked(E(id))) << id;
        EXPECT_FALSE(em->IsEquipped(E(id))) << id;
    }
    EXPECT_FALSE(em->IsUnlocked(E("w1")));
    EXPECT_EQ(store.Size(), 0u);  // nothing is stored by loading
    EXPECT_TRUE(sounds.played.empty());
}

// The types are settled separately. w2 has both keys and is worn; a1 is owned but has no equipped
// key, so Armor falls back to a0; h2 is stored as 2, which reads as locked, so Helmet falls back
// to h0.
TEST_F(EquipmentTest, StoredKeysAreReadBackAndOnlyOneCounts) {
    Start([this] {
        store.SetInt("unlocked_w2", 1);
        store.SetInt("equipped_w2", 1);
        store.SetInt("unlocked_h2", 2);  // not 1: locked
        store.SetInt("unlocked_a1", 1);
    });
    EXPECT_EQ(events, (std::vector<std::string>{"+w2", "+a0", "+h0"}));
    EXPECT_TRUE(em->IsUnlocked(E("w2")));
    EXPECT_TRUE(em->IsUnlocked(E("a1")));
    EXPECT_FALSE(em->IsUnlocked(E("h2")));
    EXPECT_FALSE(em->IsUnlocked(E("w0")));  // its type has a worn item: the tier-0 item is not forced
    EXPECT_FALSE(EquipmentManager::WasUnlocked("h2"));
    // Saved keys are found under these exact names, so a changed prefix would leave existing ones
    // unread.
    EXPECT_EQ(EquipmentManager::GetKeyUnlocked("h2"), "unlocked_h2");
    EXPECT_EQ(EquipmentManager::GetKeyEquipped("h2"), "equipped_h2");
}

TEST_F(EquipmentTest, EquippingTheWornItemTakesItOffAndPutsItOnAgain) {
    Start();
    events.clear();
    // Equip has no shortcut for an item already worn: it takes off what the type wears and then
    // puts the given item on, so both events fire for w0.
    em->Equip(E("w0"));
    EXPECT_EQ(events, (std::vector<std::string>{"-w0", "+w0"}));
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].clip, "equip");
    EXPECT_FLOAT_EQ(sounds.played[0].volume, 0.8f);
    EXPECT_GE(sounds.played[0].pitch, 0.85f);
    EXPECT_LE(sounds.played[0].pitch, 1.15f);
    EXPECT_EQ(store.GetInt("equipped_w0"), 1);  // deleted, then written back by the checkpoint

    // A locked item or none: nothing at all.
    events.clear();
    em->Equip(E("w3"));
    em->Equip(nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(EquipmentTest, EveryChangeIsStoredInOneTransaction) {
    Start();
    std::vector<int> depths;
    // Subscribed after Start, so the list holds the depth seen when w0 comes off. A depth of 1
    // means the removal joins the batch Unlock has open; outside a batch it would read 0.
    EquipmentEvents::Unequipped.Subscribe([&](const EquipmentAsset*) { depths.push_back(store.BatchDepth()); });
    em->Unlock(E("w1"), true);
    EXPECT_EQ(depths, std::vector<int>{1});  // the unequip ran inside the open transaction
    EXPECT_EQ(store.BatchDepth(), 0);
    EXPECT_FALSE(store.HasKey("equipped_w0"));
    EXPECT_EQ(store.GetInt("equipped_w1"), 1);
    EXPECT_EQ(store.GetInt("unlocked_w1"), 1);
    // Ownership of w0 and wg did not change here, yet both get a key: the save writes the whole
    // owned set, not just the new item.
    EXPECT_EQ(store.GetInt("unlocked_w0"), 1);
    EXPECT_EQ(store.GetInt("unlocked_wg"), 1);

    em->Unequip(EquipmentType::Helmet);
    EXPECT_FALSE(store.HasKey("equipped_h0"));
    EXPECT_EQ(em->GetEquippedOfType(EquipmentType::Helmet), nullptr);
    em->Unequip(EquipmentType::Helmet);  // nothing worn: nothing happens
    EXPECT_EQ(store.GetInt("unlocked_h0"), 1);  // owning is never undone
}

TEST_F(EquipmentTest, UnlockingAnOwnedItemDoesNothing) {
    Start();
    events.clear();
    // wg is owned through the grant, so Unlock does not act on the request to wear it; putting on
    // an owned item is left to Equip.
    em->Unlock(E("wg"), true);
    em->Unlock(nullptr, true);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(em->IsEquipped(E("wg")));
    em->Unlock(E("w2"), false);
    EXPECT_EQ(events, std::vector<std::string>{"*w2"});
    EXPECT_FALSE(em->IsEquipped(E("w2")));
}

TEST_F(EquipmentTest, TheLadderCountsTheHighestTierOwned) {
    Start();
    EXPECT_EQ(em->GetCurrentTierOfType(EquipmentType::Weapon), 0);  // the granted tier -1 item does not count
    // w2 is unlocked without w1, and the tier still becomes 2: the highest owned tier counts
    // despite the gap, and the next item is the one a tier above it.
    em->Unlock(E("w2"), false);
    EXPECT_EQ(em->GetCurrentTierOfType(EquipmentType::Weapon), 2);
    EXPECT_EQ(em->GetNextTierEquipmentOfType(EquipmentType::Weapon), E("w3"));
    EXPECT_TRUE(em->CanUnlockNextTierOfType(EquipmentType::Weapon));
    em->Unlock(E("w3"), false);
    EXPECT_FALSE(em->CanUnlockNextTierOfType(EquipmentType::Weapon));
    EXPECT_EQ(em->GetNextTierEquipmentOfType(EquipmentType::Weapon), nullptr);

    // hg belongs to the type but stays out of the tiered list below.
    EXPECT_EQ(Ids(em->GetEquipmentsOfType(EquipmentType::Helmet)), (std::vector<std::string>{"h0", "h1", "h2", "hg"}));
    EXPECT_EQ(Ids(em->GetEquipmentsOfTypeAndHasTier(EquipmentType::Helmet)),
              (std::vector<std::string>{"h0", "h1", "h2"}));
    EXPECT_EQ(Ids(em->GetEquipmentWithTier(1)), (std::vector<std::string>{"w1", "a1", "h1"}));
    EXPECT_EQ(em->GetFirstTierEquipment(EquipmentType::Armor), E("a0"));
    EXPECT_EQ(em->GetEquipmentOfTypeWithTier(EquipmentType::Armor, 7), nullptr);
}

TEST_F(EquipmentTest, SavedOnPauseAndQuit) {
    Start();
    world().ApplicationPause(false);
    EXPECT_EQ(store.Size(), 0u);
    world().ApplicationPause(true);
    for (const char* key : {"equipped_w0", "equipped_a0", "equipped_h0", "unlocked_w0", "unlocked_a0", "unlocked_h0",
                            "unlocked_wg", "unlocked_hg"})
        EXPECT_EQ(store.GetInt(key), 1) << key;
    // Three worn and five owned items make eight keys. The exact size proves that locked or unworn
    // items leave no zero-valued keys behind.
    EXPECT_EQ(store.Size(), 8u);
}

TEST(EquipmentTexts, BonusKindByType) {
    EXPECT_STREQ(EquipmentAsset::StatBonusTypeAsText(EquipmentType::Weapon), "Speed");
    EXPECT_STREQ(EquipmentAsset::StatBonusTypeAsText(EquipmentType::Armor), "No Bonus");
    EXPECT_STREQ(EquipmentAsset::StatBonusTypeAsText(EquipmentType::Helmet), "Coins");
    // A value outside the enum gets a fallback with a small b, unlike Armor's "No Bonus";
    // EXPECT_STREQ is case-sensitive, so the two texts must stay distinct.
    EXPECT_STREQ(EquipmentAsset::StatBonusTypeAsText(static_cast<EquipmentType>(7)), "No bonus");
}

TEST_F(EquipmentTest, AHeroModelIsCachedUntilItsObjectIsGone) {
    Start();
    sw::GameObject* body = world().Instantiate(content->FindTemplate("test/model_a0"));
    auto* hero = body->AddComponent<HeroEquipementModelRef>();
    // The hero reference previews the first two children of its model.
    sw::GameObject* model = Create("Model");
    Create("Skin", model->transform());
    Create("Rig", model->transform());
    Create("Extra", model->transform());
    // Reflect exposes the component's fields as untyped pointers. The model is set through
    // fields[0], so it has to stay the first reflected field and keep its Ref type, or the cast
    // below would write to the wrong memory.
    sw::FieldCollector fields;
    hero->Reflect(fields);
    *static_cast<sw::Ref<sw::GameObject>*>(fields.fields[0].ptr) = model;

    // The first call builds an inactive holder with Skin and Rig and leaves out Extra, the third
    // child.
    sw::GameObject* first = hero->GetModel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "CachedHeroModel");
    EXPECT_FALSE(first->activeSelf());
    ASSERT_EQ(first->transform()->childCount(), 2);
    EXPECT_EQ(first->transform()->GetChild(0)->name(), "Skin");
    EXPECT_EQ(first->transform()->GetChild(1)->name(), "Rig");
    EXPECT_EQ(hero->GetModel(), first);

    // Once the object is gone, GetModel builds a new one. Finding two children again shows that
    // the first holder had copies: had Skin and Rig been moved into it, they would have gone with
    // it.
    sw::Destroy(first);
    Step(1);
    sw::GameObject* second = hero->GetModel();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "CachedHeroModel");
    EXPECT_EQ(second->transform()->childCount(), 2);

    // A plain reference returns its model as it is.
    EXPECT_EQ(E("w0")->ModelRef()->GetModel()->name(), "Model");
}

}  // namespace
}  // namespace game::testing
