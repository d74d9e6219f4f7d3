#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/equipment/equipment_events.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_asset.h"
#include "tests/offers/offers_fixture.h"

namespace game::testing {
namespace {

class UpgradeOfferingTest : public OffersTest {
protected:
    // This is the hook that the test framework calls before each test. Setup, which differs only
    // in case, is the fixture's own scene builder and has to run before the ads are started.
    void SetUp() override {
        Setup(0);
        StartAds();
    }
    int Events(const std::string& name) const {
        int n = 0;
        // The comparison adds 1 for each event with exactly this name.
        for (const sw::SocialEvent& e : LoggedEvents()) n += e.name == name;
        return n;
    }
};

TEST_F(UpgradeOfferingTest, ShowingAnItemSetsCaptionsAndBonusThenPlacesAStillModelUnderItsHolder) {
    struct Case {
        const char* id;
        const char* caption;
        const char* bonus;
        bool helmet;
    } cases[] = {{"w1", "NEW WEAPON", " +150 <color=black>Speed</color>", false},
                 {"h1", "NEW HELMET", " +20 <color=black>Coins</color>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        log.Clear();
        panel->Show(Item(c.id));
        EXPECT_EQ(panel->_acceptButtonText->text, c.caption);
        EXPECT_EQ(panel->_acceptButtonText2->text, c.caption);
        EXPECT_EQ(panel->_statsLabel->text, Item(c.id)->Title() + c.bonus);  // names what it gives
        EXPECT_EQ(panel->_offerText->text, panel->_offerMessage);
        EXPECT_TRUE(Shown(panel->_acceptButtonText));
        EXPECT_FALSE(Shown(panel->_claimButtonText));
        EXPECT_TRUE(panel->_declineButton->activeSelf());
        EXPECT_TRUE(log.Contains("Opening Offering Modal"));
        EXPECT_EQ(panel->_offerVisual.Get(), nullptr);  // placed once the panel has grown
        StepSeconds(0.25f);
        EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 1.0f);
        EXPECT_TRUE(panel->_anim->IsPlaying("OfferOpen"));
        StepSeconds(0.4f);
        EXPECT_TRUE(panel->_anim->IsPlaying("OfferIdle"));  // the open clip asks for it
        sw::GameObject* visual = panel->_offerVisual.Get();
        ASSERT_NE(visual, nullptr);
        sw::Transform* holder = c.helmet ? helmetHolder : weaponHolder;
        sw::Transform* other = c.helmet ? weaponHolder : helmetHolder;
        EXPECT_EQ(visual->transform()->parent(), holder);
        EXPECT_EQ(holder->childCount(), 1);
        EXPECT_EQ(other->childCount(), 0);
        EXPECT_EQ(visual->GetComponent<sw::Rigidbody>(), nullptr);
        panel->Decline();
        StepSeconds(0.25f);
        EXPECT_EQ(panel->_offerVisual.Get(), nullptr);
        EXPECT_EQ(holder->childCount(), 0);
        EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.0f);
    }
}

TEST_F(UpgradeOfferingTest, AVideoThatEarnsNothingLeavesTheOfferOpenAndAWatchedOneMakesItClaimable) {
    panel->Show(Item("w1"));
    StepSeconds(0.25f);
    panel->Accept();
    PlayVideo(false);
    EXPECT_EQ(panel->_offerText->text, panel->_offerMessage);
    EXPECT_TRUE(Shown(panel->_acceptButtonText));
    EXPECT_FALSE(Shown(panel->_claimButtonText));
    EXPECT_NE(panel->_offerVisual.Get(), nullptr);

    StartAds();
    panel->Accept();
    PlayVideo(true);
    EXPECT_EQ(panel->_offerText->text, panel->_claimMessage);
    EXPECT_FALSE(Shown(panel->_acceptButtonText));
    EXPECT_TRUE(Shown(panel->_claimButtonText));
    EXPECT_FALSE(panel->_declineButton->activeSelf());  // earned: no way to throw it away
    EXPECT_FALSE(EquipmentManager::Instance()->IsUnlocked(Item("w1")));  // nothing until claimed
}

TEST_F(UpgradeOfferingTest, ClaimingTwiceUnlocksOnceAndReportsOneUpgradeThenStopAnimationHidesThePanel) {
    int unlocks = 0;
    // The event is static and the handler refers to a local counter, so it has to be unsubscribed
    // before the test returns.
    auto token = EquipmentEvents::Unlocked.Subscribe([&](const EquipmentAsset*) { ++unlocks; });
    panel->Show(Item("w1"));
    StepSeconds(0.25f);
    panel->Accept();
    PlayVideo(true);
    panel->Claim();
    // The second click comes while _clickedOnce is still set and must have no effect: one unlock,
    // one equipped item and one logged event.
    panel->Claim();
    EXPECT_EQ(unlocks, 1);
    EXPECT_TRUE(EquipmentManager::Instance()->IsEquipped(Item("w1")));
    EXPECT_EQ(Events("upgradeWeapon"), 1);
    EXPECT_TRUE(panel->_clickedOnce);

    // The authored claim clip ends by calling StopAnimation.
    EXPECT_TRUE(panel->_anim->IsPlaying("OfferClaim"));
    EXPECT_NE(panel->_offerVisual.Get(), nullptr);
    // Long enough for the claim clip to reach its end and for the panel to shrink after it.
    StepSeconds(1.4f);
    // The flag is cleared at the end, so a later offer can be claimed again.
    EXPECT_FALSE(panel->_clickedOnce);
    EXPECT_EQ(panel->_offerVisual.Get(), nullptr);
    EXPECT_EQ(weaponHolder->childCount(), 0);
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.0f);
    EquipmentEvents::Unlocked.Unsubscribe(token);
}

// A video watched to its reward always pays: declining then (or the back
// key) grants the item as a claim does. Before any video the back key is a
// plain "No, thanks".
TEST_F(UpgradeOfferingTest, AWatchedVideoAlwaysGrantsItsRewardAndTheBackKeyAnswersTheOffer) {
    panel->Show(Item("h1"));
    StepSeconds(0.25f);
    panel->Accept();
    PlayVideo(true);
    panel->Decline();
    EXPECT_TRUE(EquipmentManager::Instance()->IsUnlocked(Item("h1")));
    EXPECT_TRUE(EquipmentManager::Instance()->IsEquipped(Item("h1")));
    StepSeconds(1.4f);  // the claim clip ends the offer
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.0f);

    panel->Show(Item("w1"));
    StepSeconds(0.25f);
    input->SetKey(sw::Key::Escape, true);
    Step(1);
    input->SetKey(sw::Key::Escape, false);
    StepSeconds(0.25f);
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 0.0f);
    EXPECT_FALSE(EquipmentManager::Instance()->IsUnlocked(Item("w1")));
}

TEST_F(UpgradeOfferingTest, TheBossOfferStartsTheLevelOnlyForAWatchedVideo) {
    LevelAsset* boss = Asset<LevelAsset>("boss");
    // Kept for comparison, since a level without an icon must leave the authored one in place.
    const std::string authoredIcon = bossDialog->_levelIcon->spriteName;
    // la2 pays a bounty: the dialog names the level and what it pays.
    bossDialog->Show(Asset<LevelAsset>("la2"));
    EXPECT_EQ(bossDialog->_levelNameLabel->text, "la2");
    EXPECT_EQ(bossDialog->_bountyLabel->text, "EXTRA +5");
    EXPECT_TRUE(bossDialog->_bountyLabel->gameObject()->activeSelf());
    // Shown straight after la2 without closing in between, so the bounty line that la2 switched on
    // has to be switched off again.
    bossDialog->Show(boss);
    EXPECT_EQ(bossDialog->_levelNameLabel->text, "boss");
    EXPECT_FALSE(bossDialog->_bountyLabel->gameObject()->activeSelf()) << "no bounty, no line";
    EXPECT_EQ(bossDialog->_levelIcon->spriteName, authoredIcon);  // the level has no icon of its own
    EXPECT_TRUE(bossDialog->IsOpen());
    EXPECT_FLOAT_EQ(bossDialog->_declineButton->transform()->localScale().x, 0.0f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(bossDialog->_declineButton->transform()->localScale().x, 0.0f);  // waits 1.5 s
    // That makes 1.8 s since the second Show: the 1.5 s wait plus 0.3 s for the button to grow to
    // full size.
    StepSeconds(0.8f);
    EXPECT_FLOAT_EQ(bossDialog->_declineButton->transform()->localScale().x, 1.0f);

    bossDialog->Accept();
    // An unrewarded video must neither close the dialog nor change the current level.
    PlayVideo(false);
    EXPECT_TRUE(bossDialog->IsOpen());
    EXPECT_NE(LevelManager::Instance()->GetCurrentLevelAsset(), boss);

    StartAds();
    bossDialog->Accept();
    PlayVideo(true);
    EXPECT_FALSE(bossDialog->IsOpen());
    EXPECT_EQ(LevelManager::Instance()->GetCurrentLevelAsset(), boss);
}

TEST_F(UpgradeOfferingTest, DecliningTheBossOfferClosesTheDialogAndShowsTheMenuWhenTheShrinkEnds) {
    // The fixture has no game controller, so tests that check the game state create their own.
    Create("Game")->AddComponent<GameController>();
    StepSeconds(0.5f);
    bossDialog->Show(Asset<LevelAsset>("boss"));
    StepSeconds(0.5f);
    // Set after the dialog is open and just before declining, so a later change to the menu can
    // only come from the decline.
    GameController::Instance()->ChangeState(GameState::PostResults);
    bossDialog->Decline();
    EXPECT_FALSE(bossDialog->IsOpen());
    // The dialog counts as closed at once, but the menu has to wait for the shrink, which ends
    // within the next 0.25 s. The object itself is switched off by 0.75 s.
    EXPECT_EQ(GameController::CurrentState, GameState::PostResults);
    StepSeconds(0.25f);
    EXPECT_EQ(GameController::CurrentState, GameState::Menu);
    StepSeconds(0.5f);
    EXPECT_FALSE(bossDialog->gameObject()->activeSelf());
}

TEST_F(UpgradeOfferingTest, ATapOnTheShadeDeclinesTheBossOfferAndTheMenuFollows) {
    Create("Game")->AddComponent<GameController>();
    StepSeconds(0.5f);
    bossDialog->Show(Asset<LevelAsset>("boss"));
    StepSeconds(0.5f);
    GameController::Instance()->ChangeState(GameState::PostResults);
    // Closing from outside does not go through a direct call to Decline, yet it must lead to the
    // menu in the same way.
    dialogs->TryCloseTop(true);  // the shade: the offer allows it
    EXPECT_FALSE(bossDialog->IsOpen());
    StepSeconds(0.5f);
    EXPECT_EQ(GameController::CurrentState, GameState::Menu) << "the match must not wait for an answer it never gets";
}

TEST_F(UpgradeOfferingTest, ANewerWorldSpaceCanvasReplacesTheOlderOne) {
    WorldSpaceCanvas* first = WorldSpaceCanvas::INSTANCE();
    ASSERT_NE(first, nullptr);
    sw::GameObject* firstObject = first->gameObject();
    // The reference turns null once the object is destroyed, so it can still be asked after the
    // step, when the raw pointer may no longer be used.
    sw::Ref<sw::GameObject> firstRef(firstObject);
    WorldSpaceCanvas* second = Create("WorldSpaceCanvas2")->AddComponent<WorldSpaceCanvas>();
    // The newer canvas takes over as soon as it is added, while the older object is only checked
    // to be gone after a step.
    EXPECT_EQ(WorldSpaceCanvas::INSTANCE(), second);
    EXPECT_TRUE(log.Contains(
        "Destroyed previous WorldSpaceCanvas reference, overwritten with current. This shouldn't happen with "
        "Singletons!"));
    Step();
    EXPECT_EQ(firstRef.Get(), nullptr);
}

}  // namespace
}  // namespace game::testing
