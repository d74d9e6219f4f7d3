// Score keeping: the meter's pacing in real time, stars, and the result lists
// a finished level turns into.
#include <gtest/gtest.h>

#include "game/equipment/equipment_manager.h"
#include "game/equipment/stat_manager.h"
#include "game/progress/level_events.h"
#include "game/progress/level_manager.h"
#include "engine/ui/graphics.h"
#include "game/progress/score_manager.h"
#include "tests/progress/progress_fixture.h"

namespace game::testing {
namespace {

using Scores = std::vector<Score>;

// Fixture that builds a small campaign and catalogue, spawns the managers from test data and hands
// each test a live level manager and score panel.
class ScoreTest : public ProgressTest {
protected:
    // Order matters here: the content files are added first, Build turns them into assets, and
    // Spawn creates the managers. The two singletons are therefore looked up only afterwards, and
    // the assertion stops a test that would otherwise run on null pointers.
    void SetUp() override {
        AddCampaign();
        AddCatalogue();
        ManagersSpec setup;
        setup.arenas = {"arena_a", "arena_b"};
        setup.items = CatalogueIds();
        setup.granted = GrantedIds();
        Add("test/managers.json", Managers(setup));
        Build();
        Spawn("test/managers");
        levels = LevelManager::Instance();
        score = ScoreManager::INSTANCE();
        ASSERT_TRUE(levels && score);
        // The match shows the panel while a level is played.
        score->gameObject()->SetActive(true);
        Step(1);
    }
    // Starts the level and plays the entries onto its meter.
    void Play(const char* levelId, const Scores& kills) {
        levels->StartLevel(Asset<LevelAsset>(levelId));
        // StartLevel sets the thresholds and unlights the stars. ClearScore does the other half:
        // it leaves the result state of an earlier round and empties the meter, which tests that
        // call Play several times depend on.
        score->ClearScore();
        for (const Score& k : kills) score->AddScore(k);
        // Both conditions are needed: an entry leaves the queue when it starts to play, so the
        // queue is already empty while the last entry is still moving the meter.
        ASSERT_TRUE(StepUntil([&] { return score->ScoreQueue().empty() && !score->AddingScore(); }));
    }

    // Takes a 0-based index while the panel's children are named from 1, so 0 finds "S1". The
    // lookup is dereferenced at once, so the panel must have that child with an Image on it.
    sw::Image* StarImage(int i) const {
        return score->transform()->Find("S" + std::to_string(i + 1))->gameObject()->GetComponent<sw::Image>();
    }
    sw::RectTransform* Marker(int i) const {
        return score->transform()->Find("D" + std::to_string(i + 1))->gameObject()->GetComponent<sw::RectTransform>();
    }

    // Neither pointer is owned: both objects belong to the spawned managers and are set in SetUp.
    LevelManager* levels = nullptr;
    ScoreManager* score = nullptr;
};

TEST_F(ScoreTest, FirstClearOfAOneTargetLevel) {
    Play("la1", {Score("KILL", 50)});
    EXPECT_EQ(score->TotalCurrentScore(), 50);
    EXPECT_EQ(score->LevelMaxScore(), 66);
    EXPECT_FLOAT_EQ(score->MeterPosition(), 50.0f / 66.0f * 660.0f);
    score->ToResult(true);

    EXPECT_EQ(score->ExpQueue(),
              (Scores{{"LEVEL SCORE", 75}, {"STAR", 50}, {"STAR", 50}, {"LEVEL COMPLETE", 400}}));
    EXPECT_EQ(score->CoinAwards(),
              (Scores{{"LEVEL SCORE", 18}, {"STAR", 10}, {"STAR", 10}, {"LEVEL COMPLETE", 30}}));
    EXPECT_TRUE(log.Contains("Stars Gotten Previously: 0"));
    // Recorded, and on disk at once (the result checkpoint).
    EXPECT_EQ(Asset<LevelAsset>("la1")->SavedData(), (LevelSaveData{3, 50}));
    EXPECT_EQ(store.GetString("la1"), R"({"Stars":3,"Score":50})");
    EXPECT_EQ(store.GetInt("levelsCompleted"), 1);
}

// The star loop compares the 0-based index with the stars saved before.
TEST_F(ScoreTest, NewStarsAreCountedFromTheSavedOnes) {
    const struct {
        int saved;  // p
        int points;
        int won;  // w
        int starPairs;
        bool complete;
    } cases[] = {{0, 50, 3, 2, true}, {0, 20, 1, 0, true},  {1, 40, 2, 0, false},
                 {1, 50, 3, 1, false}, {3, 50, 3, 0, false}, {0, 0, 0, 0, true}};
    LevelAsset* la1 = Asset<LevelAsset>("la1");
    for (const auto& c : cases) {
        SCOPED_TRACE("p=" + std::to_string(c.saved) + " w=" + std::to_string(c.won));
        la1->SavedData() = LevelSaveData{c.saved, 0};
        Play("la1", c.points ? Scores{Score("KILL", c.points)} : Scores{});
        ASSERT_EQ(score->WonStarCount(), c.won);
        score->ToResult(true);
        int pairs = 0;
        for (const Score& e : score->ExpQueue()) pairs += e.name == "STAR" ? 1 : 0;
        EXPECT_EQ(pairs, c.starPairs);
        EXPECT_EQ(score->ExpQueue().back().name == "LEVEL COMPLETE", c.complete);
        EXPECT_EQ(la1->CollectedStars(), std::max(c.saved, c.won));
    }
}

TEST_F(ScoreTest, BonusIsTruncatedTowardZeroPerEntry) {
    const struct {
        float bonus;
        // The bonus is truncated before it is added: -2.9 becomes -2 and gives 48, whereas
        // truncating the sum 47.1 would give 47.
        int value;
    } cases[] = {{2.9f, 52}, {0.9f, 50}, {3.0f, 53}, {-2.9f, 48}};
    for (const auto& c : cases) {
        StatManager::Instance()->SetScoreGainBonus(c.bonus);
        score->AddScore(Score("KILL", 50));
        // No frame is stepped in this loop, so the entries stay queued and the last one is the one
        // just added.
        EXPECT_EQ(score->ScoreQueue().back(), Score("KILL", c.value)) << c.bonus;
    }
}

// Of three kills queued in one throw, each starts at least 0.5 s of real time
// after the previous one, in slow motion too.
TEST_F(ScoreTest, EntriesPlayHalfASecondApartInRealTime) {
    for (float timeScale : {1.0f, 0.2f}) {
        SCOPED_TRACE(timeScale);
        levels->StartLevel(Asset<LevelAsset>("la3"));
        score->ClearScore();
        sw::Time.timeScale = timeScale;
        // The fixed step shrinks with the time scale, 0.02 to 0.004 at 0.2, so the number of fixed
        // steps per real second stays the same.
        sw::Time.fixedDeltaTime = 0.02f * timeScale;
        for (int i = 0; i < 3; ++i) score->AddScore(Score("KILL", 50));
        std::vector<double> starts;
        double meterDone = -1;
        const double t0 = sw::Time.unscaledTime;
        for (int frame = 0; frame < 180; ++frame) {
            const size_t before = score->ScoreQueue().size();
            Step(1);
            // A shorter queue after a frame means an entry has started. Two entries taken in the
            // same frame would record a single start and fail the count of three below.
            if (score->ScoreQueue().size() < before) starts.push_back(sw::Time.unscaledTime - t0);
            // Records only the first idle frame after the third start; the value -1 marks that it
            // has not happened yet.
            if (starts.size() == 3 && meterDone < 0 && !score->AddingScore()) meterDone = sw::Time.unscaledTime - t0;
        }
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_GE(starts[1] - starts[0], 0.5);
        EXPECT_GE(starts[2] - starts[1], 0.5);
        EXPECT_LT(starts[2] - starts[0], 1.1);  // about 1 s
        // Two gaps of about half a second plus about half a second for the last entry to fill the
        // meter make 1.5 s.
        EXPECT_NEAR(meterDone - starts[0], 1.5, 0.1);
        EXPECT_EQ(score->TotalCurrentScore(), 150);
        // Time is global, so normal speed is restored before the next pass and the next test.
        sw::Time.timeScale = 1.0f;
        sw::Time.fixedDeltaTime = 0.02f;
    }
}

TEST_F(ScoreTest, OneEntryLightsEveryCrossedStarAndTheTotalStaysOnTheMeter) {
    Play("la1", {Score("RAMPAGE", 150)});
    // 150 points are clamped to the meter's maximum of 66, not just drawn as a full meter.
    EXPECT_EQ(score->TotalCurrentScore(), 66);  // first + third threshold
    // One star sound for each of the three thresholds crossed, although a single entry crossed
    // them all.
    ASSERT_EQ(sounds.played.size(), 3u);
    for (const auto& p : sounds.played) {
        EXPECT_EQ(p.clip, "star");
        EXPECT_FLOAT_EQ(p.volume, 0.8f);
        EXPECT_FLOAT_EQ(p.pitch, 1.0f);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StarImage(i)->color, sw::Color(1, 1, 1, 1));

    score->AddScore(Score("OOPS", -500));
    ASSERT_TRUE(StepUntil([&] { return score->ScoreQueue().empty() && !score->AddingScore(); }));
    // The total is clamped at the lower end too: 66 - 500 gives 0.
    EXPECT_EQ(score->TotalCurrentScore(), 0);
    EXPECT_EQ(score->WonStarCount(), 3);  // won stars stay until the thresholds are set again
    EXPECT_FLOAT_EQ(score->MeterPosition(), 0.0f);

    levels->StartLevel(Asset<LevelAsset>("la2"));
    // Starting a level sets new thresholds, and that is what takes the stars back and dims their
    // images to 0.4 alpha.
    EXPECT_EQ(score->WonStarCount(), 0);
    EXPECT_EQ(StarImage(0)->color, sw::Color(1, 1, 1, 0.4f));
}

TEST_F(ScoreTest, MarkersSitAtTheThresholdsAndFloatingTextsNameTheEntry) {
    levels->StartLevel(Asset<LevelAsset>("la1"));
    const sw::Transform* panel = score->transform();
    // A marker stands at threshold / maximum * 660: 16 / 66 gives 160, 32 / 66 gives 320 and 50 /
    // 66 gives 500.
    EXPECT_EQ(Marker(0)->anchoredPosition, sw::Vector2(160.0f, 0.0f));
    EXPECT_EQ(Marker(1)->anchoredPosition, sw::Vector2(320.0f, 0.0f));
    EXPECT_EQ(Marker(2)->anchoredPosition, sw::Vector2(500.0f, 0.0f));

    score->ClearScore();
    score->AddScore(Score("DOUBLE KILL", 60));
    // With nothing else playing, one frame is enough for the entry to start and create its text.
    Step(1);
    sw::Transform* texts = panel->Find("Texts");
    ASSERT_EQ(texts->childCount(), 1);
    EXPECT_EQ(texts->GetChild(0)->gameObject()->GetComponent<sw::Text>()->text, "DOUBLE KILL 60");
    StepSeconds(1.1);  // rises, shrinks and goes, in real time
    EXPECT_EQ(texts->childCount(), 0);
}

TEST_F(ScoreTest, CoinEntriesNeedAValueAndExperienceEntriesDoNot) {
    // la2 grants 5 extra coins; the worn helmet h1 pays 20.
    EquipmentManager::Instance()->Unlock(Asset<EquipmentAsset>("h1"), true);
    StatManager::Instance()->RefreshEquippedStats();
    Play("la2", {});
    score->ToResult(true);
    EXPECT_EQ(score->ExpQueue(), (Scores{{"LEVEL SCORE", 0}, {"LEVEL COMPLETE", 400}}));
    EXPECT_EQ(score->CoinAwards(), (Scores{{"EXTRA", 5}, {"Equipment Bonus", 20}, {"LEVEL COMPLETE", 30}}));

    // Replaying a three-star level: no stars, no completion, a better score kept.
    Asset<LevelAsset>("la2")->SavedData() = LevelSaveData{3, 40};
    EquipmentManager::Instance()->Equip(Asset<EquipmentAsset>("h0"));
    StatManager::Instance()->RefreshEquippedStats();
    Play("la2", {Score("KILL", 50)});
    score->ToResult(true);
    EXPECT_EQ(score->ExpQueue(), (Scores{{"LEVEL SCORE", 34}}));
    EXPECT_EQ(score->CoinAwards(), (Scores{{"LEVEL SCORE", 8}, {"EXTRA", 5}}));
    EXPECT_EQ(Asset<LevelAsset>("la2")->SavedData(), (LevelSaveData{3, 50}));
}

// Kills still queued when the level ends belong to that level: they count in
// its result and record, and are not played onto the next level's meter.
TEST_F(ScoreTest, ClearScoreResumesWithAnEmptyMeter) {
    Play("la3", {Score("KILL", 50)});
    score->AddScore(Score("DOUBLE KILL", 60));
    score->AddScore(Score("TRIPLE KILL", 70));
    ASSERT_TRUE(StepUntil([&] { return score->ScoreQueue().size() == 1; }));
    score->ToResult(true);
    EXPECT_TRUE(score->InResult());
    EXPECT_TRUE(score->ScoreQueue().empty());
    EXPECT_EQ(score->TotalCurrentScore(), 180);
    EXPECT_EQ(Asset<LevelAsset>("la3")->SavedData(), (LevelSaveData{3, 180}));
    StepSeconds(2);
    EXPECT_EQ(score->TotalCurrentScore(), 180);  // frozen at the result
    EXPECT_FLOAT_EQ(score->MeterPosition(), 180.0f / 240.0f * 660.0f);

    score->ClearScore();
    EXPECT_FALSE(score->InResult());
    EXPECT_EQ(score->TotalCurrentScore(), 0);
    EXPECT_FLOAT_EQ(score->MeterPosition(), 0.0f);
    EXPECT_TRUE(score->ScoreQueue().empty());
    StepSeconds(2);
    EXPECT_EQ(score->TotalCurrentScore(), 0);
    EXPECT_EQ(score->WonStarCount(), 3);  // unlit only by the next thresholds
}

// A loss earns no stars and unlocks nothing, whatever the meter lit before
// the last attempt went; a better score is still kept.
TEST_F(ScoreTest, ALossSavesNoStarsAndOnlyABetterScore) {
    std::vector<std::string> events;
    LevelEvents::LevelCompleted.Subscribe([&](const LevelAsset* l) { events.push_back("completed " + l->Id()); });
    LevelEvents::LevelUnlocked.Subscribe([&](const LevelAsset* l) { events.push_back("unlocked " + l->Id()); });
    Asset<LevelAsset>("la3")->SavedData() = LevelSaveData{0, 20};
    Play("la3", {Score("KILL", 50), Score("DOUBLE KILL", 60)});
    ASSERT_EQ(score->WonStarCount(), 1);  // the meter lit one mark
    score->ToResult(false);
    EXPECT_EQ(score->ResultStars(false), 0);
    EXPECT_EQ(Asset<LevelAsset>("la3")->SavedData(), (LevelSaveData{0, 110}));
    EXPECT_EQ(store.GetString("la3"), R"({"Stars":0,"Score":110})");
    EXPECT_EQ(store.GetInt("levelsCompleted"), 1);  // a result played, for the offers' count
    for (const Score& e : score->ExpQueue()) EXPECT_NE(e.name, "LEVEL COMPLETE");
    EXPECT_TRUE(events.empty()) << events.front();
    LevelEvents::ClearAll();
}

TEST_F(ScoreTest, ANewerScoreManagerReplacesTheOlder) {
    sw::GameObject* older = score->gameObject();
    sw::GameObject* second = Create("Second panel");
    second->AddComponent<ScoreManager>();
    EXPECT_TRUE(log.Contains(
        "Destroyed previous ScoreManager reference, overwritten with current. This shouldn't happen with Singletons!"));
    EXPECT_FALSE(second->activeSelf());  // hides its own panel
    EXPECT_EQ(ScoreManager::INSTANCE(), second->GetComponent<ScoreManager>());
    // The tracked reference is taken before the frame in which the older panel goes; it then tests
    // false, while the raw pointer would dangle.
    sw::Ref<sw::GameObject> olderRef(older);
    Step(1);
    EXPECT_FALSE(olderRef);
}

}  // namespace
}  // namespace game::testing
