// The stat bonuses taken from the worn items, and the score-gain upgrade
// bought with coins.
#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/equipment/equipment_manager.h"
#include "game/equipment/stat_manager.h"
#include "game/equipment/upgrade_manager.h"
#include "game/progress/player_character.h"
#include "game/services/vedizavized.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

class UpgradeTest : public ProgressTest {
protected:
    void Start(int coins, const std::function<void()>& seed = {}) {
        AddCatalogue();
        ManagersSpec setup;
        setup.levels = setup.score = false;
        setup.upgrade = true;
        setup.items = CatalogueIds();
        setup.startCoins = coins;
        Add("test/managers.json", Managers(setup));
        Build();
        if (seed) seed();
        Launch();
    }
    // The managers as a launch builds them, on whatever the store holds.
    void Launch() {
        if (managers) sw::DestroyImmediate(managers);
        managers = Spawn("test/managers");
        Step(1);
        player = PlayerCharacter::INSTANCE();
        upgrade = UpgradeManager::Instance();
        stats = StatManager::Instance();
        ASSERT_TRUE(player && upgrade && stats);
    }
    bool Interactable() const { return upgrade->GetComponent<sw::Button>()->interactable; }
    sw::Text* Label(const char* path) const {
        return upgrade->transform()->Find(path)->gameObject()->GetComponent<sw::Text>();
    }

    sw::GameObject* managers = nullptr;
    PlayerCharacter* player = nullptr;
    UpgradeManager* upgrade = nullptr;
    StatManager* stats = nullptr;
};

TEST_F(UpgradeTest, BonusesAreAssignedFromTheWornItems) {
    Start(0);
    EquipmentManager* em = EquipmentManager::Instance();
    stats->RefreshEquippedStats();
    EXPECT_EQ(stats->FlyingSpeedBonus(), 0.0f);
    EXPECT_EQ(stats->CurrencyGainBonus(), 0.0f);
    em->Unlock(Asset<EquipmentAsset>("w1"), true);
    em->Unlock(Asset<EquipmentAsset>("h2"), true);
    EXPECT_EQ(stats->FlyingSpeedBonus(), 0.0f);  // only at the next level start
    stats->RefreshEquippedStats();
    EXPECT_EQ(stats->FlyingSpeedBonus(), 150.0f);
    EXPECT_EQ(stats->CurrencyGainBonus(), 40.0f);
    // h0 is owned since the first start, so Equip accepts it, and it replaces h2 with its bonus of
    // 40.
    em->Equip(Asset<EquipmentAsset>("h0"));
    stats->RefreshEquippedStats();
    EXPECT_EQ(stats->CurrencyGainBonus(), 0.0f);  // assigned, not summed
    EXPECT_EQ(stats->ScoreGainBonus(), 0.0f);
}

TEST_F(UpgradeTest, ThePriceClimbsAndTheButtonNeedsMoreThanThePrice) {
    // The boundary is strict: at a price of 50, exactly 50 coins leave the button off and 51 turn
    // it on.
    const struct {
        int coins;
        bool interactable;
    } cases[] = {{50, false}, {51, true}, {0, false}, {-5, false}};
    Start(0);
    for (const auto& c : cases) {
        player->SetPlayerCoins(c.coins);
        upgrade->UpdateScoreGain();
        EXPECT_EQ(Interactable(), c.interactable) << c.coins;
        EXPECT_EQ(Label("Cost")->color, c.interactable ? sw::Color::white() : sw::Color::red());
        EXPECT_EQ(Label("Caption")->text, "Upgrade");
        EXPECT_EQ(Label("Cost")->text, "50");
    }

    player->SetPlayerCoins(1000);
    std::vector<int> prices;
    for (int i = 0; i < 3; ++i) {
        // The price is read before buying, as a purchase moves it on: 50 plus 6 per step taken
        // gives 50, 56, 62 and then 68.
        prices.push_back(upgrade->ScoreGainCost());
        upgrade->PurchaseScoreGain();
    }
    EXPECT_EQ(prices, (std::vector<int>{50, 56, 62}));
    EXPECT_EQ(player->PlayerCoins(), 1000 - 50 - 56 - 62);
    EXPECT_EQ(Label("Cost")->text, "68");
    // Three purchases at 3 points each.
    EXPECT_EQ(stats->ScoreGainBonus(), 9.0f);
    EXPECT_EQ(sounds.Count("upgrade"), 3);
    EXPECT_EQ(store.GetInt("scoreGainUpgradeLevel"), 3);
    EXPECT_EQ(store.GetInt("playerCoins"), 832);  // the purse goes with the step, in one transaction
    // The decorative label and the effect at the gladiator.
    sw::Transform* labels = upgrade->transform()->Find("Labels");
    ASSERT_EQ(labels->childCount(), 3);
    const std::string text = labels->GetChild(0)->gameObject()->GetComponent<sw::Text>()->text;
    EXPECT_TRUE(text.rfind("+", 0) == 0 && (text.ends_with(" Power") || text.ends_with(" Score") || text.ends_with(" Fame")))
        << text;
    EXPECT_NE(world().Find("UpgradeVfx"), nullptr);
    // At 2.1 s the effect's 2 s are over while the labels, with 2.2 s to fade, still exist; the
    // further 0.2 s below passes their end as well.
    StepSeconds(2.1);
    EXPECT_EQ(world().Find("UpgradeVfx"), nullptr);  // destroyed after 2 s
    EXPECT_LT(labels->GetChild(2)->gameObject()->GetComponent<sw::Text>()->color.a, 0.1f);  // fading over 2.2 s
    StepSeconds(0.2);
    EXPECT_EQ(labels->childCount(), 0);  // and gone once faded
}

TEST_F(UpgradeTest, BoughtStepsStayBoughtAcrossLaunches) {
    Start(200);
    upgrade->PurchaseScoreGain();
    upgrade->PurchaseScoreGain();
    ASSERT_EQ(stats->ScoreGainBonus(), 6.0f);

    Launch();
    EXPECT_EQ(upgrade->ScoreGainUpgradeLevel(), 2);
    EXPECT_EQ(stats->ScoreGainBonus(), 6.0f);  // the coins paid keep paying
    EXPECT_EQ(upgrade->ScoreGainCost(), 62);
    EXPECT_EQ(Label("Cost")->text, "62");
    EXPECT_EQ(player->PlayerCoins(), 200 - 50 - 56);
    EXPECT_TRUE(Interactable());
    upgrade->PurchaseScoreGain();
    EXPECT_EQ(stats->ScoreGainBonus(), 9.0f);
    EXPECT_EQ(upgrade->ScoreGainCost(), 68);
    EXPECT_FALSE(Interactable());  // 32 coins left; refreshed through UpdateCoins too
    std::vector<int> levels;
    for (const sw::SocialEvent& e : LoggedEvents())
        if (e.name == "simpleUpgrade") levels.push_back(std::get<int>(*e.params.Find("level")));
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
}

TEST_F(UpgradeTest, AStoredStepCountSetsPriceAndBonus) {
    Start(100, [this] { store.SetInt("scoreGainUpgradeLevel", 5); });
    EXPECT_EQ(upgrade->ScoreGainCost(), 80);
    EXPECT_EQ(stats->ScoreGainBonus(), 15.0f);
}

TEST_F(UpgradeTest, AtTheIntegerLimitThePriceStaysThereAndIsNeverAffordable) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // Six times the stored count is past the limit.
    Start(kMax, [&] { store.SetInt("scoreGainUpgradeLevel", kMax / 6 + 1); });
    EXPECT_EQ(upgrade->ScoreGainCost(), kMax);
    EXPECT_EQ(Label("Cost")->text, "2147483647");
    EXPECT_FALSE(Interactable());  // the purse must hold more than the price
}

TEST(BonusText, ReadsPlusANumberAndAWord) {
    std::set<std::string> words;
    // With 200 draws a missing word is practically impossible if the three are about equally
    // likely.
    for (int i = 0; i < 200; ++i) {
        const std::string t = UpgradeManager::GetRandomBonusText();
        ASSERT_EQ(t[0], '+');
        const int n = t[1] - '0';
        EXPECT_TRUE(n >= 1 && n <= 9) << t;
        // Position 3 follows the plus, one digit and a space. A number such as 10 would pass the
        // digit check above but shift the word, and the set comparison would fail.
        words.insert(t.substr(3));
    }
    EXPECT_EQ(words, (std::set<std::string>{"Power", "Score", "Fame"}));
}

}  // namespace
}  // namespace game::testing
