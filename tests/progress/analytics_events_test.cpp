// The analytics events as they reach the social service's log: exact names and
// typed parameters, and failures that never reach the game.
#include <gtest/gtest.h>

#include "game/equipment/upgrade_manager.h"
#include "game/progress/player_character.h"
#include "game/equipment/equipment_asset.h"
#include "game/progress/level_asset.h"
#include "game/services/vedizavized.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

using sw::EventParams;

class AnalyticsTest : public ProgressTest {
protected:
    void SetUp() override {
        AddCampaign();
        AddCatalogue();
        ManagersSpec setup;
        setup.arenas = {"arena_a", "arena_b"};
        setup.items = CatalogueIds();
        setup.upgrade = true;
        setup.startCoins = 200;
        Add("test/managers.json", Managers(setup));
        Build();
        Spawn("test/managers");
        Step(1);
    }
};

TEST_F(AnalyticsTest, TheLogHoldsEveryEventWithItsParameters) {
    const LevelAsset* la2 = Asset<LevelAsset>("la2");
    const LevelAsset* boss = Asset<LevelAsset>("boss");
    Vedizavized::TrackLevelStarted(1, la2);
    Vedizavized::TrackLevelStartedWithTap(1, la2);
    Vedizavized::TrackPressRestartLevel(-1, boss);
    Vedizavized::TrackLevelCompleted(1, la2);
    // The expected parameters hold only levelId: without an asset, realId and isSpecial are left
    // out, not sent empty.
    Vedizavized::TrackLevelFailed(3, nullptr);  // no asset: the index alone
    Vedizavized::TrackUpgradeEquipment(Asset<EquipmentAsset>("h1"));
    Vedizavized::TrackUpgradeEquipment(nullptr);  // swallowed, nothing sent
    // The experience takes the character from level 1 to level 3 in one call. Each level passed
    // sends its own event, first with characterLevel 2 and then with 3.
    PlayerCharacter::INSTANCE()->RecieveExp(260);  // two levels: two events
    UpgradeManager::Instance()->PurchaseScoreGain();

    // Shared by three of the expected events, which differ only in name: started, started with tap
    // and completed.
    const EventParams la2Params = EventParams().Set("levelId", 1).Set("realId", "la2").Set("isSpecial", false);
    // Listed in the order of the calls above, as the comparison goes by index. The upgrade call
    // with a null asset has no entry here.
    const std::vector<std::pair<std::string, EventParams>> expected = {
        {"levelStarted", la2Params},
        {"levelStartedWithTap", la2Params},
        {"levelRestarted", EventParams().Set("levelId", -1).Set("realId", "boss").Set("isSpecial", true)},
        {"levelCompleted", la2Params},
        {"levelFailed", EventParams().Set("levelId", 3)},
        {"upgradeWeapon", EventParams().Set("equipmentLevel", 1).Set("equipmentType", "Helmet")},
        {"upgradeCharacter", EventParams().Set("characterLevel", 2)},
        {"upgradeCharacter", EventParams().Set("characterLevel", 3)},
        {"simpleUpgrade", EventParams().Set("level", 1)},
    };
    const std::vector<sw::SocialEvent> logged = LoggedEvents();
    // Fatal on a mismatch, because the loop below indexes logged by the length of expected.
    ASSERT_EQ(logged.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(logged[i].name, expected[i].first) << i;
        EXPECT_EQ(logged[i].params, expected[i].second) << logged[i].name;
    }
}

TEST_F(AnalyticsTest, AChannelThatCannotWriteNeverStopsPlay) {
    // A log whose writes fail (a full disk).
    const std::filesystem::path full = dataDir / "full";
    std::filesystem::create_directories(full);
    // The link has to be in place before the channel opens its file. /dev/full can be opened like
    // any file but fails every write with "no space left", so Open() succeeds and only the later
    // events fail.
    std::filesystem::create_symlink("/dev/full", full / sw::SocialEvents::kFileName);
    std::string error;
    auto channel = sw::SocialEvents::Open(full, &error);
    ASSERT_TRUE(channel) << error;
    sw::SocialEvents::InstallShared(std::move(channel));
    // Three events that cannot be written, followed by a level-up, must together give one warning,
    // not one each.
    for (int i = 0; i < 3; ++i) Vedizavized::TrackLevelStarted(i, Asset<LevelAsset>("la1"));
    PlayerCharacter::INSTANCE()->RecieveExp(100);
    // The level still rises from 1 to 2 although its event cannot be stored.
    EXPECT_EQ(PlayerCharacter::INSTANCE()->PlayerLevel(), 2);
    EXPECT_EQ(log.Texts(sw::LogLevel::Warning).size(), 1u);  // one warning for the channel

    // The two calls below have no expectations of their own: they must simply return when no
    // channel is installed.
    sw::SocialEvents::InstallShared(nullptr);  // no channel at all
    Vedizavized::TrackSimpleUpgrade(4);
    Vedizavized::TrackLevelCompleted(0, nullptr);
}

}  // namespace
}  // namespace game::testing
