#include <gtest/gtest.h>

#include "engine/tween/tween.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_events.h"
#include "game/equipment/equipment_manager.h"
#include "game/equipment/equipment_model_ref.h"
#include "game/progress/player_character.h"
#include "game/screens/equipment_dialog.h"
#include "tests/screens/screens_fixture.h"

namespace game::testing {
namespace {

class EquipmentDialogTest : public ScreensTest {
protected:
    void Open() {
        BuildScene({"equip_cell", "equipment_dialog"});
        dialog = Spawn("ui/screens/equipment_dialog", canvas->transform())->GetComponent<UIEquipmentDialog>();
        // A failure here leaves Open but not the test that called it.
        ASSERT_NE(dialog, nullptr);
        Step();
        dialog->Open();
        // The dialog gets half a second to finish opening before its grids are looked up.
        StepSeconds(0.5f);
        // The names must stand in the numeric order of EquipmentType, because Ids uses the type as
        // an index into this list.
        for (const char* grid : {"Weapons", "Armors", "Helmets"})
            grids.push_back(dialog->transform()->Find(grid)->gameObject()->GetComponent<UIEquipmentGridContent>());
        // An error logged while the scene is built or the dialog opens fails each test that calls
        // Open.
        EXPECT_EQ(log.Texts(sw::LogLevel::Error), std::vector<std::string>{});
}
    // The search covers the three grids, so a test can name an item by its id alone.
    UIEquipListItem* Cell(const std::string& id) {
        for (UIEquipmentGridContent* g : grids)
            for (const auto& c : g->cells)
                if (c->_asset->Id() == id) return c.Get();
        ADD_FAILURE() << "no cell " << id;
        return nullptr;
    }
    std::vector<std::string> Ids(EquipmentType type) {
        std::vector<std::string> ids;
        for (const auto& c : grids[static_cast<size_t>(type)]->cells) ids.push_back(c->_asset->Id());
        return ids;
    }
    // Holders and bonus lines are indexed by type in the same way as the grids.
    sw::Transform* Holder(EquipmentType type) { return dialog->_previewHolders[static_cast<size_t>(type)].Get(); }
    std::string Bonus(EquipmentType type) { return dialog->_statLbl[static_cast<size_t>(type)]->text; }
    static bool Selected(const UIEquipListItem* c) { return c->_selectedImg->activeSelf(); }
    static bool LockShown(const UIEquipListItem* c) { return c->_lockedImg->activeSelf(); }

    UIEquipmentDialog* dialog = nullptr;
    std::vector<UIEquipmentGridContent*> grids;
};

TEST_F(EquipmentDialogTest, GridsListTheirTypeByTierAndCellsShowOwnershipAndTheWornItem) {
    Open();
    EXPECT_EQ(Ids(EquipmentType::Weapon), (std::vector<std::string>{"wg", "w0", "w1", "w2", "w3"}));
    EXPECT_EQ(Ids(EquipmentType::Armor), (std::vector<std::string>{"a0", "a1", "a2"}));
    EXPECT_EQ(Ids(EquipmentType::Helmet), (std::vector<std::string>{"hg", "h0", "h1", "h2"}));
    EquipmentManager* em = EquipmentManager::Instance();
    // Each cell is compared with what the manager says about its item: the mark follows wearing,
    // while the lock and the icon are opposites that follow ownership.
    for (UIEquipmentGridContent* g : grids)
        for (const auto& c : g->cells) {
            SCOPED_TRACE(c->_asset->Id());
            EXPECT_EQ(Selected(c.Get()), em->IsEquipped(c->_asset));
            EXPECT_EQ(LockShown(c.Get()), !em->IsUnlocked(c->_asset));
            EXPECT_EQ(c->_icon->enabled(), em->IsUnlocked(c->_asset));
        }
    // The loop above would also pass if nothing were owned, so these pin known states: w0 is worn,
    // wg is owned but not worn, and w1 is locked.
    EXPECT_TRUE(Selected(Cell("w0")));
    EXPECT_FALSE(Selected(Cell("wg")));
    EXPECT_FALSE(LockShown(Cell("wg")));
    EXPECT_TRUE(LockShown(Cell("w1")));
    // The worn items (the first tiers, no bonus) are previewed with their lines.
    for (EquipmentType type : {EquipmentType::Weapon, EquipmentType::Armor, EquipmentType::Helmet}) {
        // Exactly one child means that a preview was built and no earlier one was left beside it.
        EXPECT_EQ(Holder(type)->childCount(), 1);
        EXPECT_EQ(Bonus(type), "No bonus");
    }
}

TEST_F(EquipmentDialogTest, TappingALockedCellChangesNothingAndPlaysNoSound) {
    Open();
    // Cleared after opening, so that sounds from the opening are not blamed on the tap.
    sounds.played.clear();
    const std::vector<const EquipmentAsset*> before = EquipmentManager::Instance()->CurrentlyEquipped();
    // The object itself is remembered, because a rebuilt preview would look the same and only its
    // identity would differ.
    sw::GameObject* weaponPreview = Holder(EquipmentType::Weapon)->GetChild(0)->gameObject();
    Cell("w2")->gameObject()->GetComponent<sw::Button>()->Press();
    Step();
    EXPECT_EQ(EquipmentManager::Instance()->CurrentlyEquipped(), before);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_FALSE(Selected(Cell("w2")));
    EXPECT_TRUE(LockShown(Cell("w2")));
    EXPECT_EQ(Holder(EquipmentType::Weapon)->GetChild(0)->gameObject(), weaponPreview);
    // An icon scale of 1 shows that no punch was running.
    EXPECT_FLOAT_EQ(Cell("w2")->_icon->transform()->localScale().x, 1.0f);
}

// A tap names the item: what it gives when owned, how it is won when locked.
TEST_F(EquipmentDialogTest, ATappedCellNamesItsItemAndHowALockedOneIsWon) {
    Open();
    const auto info = [&](const char* id) {
        Cell(id)->gameObject()->GetComponent<sw::Button>()->Press();
        Step();
        return dialog->_infoLbl->text;
    };
    const auto title = [&](const char* id) { return Asset<EquipmentAsset>(id)->Title(); };
    EXPECT_EQ(info("w2"), title("w2") + ": won with a video when offered between levels");
    EXPECT_EQ(info("h2"), title("h2") + ": won with a video when offered between levels");
    EXPECT_EQ(info("a1"), title("a1") + ": comes with a character level-up");
    EXPECT_EQ(info("w0"), title("w0") + ": no bonus");
    EquipmentManager::Instance()->Unlock(Asset<EquipmentAsset>("h1"), false);
    EXPECT_EQ(info("h1"), title("h1") + ": +20 Coins");
}

TEST_F(EquipmentDialogTest, EquippingAHelmetPunchesOnlyItsCellAndReplacesOnlyTheHelmetPreviewAndLine) {
    Open();
    EquipmentManager* em = EquipmentManager::Instance();
    // Passing false unlocks the item without equipping it, which leaves the equipping to the
    // button press below.
    em->Unlock(Asset<EquipmentAsset>("h1"), false);
    EXPECT_FALSE(LockShown(Cell("h1")));  // the unlock reaches the cell
    sw::GameObject* weaponPreview = Holder(EquipmentType::Weapon)->GetChild(0)->gameObject();
    sw::GameObject* helmetPreview = Holder(EquipmentType::Helmet)->GetChild(0)->gameObject();
    const std::string weaponLine = Bonus(EquipmentType::Weapon);

    Cell("h1")->gameObject()->GetComponent<sw::Button>()->Press();
    Step(6);  // into the punch
    EXPECT_TRUE(Selected(Cell("h1")));
    EXPECT_FALSE(Selected(Cell("h0")));
    EXPECT_TRUE(Selected(Cell("w0")));
    // The check asks just for some change of scale, so it does not depend on the punch's exact
    // curve at this frame.
    EXPECT_NE(Cell("h1")->_icon->transform()->localScale().x, 1.0f);
    for (UIEquipmentGridContent* g : grids)
        for (const auto& c : g->cells)
            if (c->_asset->Id() != "h1") {
                EXPECT_FLOAT_EQ(c->_icon->transform()->localScale().x, 1.0f) << c->_asset->Id();
            }
    EXPECT_EQ(Holder(EquipmentType::Helmet)->childCount(), 1);
    // One child that is not the old one means the helmet preview was replaced, not added to.
    EXPECT_NE(Holder(EquipmentType::Helmet)->GetChild(0)->gameObject(), helmetPreview);
    EXPECT_EQ(Holder(EquipmentType::Weapon)->GetChild(0)->gameObject(), weaponPreview);
    EXPECT_EQ(Bonus(EquipmentType::Helmet), "+20 <color=black>Coins</color>");
    EXPECT_EQ(Bonus(EquipmentType::Weapon), weaponLine);
    // By now the punch must have ended and put the scale back to exactly 1.
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(Cell("h1")->_icon->transform()->localScale().x, 1.0f);
}

TEST_F(EquipmentDialogTest, CellsWithoutAnIconSpriteShowADrawnStandInForTheirType) {
    Open();
    EXPECT_EQ(Cell("w1")->_icon->spriteName, "swords");  // the test items name no icon
    EXPECT_EQ(Cell("a1")->_icon->spriteName, "shield");
    EXPECT_EQ(Cell("h1")->_icon->spriteName, "ring");
}

TEST_F(EquipmentDialogTest, BonusLinesReadNoBonusAtZeroAndThePlusFormOtherwise) {
    Open();
    struct Case {
        const char* id;
        const char* line;
    } cases[] = {{"a0", "No bonus"}, {"w0", "No bonus"}, {"w1", "+150 <color=black>Speed</color>"},
                 {"h2", "+40 <color=black>Coins</color>"}};
    // The line is worked out from the asset alone, so items that are still locked, such as w1, can
    // be asked about too.
    for (const Case& c : cases) EXPECT_EQ(UIEquipmentDialog::BonusLine(*Asset<EquipmentAsset>(c.id)), c.line) << c.id;
}

TEST_F(EquipmentDialogTest, AnInactiveDialogStopsFollowingEquipsAndAPreviewWindowShowsTheLastEquipped) {
    Open();
    sw::GameObject* win = Create("PreviewWindow");
    sw::GameObject* holder = world().CreateGameObject("Holder", win->transform());
    auto* window = win->AddComponent<UIPreviewWindow>();
    window->equipmentHolder = holder->transform();
    // The window gets a frame of its own before the dialog closes, and so is already running when
    // the equips below happen.
    Step();
    dialogs->TryCloseTop(false);
    StepSeconds(0.5f);
    // The rest of the test means something only if the dialog is really inactive, so it stops here
    // otherwise.
    ASSERT_FALSE(dialog->gameObject()->activeInHierarchy());
    const std::string helmetLine = Bonus(EquipmentType::Helmet);
    EquipmentManager* em = EquipmentManager::Instance();
    em->Unlock(Asset<EquipmentAsset>("h2"), true);
    Step();
    // A dialog that still listened would now show the +40 line of h2.
    EXPECT_EQ(Bonus(EquipmentType::Helmet), helmetLine);
    ASSERT_NE(window->current.Get(), nullptr);
    EXPECT_EQ(holder->transform()->childCount(), 1);
    em->Unlock(Asset<EquipmentAsset>("w1"), true);
    Step();
    // The second item is a weapon and the first was a helmet, yet the window still holds one
    // preview: it keeps a single item whatever the type.
    EXPECT_EQ(holder->transform()->childCount(), 1);
    EXPECT_EQ(window->current->transform()->parent(), holder->transform());
}

// Items won while the dialog is closed — a claimed offer's weapon, a
// level-up's armour — show when it opens again.
TEST_F(EquipmentDialogTest, ReopenedAfterItemsWereWonItShowsWhatIsWorn) {
    Open();
    dialogs->TryCloseTop(false);
    StepSeconds(0.5f);
    ASSERT_FALSE(dialog->gameObject()->activeInHierarchy());
    PlayerCharacter::INSTANCE()->UnlockEquipmentAndPlayEffects(Asset<EquipmentAsset>("w1"));  // the offer's claim
    EquipmentManager::Instance()->Unlock(Asset<EquipmentAsset>("a1"), true);                 // a level-up's armour
    Step();

    dialog->Open();
    StepSeconds(0.5f);
    ASSERT_TRUE(dialog->gameObject()->activeInHierarchy());
    for (const char* id : {"w1", "a1", "h0"}) {
        SCOPED_TRACE(id);
        const EquipmentAsset* item = Asset<EquipmentAsset>(id);
        sw::Transform* holder = Holder(item->Type());
        ASSERT_EQ(holder->childCount(), 1);
        EXPECT_EQ(holder->GetChild(0)->gameObject()->name(), item->ModelRef()->GetModel()->name());
        EXPECT_EQ(Bonus(item->Type()), UIEquipmentDialog::BonusLine(*item));
        EXPECT_TRUE(Selected(Cell(id)));
        EXPECT_FALSE(LockShown(Cell(id)));
    }
    EXPECT_EQ(Bonus(EquipmentType::Weapon), "+150 <color=black>Speed</color>");
    EXPECT_FALSE(Selected(Cell("w0")));
}

TEST_F(EquipmentDialogTest, DestroyedCellsAndDialogLeaveTheEquipmentEvents) {
    Open();
    // Counts are taken after opening and compared by difference, so listeners that belong to
    // neither the dialog nor its cells do not matter.
    const size_t equipped = EquipmentEvents::Equipped.ListenerCount();
    const size_t unlocked = EquipmentEvents::Unlocked.ListenerCount();
    size_t cells = 0;
    for (UIEquipmentGridContent* g : grids) cells += g->cells.size();
    sw::DestroyImmediate(dialog->gameObject());
    // Each cell listens to both events, while the dialog itself listens to Equipped alone. With 5
    // + 3 + 4 = 12 cells, Equipped loses 13 listeners and Unlocked 12.
    EXPECT_EQ(EquipmentEvents::Equipped.ListenerCount(), equipped - cells - 1);
    EXPECT_EQ(EquipmentEvents::Unlocked.ListenerCount(), unlocked - cells);
    EquipmentManager::Instance()->Unlock(Asset<EquipmentAsset>("w1"), true);  // reaches nothing destroyed
}

}  // namespace
}  // namespace game::testing
