// The ad manager: start-up behind the loading cover, the consent question,
// what consent reaches the network, rewarded videos and load retries.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/services/gdpr_settings.h"
#include "game/shared/pref_keys.h"
#include "tests/services_game/services_fixture.h"

namespace game {
namespace {

using testing::ServicesWorld;

class AdManagerTest : public ServicesWorld {
protected:
    // The region is set before the scene is built, because the network hands it over when it
    // finishes starting. A single frame then runs, after which the network may still be starting.
    void Start(sw::ConsentDialogState region) {
        network.regionState = region;
        BuildStartupScene();
        Step();
    }
    // Until the network has started and, where asked, the dialog is up.
    void StartAndWaitForTheNetwork(sw::ConsentDialogState region) {
        Start(region);
        ASSERT_TRUE(StepUntil([&] { return network.IsInitialized(); }, 2.0));
        Step();
    }
    // Listed from the bottom up: the cover comes before the consent dialog that lies over it.
    std::vector<BaseDialogBehaviour*> Stack() { return dialogs->OpenDialogs(); }
    // Starts, lets the ads set up and the first video load.
    void StartWithAVideoLoaded() {
        StartAndWaitForTheNetwork(sw::ConsentDialogState::DoesNotApply);
        ASSERT_TRUE(ads->AdsReady());
        ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 2.0));
    }
    bool ContainsGranted() const {
        const auto& h = network.ConsentHistory();
        return std::find(h.begin(), h.end(), true) != h.end();
    }
};

TEST_F(AdManagerTest, WhereConsentAppliesAndWasNeverAnsweredTheDialogOpensOverTheCoverAndAdsWaitForIt) {
    int initialized = 0;
    // The event is static and the callback refers to a local counter, so the token must be given
    // back before the test ends.
    const sw::EventToken token = GDPRSettings::OnInitialized().Subscribe([&] { ++initialized; });
    Start(sw::ConsentDialogState::Applies);
    EXPECT_EQ(Stack(), (std::vector<BaseDialogBehaviour*>{cover}));
    EXPECT_FALSE(consent->IsOpen());

    ASSERT_TRUE(StepUntil([&] { return consent->IsOpen(); }, 2.0));
    EXPECT_EQ(Stack(), (std::vector<BaseDialogBehaviour*>{cover, consent}));
    EXPECT_TRUE(GDPRSettings::DoesGDPRApply());
    StepReal(3.0);  // the game waits for the player
    EXPECT_EQ(initialized, 0);
    EXPECT_TRUE(cover->IsOpen());
    EXPECT_EQ(network.LoadsRequested(), 0);
    EXPECT_FALSE(ads->AdsReady());

    Press(consent->gameObject(), "Page0/AcceptAll");
    // One press and one frame settle everything: the initialised event fires once, both dialogs
    // leave the stack and the first video is requested.
    Step();
    GDPRSettings::OnInitialized().Unsubscribe(token);
    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(cover->IsOpen());
    EXPECT_FALSE(cover->gameObject()->activeSelf());  // the cover vanishes at once
    EXPECT_EQ(network.LoadsRequested(), 1);
    EXPECT_EQ(network.ConsentHistory(), (std::vector<bool>{false, true}));
}

// The fault this guards against: the stored defaults read as granted, so a
// network told "the player's ad consent" before any decision heard "granted".
TEST_F(AdManagerTest, InAConsentRegionTheNetworkHearsGrantedOnlyAfterThePlayersOwnDecision) {
    struct Case {
        const char* how;
        bool finalAds, attributionEnabled;
    } cases[] = {
        {"shade", false, false},      // closed without a decision
        {"acceptAll", true, true},
        {"refuseAll", false, false},
        {"adsOff", false, true},      // only analytics switched on, confirmed on page 3
        {"analyticsOff", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        NewRun();
        store.DeleteAll();

        StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
        ASSERT_TRUE(consent->IsOpen());
        EXPECT_FALSE(ContainsGranted());
        EXPECT_FALSE(sw::Attribution::Shared().IsEnabled());  // held off until the player decides
        const std::string how = c.how;
        if (how == "shade") {
            shade->GetComponent<sw::Button>()->Press();
        } else if (how == "acceptAll") {
            Press(consent->gameObject(), "Page0/AcceptAll");
        } else if (how == "refuseAll") {
            Press(consent->gameObject(), "Page0/RefuseAll");
        } else {
            consent->GoToPage(1);
            Press(consent->gameObject(), how == "adsOff" ? "Page1/Analytics/Switch/Off" : "Page1/Ads/Switch/Off");
            Press(consent->gameObject(), "Page1/Save");
            Press(consent->gameObject(), "Page3/Keep");
        }
        Step();
        ASSERT_TRUE(ads->AdsReady());
        std::vector<bool> expected(network.ConsentHistory().size(), false);
        expected.back() = c.finalAds;
        EXPECT_EQ(network.ConsentHistory(), expected);
        EXPECT_EQ(sw::Attribution::Shared().IsEnabled(), c.attributionEnabled);
        if (how == "shade") {
            EXPECT_FALSE(store.HasKey(PrefKeys::kHasAcceptedAds));
            EXPECT_TRUE(GDPRSettings::ShouldShowGDPROnStartUp());  // asked again next time
        }
    }
}

// Where the rules do not apply the stored defaults hold; where the network
// cannot tell, nothing counts as granted but a grant on record.
TEST_F(AdManagerTest, WithoutTheQuestionAdsAreSetUpAtOnceWithTheConsentToShare) {
    struct Case {
        sw::ConsentDialogState region;
        int storedAds;  // -1: never written
        bool expected;
    } cases[] = {
        {sw::ConsentDialogState::DoesNotApply, -1, true},
        {sw::ConsentDialogState::Unknown, -1, false},
        {sw::ConsentDialogState::DoesNotApply, 0, false},
        {sw::ConsentDialogState::Unknown, 1, true},
        {sw::ConsentDialogState::Unknown, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region) * 10 + c.storedAds);
        NewRun();
        store.DeleteAll();
        if (c.storedAds >= 0) store.SetInt(PrefKeys::kHasAcceptedAds, c.storedAds);

        Start(c.region);
        EXPECT_TRUE(cover->IsOpen());
        ASSERT_TRUE(StepUntil([&] { return network.IsInitialized(); }, 2.0));
        EXPECT_TRUE(ads->AdsReady());  // in the same frame the network reported
        EXPECT_FALSE(consent->IsOpen());
        EXPECT_TRUE(GDPRSettings::IsInitialized());
        EXPECT_FALSE(cover->IsOpen());
        EXPECT_EQ(network.LoadsRequested(), 1);
        EXPECT_EQ(network.HasUserConsent(), c.expected);
        if (!c.expected) {
            EXPECT_FALSE(ContainsGranted());
        }
    }
}

TEST_F(AdManagerTest, APlayerWhoAcceptedEverythingBeforeIsNotAskedAndGrantsFromTheStart) {
    // The first argument is analytics, the second ads. Calling this before the scene is built
    // makes it an answer from an earlier run.
    GDPRSettings::Apply(true, true);
    StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
    EXPECT_FALSE(consent->IsOpen());
    EXPECT_TRUE(ads->AdsReady());
    // With a stored grant even the first report is true, where a player who never answered gives
    // false, true.
    EXPECT_EQ(network.ConsentHistory(), (std::vector<bool>{true, true}));
}

// A decision either way is respected at start-up, also one stored by an
// earlier version that still asked again after a refusal.
TEST_F(AdManagerTest, APlayerWhoDecidedIsNotAskedAgainAndTheirDecisionIsPassedOn) {
    struct Case {
        bool analytics, ads, oldFlag;
    } cases[] = {{true, false, false}, {false, false, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.analytics) + std::to_string(c.ads) + std::to_string(c.oldFlag));
        NewRun();
        store.DeleteAll();
        GDPRSettings::Apply(c.analytics, c.ads);
        if (c.oldFlag) store.SetInt(PrefKeys::kShouldShowGdprOnStartup, 1);
        StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
        EXPECT_FALSE(consent->IsOpen());
        ASSERT_TRUE(ads->AdsReady());
        EXPECT_EQ(network.ConsentHistory(), (std::vector<bool>{c.ads, c.ads}));
        EXPECT_EQ(sw::Attribution::Shared().IsEnabled(), c.analytics);
    }
}

// Withdrawing (or granting again) from the lock button reaches the partners
// in the same run: the network's next request carries the new flag.
TEST_F(AdManagerTest, AChangeFromTheMenuReachesTheNetworkAndAttributionAtOnce) {
    StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
    Press(consent->gameObject(), "Page0/AcceptAll");
    ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 2.0));
    sw::Attribution& attribution = sw::Attribution::Shared();
    ASSERT_TRUE(network.HasUserConsent());
    ASSERT_TRUE(attribution.IsEnabled());

    struct Case {
        std::vector<const char*> taps;  // from the menu's lock button on
        bool ads, analytics;
    } cases[] = {
        {{"Page0/Manage", "Page1/Ads/Switch/On", "Page1/Save", "Page3/Keep"}, false, true},
        {{"Page2/AcceptAll"}, true, true},
        {{"Page0/Manage", "Page1/Analytics/Switch/On", "Page1/Save", "Page3/Keep"}, true, false},
        {{"Page2/Manage", "Page1/Analytics/Switch/Off", "Page1/Save"}, true, true},
        {{"Page0/RefuseAll"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps.back());
        consent->Open(false);
        Step();
        for (const char* tap : c.taps) Press(consent->gameObject(), tap);
        EXPECT_FALSE(consent->IsOpen());
        EXPECT_EQ(network.HasUserConsent(), c.ads);  // before another frame has run
        EXPECT_EQ(attribution.IsEnabled(), c.analytics);
        EXPECT_NE(ServiceCalls("ads", "SetHasUserConsent").back().find(c.ads ? "true" : "false"), std::string::npos);

        ads->ShowRewarded([](bool) {});
        network.CloseVideo();
        const std::string flag = std::string("\"consent\":") + (c.ads ? "true" : "false");
        EXPECT_NE(ServiceCalls("ads", "ShowRewardedAd").back().find(flag), std::string::npos);
        EXPECT_NE(ServiceCalls("ads", "LoadRewardedAd").back().find(flag), std::string::npos);
        ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 2.0));
        StepReal(0.4);  // the dialog's close has finished
    }
}

TEST_F(AdManagerTest, AStartupDialogClosedWithoutADecisionOpensAgainAtTheNextStart) {
    StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
    ASSERT_TRUE(consent->IsOpen());
    shade->GetComponent<sw::Button>()->Press();
    Step();
    EXPECT_TRUE(GDPRSettings::IsInitialized());  // the game starts all the same
    EXPECT_TRUE(ads->AdsReady());

    // The store is not cleared here, so the second start sees exactly what the first left behind:
    // no answer.
    NewRun();
    StartAndWaitForTheNetwork(sw::ConsentDialogState::Applies);
    EXPECT_TRUE(consent->IsOpen());
    EXPECT_FALSE(ads->AdsReady());
}

TEST_F(AdManagerTest, IfTheNetworkNeverStartsTheCoverStaysAndNothingLoads) {
    // The key still gets set, but the report that start-up waits for never arrives, so no consent
    // step or load follows it.
    network.behaviour.neverInitialize = true;
    Start(sw::ConsentDialogState::DoesNotApply);
    StepReal(5.0);
    EXPECT_TRUE(cover->IsOpen());
    EXPECT_FALSE(GDPRSettings::IsInitialized());
    EXPECT_EQ(network.LoadsRequested(), 0);
    EXPECT_TRUE(network.IsKeySet());
}

TEST_F(AdManagerTest, TheCoverOpensBeforeTheFirstFrameWhenTheDialogStackComesLater) {
    network.regionState = sw::ConsentDialogState::DoesNotApply;
    BuildDialogStack();
    // The ad manager is created while there is no dialog manager yet.
    const auto raycaster = dialogs->_raycaster;
    const auto canvas = dialogs->_dialogCanvas;
    const auto shadeImage = dialogs->_shade;
    world().DestroyImmediate(dialogs->gameObject());
    ASSERT_EQ(DialogManager::Instance(), nullptr);
    sw::GameObject* early = Create("EarlyServices");
    // The object stays inactive until both dialogs are assigned, so that activation finds the
    // fields filled.
    early->SetActive(false);
    auto* manager = early->AddComponent<DovirAdManager>();
    manager->_fakeLoadingScreen = cover;
    manager->_gdprDialog = consent;
    early->SetActive(true);
    EXPECT_FALSE(cover->IsOpen());

    auto* later = Create("DialogManager")->AddComponent<DialogManager>();
    later->_raycaster = raycaster;
    later->_dialogCanvas = canvas;
    later->_shade = shadeImage;
    // The cover opens in this frame, now that a dialog manager exists. Its absence during
    // activation must not have been logged as an error, since it was only late.
    Step();
    EXPECT_TRUE(cover->IsOpen());
    EXPECT_FALSE(log.Contains("DovirAdManager: no dialog manager to show the loading cover with"));
}

TEST_F(AdManagerTest, VideosAnswerTrueOnlyWhenTheRewardCameBeforeTheyClosed) {
    struct Case {
        const char* what;
        bool expected;
    } cases[] = {{"closed early", false}, {"watched", true}, {"cannot show", false}};
    StartWithAVideoLoaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A video that was shown is used up, so each round waits for the next one to load.
        ASSERT_TRUE(StepUntil([&] { return network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 2.0));
        const std::string what = c.what;
        if (what == "cannot show") network.behaviour.failNextShow = true;
        const int loads = network.LoadsRequested();
        std::vector<bool> answers;
        ads->ShowRewarded([&](bool earned) { answers.push_back(earned); });
        if (what == "closed early") {
            StepReal(network.behaviour.videoLength * 0.5);
            network.CloseVideo();
        } else if (what == "watched") {
            ASSERT_TRUE(StepUntil([&] { return network.Video().rewardEarned; }, 10.0));
            EXPECT_TRUE(answers.empty());  // the answer waits for the close
            network.CloseVideo();
        }
        // Exactly one answer, given by the time the close or the failed show returns; no frame is
        // stepped in between.
        EXPECT_EQ(answers, std::vector<bool>{c.expected});
        EXPECT_EQ(network.LoadsRequested(), loads + 1);  // a new video is on its way
        EXPECT_FALSE(ads->shouldGetReward);
        if (what == "cannot show") {
            EXPECT_TRUE(ads->OnRewardedVideoFinished);  // its slot stays as it was
        } else {
            EXPECT_FALSE(ads->OnRewardedVideoFinished);
        }
    }
}

TEST_F(AdManagerTest, ASecondRequestReplacesTheFirstAndARequesterMayAskAgainFromItsAnswer) {
    StartWithAVideoLoaded();
    std::vector<std::string> heard;
    ads->ShowRewarded([&](bool) { heard.push_back("first"); });
    ads->ShowRewarded([&](bool earned) {
        heard.push_back(std::string("second ") + (earned ? "true" : "false"));
        // The third request is made while the second's answer is still running, and is itself
        // answered before CloseVideo() returns.
        ads->ShowRewarded([&](bool again) { heard.push_back(std::string("third ") + (again ? "true" : "false")); });
    });
    ASSERT_TRUE(StepUntil([&] { return network.Video().rewardEarned; }, 10.0));
    network.CloseVideo();
    EXPECT_EQ(heard, (std::vector<std::string>{"second true", "third false"}));  // nothing loaded yet for the third
}

TEST_F(AdManagerTest, FailedLoadsRetryAfterGrowingDelaysAndTheCountResetsAfterASuccess) {
    // A load takes 0.5 s, which leaves time to wrap the failure handler before the first failure
    // arrives.
    network.behaviour.loadLatency = 0.5f;
    network.behaviour.failNextLoads = 5;
    Start(sw::ConsentDialogState::DoesNotApply);
    ASSERT_TRUE(StepUntil([&] { return ads->AdsReady(); }, 2.0));

    // Times of every failure report and every load request.
    std::vector<double> failures, requests;
    sw::RewardedHandlers& h = network.Rewarded();
    // The manager's own handler is copied and still called by the wrapper; without it no retry
    // would be scheduled.
    auto failed = h.onLoadFailed;
    h.onLoadFailed = [&, failed](const std::string& unit, int code) {
        failures.push_back(sw::Time.time);
        failed(unit, code);
    };
    // The first load is already counted here, so requests[0] is the first retry and pairs with
    // failures[0].
    int seen = network.LoadsRequested();
    auto watch = [&] {
        if (network.LoadsRequested() != seen) {
            seen = network.LoadsRequested();
            requests.push_back(sw::Time.time);
        }
        // Always false, so that in "watch() || condition" the condition is still checked at every
        // step.
        return false;
    };
    // The delays add up to 2 + 4 + 8 + 16 + 32 = 62 s, and six loads of 0.5 s bring that to about
    // 65 s, inside the limit of 80 s.
    StepUntil([&] { return watch() || network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()); }, 80.0);
    ASSERT_TRUE(network.IsRewardedAdReady(DovirAdManager::ID_REWARDED()));
    EXPECT_EQ(ads->rewardedRetryCount, 0);

    // One more failure after the success: watch a video, its next load fails.
    network.behaviour.failNextLoads = 1;
    ads->ShowRewarded([](bool) {});
    network.CloseVideo();
    StepUntil([&] { return watch() || (failures.size() == 6 && requests.size() == 7); }, 10.0);

    // requests[5] is the load after the video; failures[5] its failure.
    ASSERT_EQ(failures.size(), 6u);
    ASSERT_EQ(requests.size(), 7u);
    const double expected[] = {2, 4, 8, 16, 32};
    // The tolerance of 1.5/60 s is 25 ms, one and a half frames at 60 per second, as a request is
    // noticed by polling and not at the moment it is made.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(requests[i] - failures[i], expected[i], 1.5 / 60.0) << i;
    // Back to 2 s: without the reset this sixth failure would wait 64 s.
    EXPECT_NEAR(requests[6] - failures[5], 2.0, 1.5 / 60.0);
    EXPECT_EQ(ads->rewardedRetryCount, 1);
}

TEST_F(AdManagerTest, RetryDelaysStopGrowingAtSixtyFourSeconds) {
    // The delay is 2 to the power of the failure count, with the exponent held at 6: 5 gives 32
    // and 6 gives 64. A count of 1000 must not overflow and still gives 64.
    const std::pair<int, float> table[] = {{1, 2}, {2, 4}, {5, 32}, {6, 64}, {7, 64}, {1000, 64}};
    for (auto [failures, delay] : table) EXPECT_FLOAT_EQ(DovirAdManager::RetryDelay(failures), delay) << failures;
}

TEST_F(AdManagerTest, TheKeyAndAdUnitHaveTheirShapesAndOnlyTheirPresenceIsRecorded) {
    StartWithAVideoLoaded();
    EXPECT_TRUE(network.IsKeySet());
    const std::string unit = DovirAdManager::ID_REWARDED();
    ASSERT_EQ(unit.size(), 16u);
    EXPECT_TRUE(std::all_of(unit.begin(), unit.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }));
    // The key is checked by its recorded length alone, so a mismatch shows up without the test
    // spelling out the key.
    const auto keyCalls = ServiceCalls("ads", "SetSdkKey");
    ASSERT_EQ(keyCalls.size(), 1u);
    EXPECT_NE(keyCalls[0].find("\"length\":86"), std::string::npos) << keyCalls[0];
}

TEST_F(AdManagerTest, DestroyingTheManagerDetachesItFromTheNetwork) {
    StartWithAVideoLoaded();
    world().DestroyImmediate(services);
    EXPECT_EQ(DovirAdManager::Instance(), nullptr);
    // The network lives on after the manager, so a handler left behind would be called on a
    // destroyed object by the close below.
    EXPECT_FALSE(network.Rewarded().onHidden);
    network.ShowRewardedAd(DovirAdManager::ID_REWARDED());
    network.CloseVideo();  // no handler left to call
    Step();
}

}  // namespace
}  // namespace game
