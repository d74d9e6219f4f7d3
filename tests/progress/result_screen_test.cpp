// The result panel: what a win pays and when, what a loss leaves alone, the
// experience bar's wrap at a level-up, and the purse and level labels.
#include <gtest/gtest.h>

#include "game/progress/result_companions.h"
#include "tests/progress/result_panel_fixture.h"

namespace game::testing {
namespace {

// Reads x alone, which is enough for telling hidden (0) from fully shown (1).
float Scale(const sw::Component* c) { return c->transform()->localScale().x; }
// Speed 0 means the star is held on its current frame, 1 that it is playing.
float StarSpeed(const ResultScreen* s, int i) {
    return s->stars[static_cast<size_t>(i)]->states().front().speed;
}

// Calls the text lookup directly, without opening the panel. The values 0 and 4 lie just outside
// the valid range of 1 to 3 and must both give the fallback text.
TEST_F(ResultPanelTest, ResultTextByStarsShown) {
    const struct {
        int stars;
        const char* text;
    } cases[] = {{1, "Good!"}, {2, "Great!"}, {3, "Awesome!"}, {0, "You shouldn't be seeing this text!"},
                 {4, "You shouldn't be seeing this text!"}};
    for (const auto& c : cases) EXPECT_EQ(screen->SuccessText(c.stars), c.text) << c.stars;
}

TEST_F(ResultPanelTest, AWinPopsTheStarsPaysTheCoinsThenTheExperienceAndLeadsOn) {
    Finish("c0", {{"LEVEL SCORE", 75}, {"LEVEL COMPLETE", 40}}, {{"LEVEL SCORE", 18}, {"STAR", 10}});
    const int coinsBefore = player->PlayerCoins();
    int shown = 0;
    const sw::EventToken token = ResultScreen::Shown.Subscribe([&](bool win, int stars) {
        ++shown;
        EXPECT_TRUE(win);
        EXPECT_EQ(stars, 2);
    });
    Open(true, 2);
    ResultScreen::Shown.Unsubscribe(token);
    EXPECT_EQ(shown, 1);

    EXPECT_EQ(screen->_resultText->text, "Great!");
    EXPECT_EQ(screen->_levelCoinsAwardText->text, "+28");
    EXPECT_TRUE(score->CoinAwards().empty());
    for (const sw::RectTransform* b : {screen->_nextButton.Get(), screen->_restartButton.Get(), screen->_menuButton.Get(),
                                       screen->_crossedSwords.Get()})
        EXPECT_EQ(Scale(b), 0.0f) << b->gameObject()->name();
    EXPECT_TRUE(strip->gameObject()->activeSelf());

    // Stars 0.2 s apart; the third place stays frozen on its first frame.
    StepSeconds(0.1);
    EXPECT_EQ(StarSpeed(screen, 0), 1.0f);
    EXPECT_EQ(StarSpeed(screen, 1), 0.0f);
    StepSeconds(0.15);
    EXPECT_EQ(StarSpeed(screen, 1), 1.0f);
    EXPECT_EQ(StarSpeed(screen, 2), 0.0f);

    // The reward is the player's from the start; the panel shows it arrive.
    EXPECT_EQ(player->PlayerCoins(), coinsBefore + 28);
    EXPECT_EQ(player->PlayerExp(), 115);
    // The coins land 2.1 s after opening.
    StepSeconds(1.7);
    EXPECT_EQ(player->CoinsOnDisplay(), coinsBefore);
    StepSeconds(0.25);
    EXPECT_EQ(player->CoinsOnDisplay(), coinsBefore + 28);

    // Experience from 1.6 s, one entry per 0.4 s.
    EXPECT_EQ(screen->ExpEntriesPaid(), 1);
    EXPECT_EQ(player->ExpOnDisplay(), 75);
    EXPECT_TRUE(log.Contains("Adding 75 exp for LEVEL SCORE"));
    EXPECT_FALSE(screen->_continueButton);
    StepSeconds(1.0);
    EXPECT_EQ(player->ExpOnDisplay(), 115);
    EXPECT_EQ(player->PlayerExp(), 115);  // paid once
    EXPECT_EQ(player->PlayerCoins(), coinsBefore + 28);
    EXPECT_TRUE(score->ExpQueue().empty());
    EXPECT_EQ(Scale(screen->_nextButton.Get()), 1.0f);
    EXPECT_EQ(screen->_continueButton.Get(), screen->_nextButton->gameObject());
    EXPECT_EQ(strip->_currentPositionIndex, 1);  // moved on from c0
    EXPECT_EQ(Scale(screen->_restartButton.Get()), 0.0f);
}

TEST_F(ResultPanelTest, ALossShowsRetryAndMenuAndPaysNothing) {
    // Rewards are queued on purpose: with empty queues, a loss that paid out by mistake would go
    // unnoticed.
    Finish("c1", {{"LEVEL SCORE", 20}}, {{"LEVEL SCORE", 5}});
    const int coins = player->PlayerCoins();
    Open(false, 0);
    EXPECT_EQ(screen->_resultText->text, "Worthless!");
    EXPECT_EQ(screen->_bgFade->color, screen->lose);
    // The elements appear one after another: the swords are full size by 0.45 s, retry by 1.05 s
    // and the menu button by 1.65 s.
    StepSeconds(0.45);
    EXPECT_EQ(Scale(screen->_crossedSwords.Get()), 1.0f);
    EXPECT_EQ(Scale(screen->_restartButton.Get()), 0.0f);
    StepSeconds(0.6);
    EXPECT_EQ(Scale(screen->_restartButton.Get()), 1.0f);
    EXPECT_EQ(screen->_continueButton.Get(), screen->_restartButton->gameObject());
    StepSeconds(0.6);
    EXPECT_EQ(Scale(screen->_menuButton.Get()), 1.0f);
    // Runs to 4.65 s, well beyond the times at which a win pays coins and experience.
    StepSeconds(3.0);
    EXPECT_EQ(player->PlayerCoins(), coins);
    EXPECT_EQ(player->PlayerExp(), 0);
    EXPECT_EQ(Scale(screen->_nextButton.Get()), 0.0f);
    EXPECT_EQ(Scale(screen->_levelCoinsAward.Get()), 0.0f);
    EXPECT_FALSE(strip->gameObject()->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StarSpeed(screen, i), 0.0f);
}

TEST_F(ResultPanelTest, AnEntryPastTheRequirementWrapsTheBarAndLevelsUp) {
    Finish("c0", {{"LEVEL COMPLETE", 150}}, {});
    player->RecieveExp(150);  // level 1 of requirement 200: 150 / 200
    ASSERT_EQ(player->PlayerLevel(), 1);
    Open(true, 3);
    EXPECT_EQ(player->PlayerLevel(), 2);  // credited at once
    EXPECT_EQ(screen->_levelNumber->text, "1");  // shown as it comes
    StepSeconds(0.7);
    EXPECT_EQ(screen->_levelCoinsAwardText->text, "+0");
    StepSeconds(1.0);  // 1.7 s: the bar runs towards 300 / 200 of its width
    bool wrapped = false;
    for (int i = 0; i < 30 && screen->ExpEntriesPaid() == 0; ++i) {
        Step(1);
        if (screen->ExpEntriesPaid() == 0 && screen->_expMeter->anchoredPosition.x < 100.0f) wrapped = true;
        EXPECT_LE(screen->_expMeter->anchoredPosition.x, 400.0f);  // never past full
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(player->LevelOnDisplay(), 2);
    EXPECT_EQ(player->ExpOnDisplay(), 100);
    EXPECT_EQ(player->PlayerLevel(), 2);
    EXPECT_EQ(player->PlayerExp(), 100);
    EXPECT_EQ(screen->_levelNumber->text, "2");
    EXPECT_TRUE(log.Contains("Fixing xp after level up"));
    EXPECT_FLOAT_EQ(screen->_expMeter->anchoredPosition.x, 100.0f / 200.0f * 400.0f);  // the leftover
}

// Leaving the results before the pay-out ended shows the rest at once and
// pays nothing twice.
TEST_F(ResultPanelTest, ClosingThePanelEarlyShowsTheRestAtOnce) {
    Finish("c0", {{"LEVEL SCORE", 60}, {"STAR", 50}, {"LEVEL COMPLETE", 40}}, {{"LEVEL SCORE", 12}});
    const int coins = player->PlayerCoins();
    Open(true, 1);
    StepSeconds(1.0);
    EXPECT_EQ(player->CoinsOnDisplay(), coins);
    screen->gameObject()->SetActive(false);
    for (int shown : {player->PlayerCoins(), player->CoinsOnDisplay()}) EXPECT_EQ(shown, coins + 12);
    for (int shown : {player->PlayerExp(), player->ExpOnDisplay()}) EXPECT_EQ(shown, 150);
    EXPECT_TRUE(score->ExpQueue().empty());
    StepSeconds(3.0);
    EXPECT_EQ(player->PlayerCoins(), coins + 12);
    EXPECT_EQ(player->PlayerExp(), 150);
}

TEST_F(ResultPanelTest, LabelsFollowThePurseAndTheLevel) {
    sw::GameObject* purse = Create("PurseLabel", canvas->transform());
    purse->AddComponent<sw::RectTransform>();
    auto* coinsLabel = purse->AddComponent<sw::Text>();
    purse->AddComponent<CoinDisplay>();
    sw::GameObject* lvl = Create("LevelLabel", canvas->transform());
    // The label is inactive while the level changes, so it has to read the current level when it
    // is activated.
    lvl->SetActive(false);
    lvl->AddComponent<sw::RectTransform>();
    auto* levelLabel = lvl->AddComponent<sw::Text>();
    lvl->AddComponent<UpdateLabelToCharacterLevel>();
    Step(1);
    EXPECT_EQ(coinsLabel->text, std::to_string(player->PlayerCoins()));

    player->ReceiveCoins(40);
    // No frame passes after the coins arrive, so the text must change within the call; only the
    // punch animation needs the steps that follow.
    EXPECT_EQ(coinsLabel->text, std::to_string(player->PlayerCoins()));
    Step(3);
    EXPECT_GT(purse->transform()->localScale().x, 1.0f);  // punching
    // 250 passes the requirement of 200 once, which gives level 2 with 50 left over.
    player->RecieveExp(250);
    lvl->SetActive(true);
    EXPECT_EQ(levelLabel->text, "2");
}

TEST_F(ResultPanelTest, ACoinLabelShownBeforeTheProfileCatchesUp) {
    sw::GameObject* profile = player->gameObject();
    // Immediate destruction clears the instance at once. The fixture's player pointer is dangling
    // from here on, which is why the rest of the test asks for the instance again.
    sw::DestroyImmediate(profile);
    ASSERT_EQ(PlayerCharacter::INSTANCE(), nullptr);
    sw::GameObject* purse = Create("PurseLabel", canvas->transform());
    purse->AddComponent<sw::RectTransform>();
    auto* label = purse->AddComponent<sw::Text>();
    label->text = "?";
    purse->AddComponent<CoinDisplay>();
    Step(2);
    // Without a profile the label must keep its text and not show a made-up amount.
    EXPECT_EQ(label->text, "?");

    ManagersSpec late;
    late.startCoins = 77;
    // Only the player part stays enabled, so the other managers already in the world are not
    // created twice.
    late.levels = late.score = late.equipment = late.stats = false;
    Add("test/late_profile.json", Managers(late));
    Build();
    Spawn("test/late_profile");
    StepSeconds(0.1);
    EXPECT_EQ(label->text, "77");
    PlayerCharacter::INSTANCE()->ReceiveCoins(3);
    // The second change shows that the label keeps following the late profile: 77 + 3 = 80.
    EXPECT_EQ(label->text, "80");
}

TEST_F(ResultPanelTest, TheLevelUpLabelPopsRisesAndReturns) {
    sw::RectTransform* rt = Element("LevelUp", canvas->transform(), 0.0f);
    // A start position away from the origin shows that the rise is relative: 20 + 250 = 270 at the
    // top, and afterwards back to exactly (10, 20), ready for the next level-up.
    rt->anchoredPosition = {10.0f, 20.0f};
    rt->gameObject()->AddComponent<LevelUpLabelTween>();
    Step(1);
    EXPECT_EQ(rt->transform()->localScale().x, 0.0f);
    player->OnLevelUPEffect.Raise();
    StepSeconds(0.75);
    EXPECT_NEAR(rt->anchoredPosition.y, 270.0f, 0.5f);
    EXPECT_NEAR(rt->transform()->localScale().x, 1.0f, 0.01f);
    StepSeconds(0.8);
    EXPECT_EQ(rt->transform()->localScale().x, 0.0f);
    EXPECT_EQ(rt->anchoredPosition, sw::Vector2(10.0f, 20.0f));
}

TEST_F(ResultPanelTest, TheEndScreenShowsATotalInItsRange) {
    sw::GameObject* end = Create("End", canvas->transform());
    end->AddComponent<sw::RectTransform>();
    auto* label = end->AddComponent<sw::Text>();
    // The label is assigned after the component is added, so the total is read only after a step.
    end->AddComponent<EndScreen>()->_totalScoreLabel = label;
    Step(1);
    const int total = std::stoi(label->text);
    // The lower bound is included and the upper one is not.
    EXPECT_GE(total, EndScreen::kLowestTotal);
    EXPECT_LT(total, EndScreen::kTotalBelow);
}

}  // namespace
}  // namespace game::testing
