// The level catalogue: starting levels, recording results, the level events,
// the next level, unlocking, numbering, saving — and surviving a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "game/equipment/equipment_manager.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "game/progress/player_character.h"
#include "game/progress/score_manager.h"
#include "game/shared/player_prefs.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

class LevelTest : public ProgressTest {
protected:
    // Brings up the level managers in a fixed order: content first, then seed, then the spawn. The
    // seed has to run before the spawn because saved progress is read while the managers are
    // created. The listeners are added last, so events raised during creation would not be in the
    // list.
    void Start(const std::function<void()>& seed = {}, const std::vector<std::string>& arenas = {"arena_a", "arena_b"}) {
        AddCampaign();
        ManagersSpec setup;
        setup.arenas = arenas;
        // Leaves out the equipment, player and stats parts, which the level tests do not use.
        setup.equipment = setup.player = setup.stats = false;
        Add("test/managers.json", Managers(setup));
        Build();
        if (seed) seed();
        Spawn("test/managers");
        levels = LevelManager::Instance();
        ASSERT_NE(levels, nullptr);
        // All the listeners append to one list, so a test can check the order between different
        // kinds of event as well as their number.
        LevelEvents::LevelStarted.Subscribe([this](const LevelAsset* l) { events.push_back("started " + l->Id()); });
        LevelEvents::LevelCompleted.Subscribe([this](const LevelAsset* l) { events.push_back("completed " + l->Id()); });
        LevelEvents::LevelUnlocked.Subscribe([this](const LevelAsset* l) { events.push_back("unlocked " + l->Id()); });
        LevelEvents::ArenaUnlocked.Subscribe([this](const ArenaAsset* a) { events.push_back("arena " + a->Id()); });
        LevelEvents::NoMoreLevels.Subscribe([this] { events.push_back("no more levels"); });
    }
    LevelAsset* L(const char* id) { return Asset<LevelAsset>(id); }

    LevelManager* levels = nullptr;
    std::vector<std::string> events;
};

TEST_F(LevelTest, AFirstStartPlaysTheFirstLevelOfTheFirstArena) {
    Start();
    std::vector<std::string> created;
    // Kept in a list of its own, as it reports the built stage object and not a level asset.
    LevelManager::LevelSceneCreated.Subscribe([&](sw::GameObject* g) { created.push_back(g->name()); });
    levels->LoadCurrent();
    EXPECT_EQ(levels->GetCurrentLevelAsset(), L("la1"));
    EXPECT_EQ(events, std::vector<std::string>{"started la1"});
    EXPECT_EQ(created, std::vector<std::string>{"Stage_la1"});
    EXPECT_EQ(store.GetString("lastNormalLevelId"), "la1");
    // The stage is built under the level parent; the meter takes the thresholds.
    sw::Transform* parent = world().Find("Managers/Levels/LevelParent")->transform();
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(levels->CurrentLevelInstance(), parent->GetChild(0)->gameObject());
    EXPECT_EQ(ScoreManager::INSTANCE()->StarThresholds(), (std::array<int, 3>{16, 32, 50}));
    for (const LevelAsset* l : levels->AllLevels()) {
        EXPECT_EQ(l->SavedData(), LevelSaveData{}) << l->Id();
        // With no stars anywhere, only the first level is open.
        EXPECT_EQ(levels->IsUnlocked(l), l == L("la1")) << l->Id();
    }
    EXPECT_EQ(levels->LevelsCompleted(), 0);

    // Starting another level replaces the stage.
    levels->StartLevel(L("la2"));
    // Counted after a step: there must still be one child, the new stage in place of the old one
    // and not beside it.
    Step(1);
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(parent->GetChild(0)->name(), "Stage_la2");
}

TEST_F(LevelTest, AStoredLevelIdThatNoLongerExistsStartsFromTheBeginning) {
    // The stored id matches no level asset, so loading falls back to la1 instead of ending up
    // without a level.
    Start([this] { store.SetString("lastNormalLevelId", "removed_level"); });
    levels->LoadCurrent();
    EXPECT_EQ(levels->GetCurrentLevelAsset(), L("la1"));
}

TEST_F(LevelTest, EachFieldKeepsItsOwnBest) {
    Start();
    levels->StartLevel(L("la2"));
    levels->CompleteCurrentLevel({3, 60});
    // Stars and score are merged separately: {3, 60} followed by {1, 90} leaves {3, 90}, a pair
    // that no single attempt reached.
    levels->CompleteCurrentLevel({1, 90});  // fewer stars, higher score
    EXPECT_EQ(L("la2")->SavedData(), (LevelSaveData{3, 90}));
    // A result of zeros raises the counter to 3 and sends the same events, but cannot lower the
    // stored bests.
    levels->CompleteCurrentLevel({0, 0});  // a lost attempt counts as well
    EXPECT_EQ(levels->LevelsCompleted(), 3);
    // "unlocked la3" comes with each completion, even when la3 has been announced before, so
    // listeners must cope with repeats.
    EXPECT_EQ(events, (std::vector<std::string>{"started la2", "completed la2", "unlocked la3", "completed la2",
                                                "unlocked la3", "completed la2", "unlocked la3"}));
}

TEST_F(LevelTest, ArenaAndCampaignEnds) {
    Start();
    // la3 is the last level of arena_a. Completing it announces the next arena first and then that
    // arena's first level, lb1.
    levels->StartLevel(L("la3"));
    EXPECT_FALSE(levels->ThereAreNoMoreLevels());
    levels->CompleteCurrentLevel({2, 100});
    EXPECT_EQ(levels->GetNextLevelAsset(), L("lb1"));
    levels->StartLevel(L("lb2"));
    EXPECT_TRUE(levels->ThereAreNoMoreLevels());
    levels->CompleteCurrentLevel({1, 40});
    EXPECT_EQ(events, (std::vector<std::string>{"started la3", "completed la3", "arena arena_b", "unlocked lb1",
                                                "started lb2", "completed lb2", "no more levels"}));
    // Completing the last level raises the event but does not log this line. It appears once the
    // next level is asked for, which then wraps round to la1.
    EXPECT_FALSE(log.Contains("NO MORE LEVELS, STARTING OVER"));
    EXPECT_EQ(levels->GetNextLevelAsset(), L("la1"));
    EXPECT_TRUE(log.Contains("NO MORE LEVELS, STARTING OVER"));
    EXPECT_EQ(L("la3")->SavedData().Stars, 2);  // stars are kept for the next round
}

TEST_F(LevelTest, ASpecialLevelStandsOutsideTheCampaign) {
    Start();
    levels->StartLevel(L("la2"));
    // The special level becomes the current one but leaves the last normal level at la2, in memory
    // as well as in the store.
    levels->StartLevel(L("boss"));
    EXPECT_EQ(levels->LastNormalLevelId(), "la2");
    EXPECT_EQ(store.GetString("lastNormalLevelId"), "la2");
    // Having no place in any arena, the special level gets the number -1 and no arena.
    EXPECT_EQ(levels->GetArtificialIndexForCurrentLevel(), -1);
    EXPECT_EQ(levels->CurrentArena(), nullptr);
    // Drops the two start events, so the list shows only what the completion raises: no unlock
    // follows a special level.
    events.clear();
    levels->CompleteCurrentLevel({3, 150});
    EXPECT_EQ(events, std::vector<std::string>{"completed boss"});
    EXPECT_EQ(levels->GetNextLevelAsset(), L("la3"));  // on from the last normal level
}

TEST_F(LevelTest, ANormalLevelOutsideEveryArenaUnlocksNothing) {
    // Must be added before Start(), which builds the content. The level is a normal one but is
    // listed in no arena.
    Add("test/levels/stray.json", LevelJson("stray", {16, 32, 50}, "test/stages/la1"));
    Start();
    levels->StartLevel(Asset<LevelAsset>("stray"));
    events.clear();
    levels->CompleteCurrentLevel({1, 20});
    EXPECT_EQ(events, std::vector<std::string>{"completed stray"});
    EXPECT_TRUE(log.Contains("This shouldn't be possible. Check logics!!!"));
    // With no position to go on from, the next level is the first of the campaign.
    EXPECT_EQ(levels->GetNextLevelAsset(), L("la1"));
}

TEST_F(LevelTest, LevelsAreNumberedAcrossArenasByFirstPosition) {
    // arena_c repeats la2 and lb1 between the other two arenas, which puts both levels in the list
    // twice.
    Add("test/arenas/arena_c.json", ArenaJson("arena_c", {"la2", "lb1"}));
    Start({}, {"arena_a", "arena_c", "arena_b"});
    EXPECT_EQ(levels->GetArtificialIndexOfLevel(L("la1")), 0);
    EXPECT_EQ(levels->GetArtificialIndexOfLevel(L("la3")), 2);
    // Laid end to end the arenas read la1, la2, la3, la2, lb1, lb1, lb2. The first position
    // counts, so lb1 is 4; the repeats still use up numbers, so lb2 is 6.
    EXPECT_EQ(levels->GetArtificialIndexOfLevel(L("lb1")), 4);
    EXPECT_EQ(levels->GetArtificialIndexOfLevel(L("lb2")), 6);
    // The first arena that lists the level is returned, not arena_c, which lists it too.
    EXPECT_EQ(levels->GetArenaForLevel(L("la2"))->Id(), "arena_a");
    EXPECT_EQ(levels->GetLevelAssetById("lb1"), L("lb1"));
    EXPECT_EQ(levels->GetLevelAssetById("nope"), nullptr);
    // arena_b comes last in the list given to Start(), so nothing follows it.
    EXPECT_EQ(levels->GetNextArena(Asset<ArenaAsset>("arena_b")), nullptr);
}

TEST_F(LevelTest, UnlockingFollowsTheStars) {
    Start();
    levels->StartLevel(L("la1"));
    levels->CompleteCurrentLevel({2, 40});
    EXPECT_TRUE(levels->IsUnlockedSimple(L("la1")));
    // The simple test refuses la2, which has no stars yet. IsUnlocked below lets it through as the
    // first level without stars, but still refuses la3.
    EXPECT_FALSE(levels->IsUnlockedSimple(L("la2")));
    EXPECT_EQ(levels->GetNextLevelAssetWithZeroStars(), L("la2"));
    EXPECT_TRUE(levels->IsUnlocked(L("la2")));
    EXPECT_FALSE(levels->IsUnlocked(L("la3")));
    EXPECT_EQ(Asset<ArenaAsset>("arena_a")->TotalCollectedStars(), 2);
    // Three levels with three stars each.
    EXPECT_EQ(Asset<ArenaAsset>("arena_a")->TotalAvailableStars(), 9);

    levels->UnlockAllLevels();
    EXPECT_TRUE(log.Contains("clearing level: Stage_lb2"));
    // Every level is given three stars and a score of 999, and this is saved at once. No level
    // without stars is left, hence the null below.
    EXPECT_EQ(store.GetString("lb2"), R"({"Stars":3,"Score":999})");
    EXPECT_EQ(levels->GetNextLevelAssetWithZeroStars(), nullptr);
}

TEST_F(LevelTest, ProgressIsSavedOnPauseAndLoadedAtCreation) {
    Start([this] {
        // The fields are in a different order from the one the game writes, and one of them is
        // unknown; the record must load all the same.
        store.SetString("la3", R"({"Score":180,"Stars":3,"Extra":1})");
        store.SetString("lb1", "{not json");
        store.SetInt("levelsCompleted", 12);
        store.SetString("lastNormalLevelId", "la3");
    });
    EXPECT_EQ(L("la3")->SavedData(), (LevelSaveData{3, 180}));
    EXPECT_EQ(L("lb1")->SavedData(), LevelSaveData{});  // a broken record falls back, with an error naming the key
    bool named = false;
    // Only the key is looked for, so the wording of the error may change as long as it says which
    // record is broken.
    for (const std::string& e : log.Texts(sw::LogLevel::Error)) named = named || e.find("lb1") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(levels->LevelsCompleted(), 12);
    EXPECT_EQ(levels->GetCurrentLevelAsset(), L("la3"));

    // With false the change stays in memory; the store has no la1 until the pause below saves it.
    L("la1")->SetSavedData({1, 20}, false);
    // false means the game is resuming, which must not save anything.
    world().ApplicationPause(false);
    EXPECT_FALSE(store.HasKey("la1"));
    world().ApplicationPause(true);
    EXPECT_EQ(store.GetString("la1"), R"({"Stars":1,"Score":20})");
    // Pausing writes every level, including those never played, whose record holds zeros.
    EXPECT_EQ(store.GetString("la2"), R"({"Stars":0,"Score":0})");
    EXPECT_EQ(store.GetInt("levelsCompleted"), 12);
}

TEST_F(LevelTest, RecordsAndTheCountOutOfRangeAreBroughtInAndTheCountStopsAtTheLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    Start([&] {
        for (const char* id : {"la1", "la2", "la3"})
            store.SetString(id, R"({"Stars":2147483647,"Score":2147483647})");
        store.SetString("lb1", R"({"Stars":-1,"Score":-50})");
        store.SetInt("levelsCompleted", kMax);
    });
    EXPECT_EQ(L("la1")->SavedData(), (LevelSaveData{3, kMax}));
    EXPECT_EQ(L("lb1")->SavedData(), (LevelSaveData{0, 0}));
    EXPECT_TRUE(log.Contains(
        R"(LevelAsset: the record stored under "lb1" holds -1 stars and a score of -50; using 0 and 0)"));
    EXPECT_EQ(Asset<ArenaAsset>("arena_a")->TotalCollectedStars(), 9);

    levels->StartLevel(L("la1"));
    levels->CompleteCurrentLevel({3, 200});
    EXPECT_EQ(levels->LevelsCompleted(), kMax);
    EXPECT_EQ(L("la1")->SavedData(), (LevelSaveData{3, kMax}));
}

TEST_F(LevelTest, AResultIsOnDiskBeforeAnyListenerRuns) {
    Start();
    levels->StartLevel(L("la1"));
    std::string seen;
    // Reads the store from inside the event. Had the result been saved only after the listeners
    // ran, seen would have stayed empty.
    LevelEvents::LevelCompleted.Subscribe([&](const LevelAsset*) { seen = store.GetString("la1"); });
    levels->CompleteCurrentLevel({2, 33});
    EXPECT_EQ(seen, R"({"Stars":2,"Score":33})");
    EXPECT_EQ(store.GetInt("levelsCompleted"), 1);
    // Shows that any batch used for saving the result has been closed again.
    EXPECT_EQ(store.BatchDepth(), 0);
}

// The checkpoints against a real database: a process killed right after a
// level result and an equip finds both on its next start.
TEST(ProgressKill, AResultAndAnEquipSurviveAKilledProcess) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("sw_progress_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);

    // Reuses the fixture's helpers in an object the test creates itself, so that the same start-up
    // can run once in the child and once in the parent. The using line makes content reachable
    // from outside the class.
    struct Game : ProgressTest {
        using ProgressTest::content;
        // gtest declares this pure virtual, so the struct needs a body for it before an object can
        // be created; it is not called here.
        void TestBody() override {}
        void Open(const fs::path& d) {
            std::string error;
            db = sw::SqlitePrefStore::Open(d, &error);
            ASSERT_TRUE(db) << error;
            // The database has to be installed before the spawn, because the managers load their
            // progress as they are created.
            PlayerPrefs::SetStore(db.get());
            AddCampaign();
            AddCatalogue();
            ManagersSpec setup;
            setup.arenas = {"arena_a", "arena_b"};
            setup.items = CatalogueIds();
            setup.granted = GrantedIds();
            Add("test/managers.json", Managers(setup));
            Build();
            Spawn("test/managers");
            Step(1);
        }
        // The order matters. Content and world go first, while the store is still installed, then
        // the global pointer is cleared, and db closes only when the members are destroyed after
        // this body. Otherwise code in the teardown could reach a closed store.
        ~Game() override {
            content.reset();
            world_.reset();
            PlayerPrefs::SetStore(nullptr);
        }
        std::unique_ptr<sw::SqlitePrefStore> db;
    };

    // Forked before the parent opens the database, so the two processes share no connection.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Game game;
        game.Open(dir);
        LevelManager* levels = LevelManager::Instance();
        levels->StartLevel(game.content->Asset<LevelAsset>("la2"));
        PlayerCharacter::INSTANCE()->ReceiveCoins(45);
        levels->CompleteCurrentLevel({2, 80});
        EquipmentManager* equipment = EquipmentManager::Instance();
        equipment->Unlock(game.content->Asset<EquipmentAsset>("w2"), false);
        // Takes the place of w0, which the parent later expects to be no longer equipped, while w2
        // is only unlocked.
        equipment->Equip(game.content->Asset<EquipmentAsset>("wg"));
        ::kill(::getpid(), SIGKILL);  // no pause, no quit, no destructors
        ::_exit(1);
    }
    int status = 0;
    // The child must have ended before the folder is opened again, since its lock lasts as long as
    // it lives.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any other ending, such as the _exit(1) after the kill, stops the test here, before the saved
    // state is examined.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    {
        // The block closes this game and its database before the folder is removed below.
        Game game;
        game.Open(dir);
        EXPECT_EQ(game.content->Asset<LevelAsset>("la2")->SavedData(), (LevelSaveData{2, 80}));
        EXPECT_EQ(LevelManager::Instance()->LevelsCompleted(), 1);
        EXPECT_EQ(LevelManager::Instance()->LastNormalLevelId(), "la2");
        // The coins were received before the level was completed and had no save call of their own
        // in the child.
        EXPECT_EQ(PlayerCharacter::INSTANCE()->PlayerCoins(), 45);
        EquipmentManager* equipment = EquipmentManager::Instance();
        EXPECT_EQ(equipment->GetEquippedOfType(EquipmentType::Weapon), game.content->Asset<EquipmentAsset>("wg"));
        EXPECT_TRUE(equipment->IsUnlocked(game.content->Asset<EquipmentAsset>("w2")));
        EXPECT_FALSE(equipment->IsEquipped(game.content->Asset<EquipmentAsset>("w0")));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace game::testing
