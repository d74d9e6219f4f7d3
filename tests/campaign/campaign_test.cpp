// The campaign content as the game loads it, and one level played by the
// autoplay player through the real executable.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/content/content_db.h"
#include "engine/prefs/prefs.h"
#include "engine/physics/physics.h"
#include "game/equipment/equipment_asset.h"
#include "game/equipment/equipment_manager.h"
#include "game/flow/game_level.h"
#include "game/offers/rv_offer_manager.h"
#include "game/game_types.h"
#include "game/progress/arena_asset.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/shared/player_prefs.h"
#include "game/targets/material_palette.h"
#include "game/targets/targets_types.h"
#include "tests/support/test_world.h"
#include "tools/star_thresholds/star_threshold_tool.h"

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both fall back to "content", a relative path, so the tests
// then depend on the working directory they are started from.
std::string ContentDir() {
    const char* dir = std::getenv("SW_CONTENT_DIR");
    return dir && *dir ? dir : "content";
}

// A file that cannot be opened gives an empty string, not an error. The failure shows up later,
// when the caller parses that string as JSON.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first component of this type anywhere in the scene's object tree.
const nlohmann::json* FindComponent(const nlohmann::json& node, const std::string& type) {
    // The search is depth-first, with an object's own components tried before its children. The
    // returned pointer points into the tree passed in, so that tree must outlive it and stay
    // unmodified.
    if (auto comps = node.find("components"); comps != node.end())
        for (const auto& c : *comps)
            if (c.value("type", "") == type) return &c;
    if (auto kids = node.find("objects"); kids != node.end())
        for (const auto& o : *kids)
            if (const nlohmann::json* found = FindComponent(o, type)) return found;
    return nullptr;
}

class CampaignTest : public sw::testing::TestWorld {};

TEST_F(CampaignTest, EveryArenaOfTheGameSceneHasFiveLevelsThatBuild) {
    // Types are registered before the content is loaded because the JSON names components and
    // assets by type string, and an unregistered name is a load error.
    game::RegisterGameTypes();
    game::RegisterTargetTypes();
    // The physics settings hold the layer names, so they are loaded before the resolver has to
    // answer. A negative layer number means the name is unknown and is passed on as a failed
    // lookup.
    sw::LoadPhysicsSettings(ContentDir() + "/physics.json");
    sw::ContentDb::SetLayerResolver([](std::string_view name, int& layer) {
        layer = sw::LayerMask::NameToLayer(name);
        return layer >= 0;
    });
    // The library is static because the content code is handed its address. It has to stay alive
    // until the pointer is cleared at the end of the test.
    static const sw::AnimationLibrary anims = sw::LoadAnimationLibrary(ContentDir() + "/anim");
    game::UseAnimationLibraryForContent(&anims);
    static const game::MaterialPalette palette = game::MaterialPalette::Load(ContentDir() + "/props/palette.json");
    palette.Install();

    sw::ContentDb content(world());
    content.LoadDirectory(ContentDir());

    // The arenas the game scene plays, in order.
    const nlohmann::json scene = nlohmann::json::parse(ReadFile(fs::path(ContentDir()) / "scenes/game.json"));
    std::vector<std::string> arenaIds;
    // The arena ids are taken from the first component of the object named "Levels". Putting
    // another component in front of it in the scene breaks this lookup.
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == "Levels") arenaIds = o["components"][0]["_arenas"].get<std::vector<std::string>>();
    ASSERT_GE(arenaIds.size(), 4u);

    // Builds a level's stage and checks it has at least one enemy to beat.
    const auto buildsWithEnemies = [&](const game::LevelAsset* level) {
        // A failing ASSERT in here leaves the lambda, not the test, so the caller carries on with
        // the next level. The trace puts the level id into each failure message.
        SCOPED_TRACE(level->id());
        ASSERT_NE(level->LevelTemplate(), nullptr);
        // Three thresholds must rise strictly: 10, 20, 30 passes, while 10, 10, 30 fails the first
        // comparison.
        ASSERT_EQ(level->StarThreshold().size(), 3u);
        EXPECT_LT(level->StarThreshold()[0], level->StarThreshold()[1]);
        EXPECT_LT(level->StarThreshold()[1], level->StarThreshold()[2]);
        sw::GameObject* built = world().Instantiate(level->LevelTemplate());
        ASSERT_NE(built, nullptr);
        const game::GameLevel* gl = built->GetComponent<game::GameLevel>();
        ASSERT_NE(gl, nullptr);
        int enemies = 0;
        // Friendly targets add 0 and the others add 1, so a stage with two friendly targets and
        // one enemy counts 1 and passes. A stage of friendly targets alone counts 0 and fails.
        for (const auto& t : gl->Targets()) {
            ASSERT_NE(t.Get(), nullptr) << "a target reference reads null";
            enemies += t->IsFriendly() ? 0 : 1;
        }
        EXPECT_GE(enemies, 1);
        // The stage is removed at once so that the levels do not pile up in the shared world.
        world().DestroyImmediate(built);
    };

    // Sets drop duplicates, so comparing their size with the number of arenas shows whether two
    // arenas share a name or a background.
    std::set<std::string> names, backgrounds;
    std::set<const game::LevelAsset*> inArenas;
    for (const std::string& id : arenaIds) {
        SCOPED_TRACE(id);
        const game::ArenaAsset* arena = content.Asset<game::ArenaAsset>(id);
        ASSERT_NE(arena, nullptr);
        names.insert(arena->ArenaName());
        backgrounds.insert(arena->ArenaBackground());
        ASSERT_EQ(arena->Levels().size(), 5u);
        for (const game::LevelAsset* level : arena->Levels()) {
            ASSERT_NE(level, nullptr);
            EXPECT_FALSE(level->IsSpecialLevel()) << level->id() << " is special but sits in an arena";
            buildsWithEnemies(level);
            inArenas.insert(level);
        }
    }
    // Four arenas of five levels make 20. The set counts a level listed in two arenas once, so
    // with four arenas a single shared level gives 19 and fails.
    EXPECT_GE(inArenas.size(), 20u);
    EXPECT_EQ(names.size(), arenaIds.size()) << "every arena has its own name";
    EXPECT_EQ(backgrounds.size(), arenaIds.size()) << "every arena has its own background";

    // The boss levels the offers hand out stand outside every arena, pay a
    // bounty and are played like any other level.
    int bosses = 0;
    // Boss levels are in no arena list, so they are found by scanning the campaign directory
    // itself. Subdirectories are not entered.
    for (const auto& file : fs::directory_iterator(fs::path(ContentDir()) / "campaign")) {
        // The last argument turns parse exceptions off: malformed text gives a discarded value,
        // which is not an object and is skipped by the next line.
        const nlohmann::json j = nlohmann::json::parse(ReadFile(file.path()), nullptr, false);
        if (!j.is_object() || j.value("type", "") != "LevelAsset" || !j.value("_isSpecialLevel", false)) continue;
        SCOPED_TRACE(file.path().string());
        const game::LevelAsset* level = content.Asset<game::LevelAsset>(j.value("id", ""));
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(level->IsSpecialLevel());
        // Levels are compared by address, which works because an asset lookup and an arena's list
        // refer to the same object.
        EXPECT_EQ(inArenas.count(level), 0u);
        EXPECT_GT(level->ExtraCoins().Coins, 0);
        EXPECT_FALSE(level->Icon().empty());
        buildsWithEnemies(level);
        ++bosses;
    }
    EXPECT_GE(bosses, 3);

    // Offers over the arena levels alone (every boss offer declined) must
    // complete the weapon and helmet ladders while a level is still left to
    // play with the top items.
    {
        SCOPED_TRACE("equipment offers over the campaign");
        const nlohmann::json* equipmentJson = FindComponent(scene, "EquipmentManager");
        const nlohmann::json* offersJson = FindComponent(scene, "RVOfferManager");
        ASSERT_NE(equipmentJson, nullptr);
        ASSERT_NE(offersJson, nullptr);
        // The two managers as the scene authors them, without the dialogs.
        nlohmann::json offersFields = *offersJson;
        offersFields.erase("_equipmentOfferDialog");
        offersFields.erase("_bossOfferDialog");
        nlohmann::json managersTemplate = nlohmann::json::object();
        managersTemplate["kind"] = "template";
        managersTemplate["name"] = "OfferManagers";
        managersTemplate["components"] =
            nlohmann::json::array({*equipmentJson, nlohmann::json::object({{"type", "LevelManager"}}), offersFields});
        // The path without its extension becomes the template id used below. Build has to run
        // again before the added file can be found.
        content.AddFile("test/offer_managers.json", managersTemplate.dump());
        content.Build();
        sw::MemoryPrefStore store;
        // The memory store is set before the managers are created, so whatever progress they read
        // or write stays inside this block.
        game::PlayerPrefs::SetStore(&store);
        sw::GameObject* managers = world().Instantiate(content.FindTemplate("test/offer_managers"));
        ASSERT_NE(managers, nullptr);
        auto* equipment = managers->GetComponent<game::EquipmentManager>();
        auto* levels = managers->GetComponent<game::LevelManager>();
        auto* offers = managers->GetComponent<game::RVOfferManager>();
        ASSERT_TRUE(equipment && levels && offers);

        const int campaignLevels = static_cast<int>(inArenas.size());
        int topWeaponAfter = 0, topHelmetAfter = 0;
        for (int n = 1; n <= campaignLevels; ++n) {
            // No level is played here. Progress is written straight into the store, and Load makes
            // the level manager pick it up before the offer is asked for.
            store.SetInt("levelsCompleted", n);
            levels->Load();
            if (offers->GetOfferType() != game::RVOfferType::Equipment) continue;
            // Unlocking the item stands for accepting the offer, so the offers of later rounds
            // build on what was gained in earlier ones.
            if (const game::EquipmentAsset* item = offers->GetEquipmentAssetInOffer()) equipment->Unlock(item, false);
            using game::EquipmentType;
            // Zero means "not reached yet", which is why n starts at 1. The first n without a
            // further tier is kept, and later rounds do not overwrite it.
            if (!topWeaponAfter && !equipment->CanUnlockNextTierOfType(EquipmentType::Weapon)) topWeaponAfter = n;
            if (!topHelmetAfter && !equipment->CanUnlockNextTierOfType(EquipmentType::Helmet)) topHelmetAfter = n;
        }
        EXPECT_GT(topWeaponAfter, 0) << "the top weapon is never offered within " << campaignLevels << " levels";
        EXPECT_GT(topHelmetAfter, 0) << "the top helmet is never offered within " << campaignLevels << " levels";
        // The comparison is strict: with 20 levels, completing the ladder after level 19 leaves
        // one to play, while after level 20 none is left. Zero would pass here, so the checks
        // above are needed too.
        EXPECT_LT(topWeaponAfter, campaignLevels);
        EXPECT_LT(topHelmetAfter, campaignLevels);
        // The managers go first, while their store is still set. The store is then detached
        // because it dies at the end of this block.
        world().DestroyImmediate(managers);
        game::PlayerPrefs::SetStore(nullptr);
    }
    // Both are process-wide settings, so they are undone for the tests that run afterwards.
    game::MaterialPalette::Uninstall();
    game::UseAnimationLibraryForContent(nullptr);
}

// The threshold tool reads the campaign as the game does (palette, animation
// library, physics layers): no content errors, and every level follows the rule.
TEST(CampaignStarThresholds, TheToolChecksTheCampaignWithoutContentErrors) {
    std::ostringstream out, err;
    EXPECT_EQ(tools::RunStarThresholdTool({"--content", ContentDir()}, out, err), 0) << out.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "every level follows the star-threshold rule\n");
}

#ifdef SW_STEELWIND_EXE
TEST(CampaignAutoplay, WinsTheFirstLevelHeadless) {
    const fs::path dir = fs::temp_directory_path() / ("sw_campaign_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path report = dir / "report.json";
    fs::create_directories(dir);
    const std::string cmd = std::string(SW_STEELWIND_EXE) + " --headless --autoplay --levels 1 --seed 1 --region other --data-dir '" +
                            (dir / "data").string() + "' --report '" + report.string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir / "out.txt");
    const nlohmann::json r = nlohmann::json::parse(ReadFile(report));
    ASSERT_EQ(r["levels"].size(), 1u);
    EXPECT_EQ(r["levels"][0]["level"], "training_1");
    EXPECT_EQ(r["levels"][0]["outcome"], "won");
    EXPECT_GE(r["levels"][0]["stars"].get<int>(), 1);
    fs::remove_all(dir);
}

// A player's launches draw anew: without --seed, two launches schedule
// different reminder texts (within a few tries).
TEST(CampaignLaunches, WithoutASeedTheRemindersDiffer) {
    const fs::path dir = fs::temp_directory_path() / ("sw_launches_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto reminderTexts = [&](int n) {
        const fs::path data = dir / ("data" + std::to_string(n));
        const std::string quiet = " > '" + (dir / "out.txt").string() + "' 2>&1";
        const std::string exe = std::string(SW_STEELWIND_EXE) + " --data-dir '" + data.string() + "'";
        EXPECT_EQ(std::system((exe + " --headless --seconds 0.1 --region other" + quiet).c_str()), 0);
        EXPECT_EQ(std::system((exe + " --notifications" + quiet).c_str()), 0);
        // "  #1  2027-01-03 15:01:09  [DEFAULT_CHANNEL_ID]  Title — text": the texts, not the times.
        std::string texts, line;
        std::istringstream in(ReadFile(dir / "out.txt"));
        while (std::getline(in, line))
            if (const size_t at = line.find("]  "); at != std::string::npos) texts += line.substr(at) + "\n";
        EXPECT_FALSE(texts.empty());
        return texts;
    };
    const std::string first = reminderTexts(0);
    bool differ = false;
    for (int n = 1; n < 10 && !differ; ++n) differ = reminderTexts(n) != first;
    EXPECT_TRUE(differ) << "ten launches scheduled the same reminders:\n" << first;
    fs::remove_all(dir);
}
#endif

}  // namespace
