#include <gtest/gtest.h>

#include <limits>

#include "engine/core/core.h"
#include "game/progress/level_asset.h"
#include "game/shared/player_prefs.h"
#include "tests/offers/offers_fixture.h"

namespace game::testing {
namespace {

class RVOfferManagerTest : public OffersTest {
protected:
    void SetCompleted(int n) {
        store.SetInt("levelsCompleted", n);
        // Writing the store alone is not enough: the level manager has to load again to take up
        // the new count.
        LevelManager::Instance()->Load();
    }
    // Confirms a result `times` times and lists the item each offer showed.
    std::vector<std::string> EquipmentOffers(int times) {
        std::vector<std::string> shown;
        for (int i = 0; i < times; ++i) {
            // A refused offer is listed as "none" and leaves the panel alone, so it is not
            // mistaken for the item of the round before.
            if (!offers->TryShowOffer()) {
                shown.push_back("none");
                continue;
            }
            shown.push_back(panel->_asset ? panel->_asset->id() : "?");
        }
        return shown;
    }
};

TEST_F(RVOfferManagerTest, WhileFewerThanTwoLevelsAreCompletedEveryConfirmationOffersWeaponThenHelmet) {
    Setup(0);
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        SetCompleted(n);
        EXPECT_EQ(offers->GetOfferType(), RVOfferType::Equipment);
        // Nothing is claimed, so the next tiers stay w1 and h1.
        EXPECT_EQ(EquipmentOffers(4), (std::vector<std::string>{"w1", "h1", "w1", "h1"}));
    }
    // The counter carries on from one completed count to the next: 2 * 4 = 8 offers. Even values
    // ask for a weapon and odd ones for a helmet.
    EXPECT_EQ(offers->currentEquipmentIndex, 8);
    EXPECT_EQ(offers->currentBossLevelIndex, 0);
}

TEST_F(RVOfferManagerTest, OfferTypeFollowsTheCompletedCountTheBossListAndTheLadders) {
    Setup(0, {"la1", "lb1", "boss"});
    // A copy, because the loop below replaces the manager's own list.
    const std::vector<const LevelAsset*> bosses = offers->_bossLevels;
    // The rows fit a boss at multiples of bossAfter and equipment at multiples of 3 or below 2. At
    // 15 both apply and the boss wins, but without a boss list the same count gives equipment. An
    // interval of 0 turns boss offers off, so 10 gives none.
    struct Case {
        int n;
        bool withBosses;
        int bossAfter;
        RVOfferType expected;
    } cases[] = {
        {0, true, 5, RVOfferType::Equipment},   {1, true, 5, RVOfferType::Equipment},
        {2, true, 5, RVOfferType::None},        {3, true, 5, RVOfferType::Equipment},
        {5, true, 5, RVOfferType::Boss},        {5, false, 5, RVOfferType::None},
        {10, true, 5, RVOfferType::Boss},       {15, true, 5, RVOfferType::Boss},
        {15, false, 5, RVOfferType::Equipment}, {6, true, 5, RVOfferType::Equipment},
        {7, true, 5, RVOfferType::None},        {10, true, 0, RVOfferType::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " bosses=" << c.withBosses << " after=" << c.bossAfter);
        SetCompleted(c.n);
        ASSERT_EQ(offers->LevelsCompleted(), c.n);
        offers->_bossLevels = c.withBosses ? bosses : std::vector<const LevelAsset*>{};
        offers->_bossAfter = c.bossAfter;
        EXPECT_EQ(offers->GetOfferType(), c.expected);
        EXPECT_EQ(offers->ShouldShowOffer(), c.expected != RVOfferType::None);
    }
}

TEST_F(RVOfferManagerTest, WithoutBossLevelsNoBossOfferIsEverMade) {
    Setup(0);
    // The range passes 5, 10 and so on up to 30, the counts at which a boss would be due if the
    // list had one.
    for (int n = 0; n <= 30; ++n) {
        SetCompleted(n);
        offers->TryShowOffer();
        EXPECT_NE(offers->GetOfferType(), RVOfferType::Boss) << n;
    }
    EXPECT_EQ(offers->currentBossLevelIndex, 0);
    EXPECT_FALSE(bossDialog->IsOpen());
}

TEST_F(RVOfferManagerTest, BossLevelsAreOfferedInTurnAndStartAgainAfterTheLast) {
    Setup(5, {"la1", "lb1", "boss"});
    std::vector<std::string> shown;
    // The count stays at 5, so each request is for a boss. Round i shows level i % 3, and the
    // seventh, with i = 6, is back at la1.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(offers->TryShowOffer());
        shown.push_back(bossDialog->_asset->id());
        EXPECT_TRUE(bossDialog->IsOpen());
        // The dialog is closed each round, so the open check in the next one cannot pass on a
        // leftover.
        dialogs->TryCloseTop(false);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"la1", "lb1", "boss", "la1", "lb1", "boss", "la1"}));
    // The counter is not wrapped when it is stored; the remainder is taken only when a level is
    // picked.
    EXPECT_EQ(offers->currentBossLevelIndex, 7);
    EXPECT_EQ(offers->currentEquipmentIndex, 0);
}

TEST_F(RVOfferManagerTest, WithEveryWeaponOwnedOnlyHelmetsAreOfferedAndTheIndexStillGrows) {
    Setup(0);
    UnlockAll(EquipmentType::Weapon);
    // The middle offer is the helmet's own turn. The other two are weapon turns that fall to the
    // helmet, as no weapon is left.
    EXPECT_EQ(EquipmentOffers(3), (std::vector<std::string>{"h1", "h1", "h1"}));
    EXPECT_EQ(offers->currentEquipmentIndex, 3);
}

TEST_F(RVOfferManagerTest, WithBothLaddersCompleteNoOfferIsMadeAndTheGameGoesOn) {
    Setup(6);
    UnlockAll(EquipmentType::Weapon);
    UnlockAll(EquipmentType::Helmet);
    for (int n : {6, 0}) {  // 0: the first levels ask for an offer without checking the ladders
        SCOPED_TRACE(n);
        SetCompleted(n);
        // Cleared for each count, so the second pass cannot match the message of the first.
        log.Clear();
        EXPECT_FALSE(offers->TryShowOffer());
        EXPECT_TRUE(log.Contains("No RV Offer available right now!"));
        EXPECT_FALSE(log.Contains("Opening Offering Modal"));
        // An offer that is not made uses up no turn.
        EXPECT_EQ(offers->currentEquipmentIndex, 0);
        EXPECT_EQ(panel->_asset, nullptr);
    }
}

TEST_F(RVOfferManagerTest, CountersAreReadOnCreationAndWrittenOnPauseAndQuit) {
    // Both counters must be stored before Setup, because the manager reads them when it is
    // created.
    store.SetInt("currentBossLevelIndex", 4);
    store.SetInt("currentEquipmentIndex", 9);
    Setup(5, {"la1", "lb1", "boss"});
    EXPECT_EQ(offers->currentBossLevelIndex, 4);
    EXPECT_EQ(offers->currentEquipmentIndex, 9);
    // The offer raises the counter in memory from 4 to 5, and the store lags behind until a pause
    // or quit.
    ASSERT_TRUE(offers->TryShowOffer());
    EXPECT_EQ(bossDialog->_asset->id(), "lb1");  // 4 modulo 3
    EXPECT_EQ(store.GetInt("currentBossLevelIndex", 0), 4);  // not yet written
    offers->OnApplicationPause(false);
    EXPECT_EQ(store.GetInt("currentBossLevelIndex", 0), 4);  // the resume writes nothing
    offers->OnApplicationPause(true);
    EXPECT_EQ(store.GetInt("currentBossLevelIndex", 0), 5);
    // A value that no offer could have produced here proves that quitting writes what is in
    // memory.
    offers->currentEquipmentIndex = 12;
    offers->OnApplicationQuit();
    EXPECT_EQ(store.GetInt("currentEquipmentIndex", 0), 12);
}

TEST_F(RVOfferManagerTest, CountersStartAgainAtZeroPastTheIntegerLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    store.SetInt("currentBossLevelIndex", kMax);
    store.SetInt("currentEquipmentIndex", kMax);
    Setup(5, {"la1", "lb1", "boss"});
    ASSERT_TRUE(offers->TryShowOffer());
    EXPECT_EQ(bossDialog->_asset->id(), "lb1");  // 2147483647 modulo 3
    EXPECT_EQ(offers->currentBossLevelIndex, 0);

    // The largest int is odd: a helmet, then the count starts again at 0 with a weapon.
    SetCompleted(0);
    EXPECT_EQ(EquipmentOffers(2), (std::vector<std::string>{"h1", "w1"}));
    EXPECT_EQ(offers->currentEquipmentIndex, 1);
}

TEST_F(RVOfferManagerTest, TheMatchFindsTheManagerThroughItsOfferGate) {
    Setup(0);
    // The cast compares both sides as the interface, whose address inside the object can differ
    // from that of the manager.
    EXPECT_EQ(Link<IOfferGate>::Get(), static_cast<IOfferGate*>(offers));
    EXPECT_EQ(RVOfferManager::Instance(), offers);
    // Immediate destruction needs no step. The link has to be empty at once, or a caller could
    // reach a deleted manager.
    sw::DestroyImmediate(offers->gameObject());
    EXPECT_EQ(Link<IOfferGate>::Get(), nullptr);
}

}  // namespace
}  // namespace game::testing
