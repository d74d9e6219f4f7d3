// The measurement services' start-up and their consent wiring.
#include <gtest/gtest.h>

#include <fstream>

#include "game/services/gdpr_settings.h"
#include "game/services/services_setup.h"
#include "game/services/vedizavized.h"
#include "game/shared/pref_keys.h"
#include "tests/services_game/services_fixture.h"

namespace game {
namespace {

using testing::ServicesWorld;

// These tests start the attribution, analytics and social services through their starter
// components and check how consent and region steer them. MakeInitializers puts the starters alone
// into the world, while BuildStartupScene runs them within the whole start-up with its dialog. A
// starter acts on the first Step and then reacts to GDPRSettings events, so the order is: stored
// decision, components, Step, region, Init. Results are read from the shared services, the service
// log and the event file on disk.
class InitializersTest : public ServicesWorld {
protected:
    sw::Attribution& attribution = sw::Attribution::Shared();
    // All three starters sit on one object, so destroying that object removes them together.
    sw::GameObject* MakeInitializers() {
        sw::GameObject* go = Create("Initializers");
        adjust = go->AddComponent<AdjustInitializer>();
        firebase = go->AddComponent<FirebaseInitializer>();
        go->AddComponent<FacebookInitializer>();
        return go;
    }
};

TEST_F(InitializersTest, AttributionStartsInProductionBeforeTheFirstFrameAndFollowsTheConsentOnInit) {
    struct Case {
        sw::ConsentDialogState region;
        int storedAnalytics;  // -1: never decided
        bool beforeInit, afterInit;
    } cases[] = {
        {sw::ConsentDialogState::DoesNotApply, -1, false, true},  // held until the region is known
        {sw::ConsentDialogState::DoesNotApply, 0, false, false},
        {sw::ConsentDialogState::Applies, -1, false, false},      // the default is no decision
        {sw::ConsentDialogState::Applies, 1, true, true},
        {sw::ConsentDialogState::Applies, 0, false, false},
        {sw::ConsentDialogState::Unknown, 1, true, true},
        {sw::ConsentDialogState::Unknown, -1, false, false},      // not known to be outside the rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region) * 10 + c.storedAnalytics);
        NewRun();
        store.DeleteAll();
        if (c.storedAnalytics >= 0) store.SetInt(PrefKeys::kHasAcceptedAnalytics, c.storedAnalytics);
        MakeInitializers();
        EXPECT_FALSE(attribution.IsStarted());
        Step();
        EXPECT_TRUE(attribution.IsStarted());
        EXPECT_EQ(attribution.environment(), sw::Attribution::Environment::Production);
        EXPECT_EQ(attribution.logLevel(), sw::Attribution::LogLevel::Info);
        EXPECT_TRUE(attribution.sendsInBackground());
        EXPECT_EQ(attribution.IsEnabled(), c.beforeInit);

        GDPRSettings::SetGDPRState(c.region);
        GDPRSettings::Init();
        EXPECT_EQ(attribution.IsEnabled(), c.afterInit);
    }
}

// The social service is an analytics partner: where the rules apply, or may
// apply, the game's events need the player's analytics grant, and a
// withdrawal stops them at once.
TEST_F(InitializersTest, TheGamesEventsReachTheSocialLogOnlyWithTheAnalyticsConsentToShare) {
    using S = sw::ConsentDialogState;
    struct Case {
        S region;
        int storedAnalytics;  // -1: never decided
        bool sent;
    } cases[] = {
        {S::Applies, -1, false}, {S::Applies, 0, false}, {S::Applies, 1, true},  {S::Unknown, -1, false},
        {S::Unknown, 1, true},   {S::DoesNotApply, -1, true}, {S::DoesNotApply, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region) * 10 + c.storedAnalytics);
        NewRun();
        store.DeleteAll();
        std::filesystem::remove(dataDir / sw::SocialEvents::kFileName);
        std::string error;
        sw::SocialEvents::InstallShared(sw::SocialEvents::Open(dataDir, &error));
        if (c.storedAnalytics >= 0) GDPRSettings::Apply(c.storedAnalytics == 1, true);
        network.regionState = c.region;
        BuildStartupScene();
        ASSERT_TRUE(StepUntil([&] { return GDPRSettings::IsInitialized() || consent->IsOpen(); }, 2.0));
        if (consent->IsOpen()) dialogs->TryCloseTop(true);  // closed without a decision
        Step();
        ASSERT_TRUE(GDPRSettings::IsInitialized());
        EXPECT_EQ(attribution.IsEnabled(), c.sent);

        Vedizavized::TrackLevelStarted(3, nullptr);
        Vedizavized::TrackUpgradeCharacter(2);
        const sw::SocialEventLog events = sw::ReadSocialEventLog(dataDir / sw::SocialEvents::kFileName);
        EXPECT_TRUE(events.errors.empty());
        ASSERT_EQ(events.events.size(), c.sent ? 2u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(events.events[0].name, "levelStarted");
        EXPECT_EQ(events.events[0].params, sw::EventParams().Set("levelId", 3));
        EXPECT_TRUE(sw::SocialEvents::Shared()->IsInitialized());

        GDPRSettings::Apply(false, true);  // withdrawn from the menu
        EXPECT_FALSE(attribution.IsEnabled());
        Vedizavized::TrackLevelCompleted(3, nullptr);
        EXPECT_EQ(sw::ReadSocialEventLog(dataDir / sw::SocialEvents::kFileName).events.size(), 2u);
    }
}

TEST_F(InitializersTest, ForgetMeFromTheDialogSendsTheAttributionRequest) {
    network.regionState = sw::ConsentDialogState::Applies;
    BuildStartupScene();
    ASSERT_TRUE(StepUntil([&] { return consent->IsOpen(); }, 2.0));
    // Goes straight to the confirmation page; the test is about the path from the Send button
    // through the event to the attribution service.
    consent->GoToPage(4);
    Press(consent->gameObject(), "Page4/Send");
    EXPECT_EQ(attribution.ForgetMeRequests(), 1);
    EXPECT_EQ(ServiceCalls("attribution", "GdprForgetMe").size(), 1u);
}

TEST_F(InitializersTest, ADestroyedAttributionStarterHearsNoMoreEvents) {
    sw::GameObject* go = MakeInitializers();
    Step();
    // The Step before this lets the starter subscribe. Destroying it must remove its listeners, or
    // the two calls below would reach a component that no longer exists.
    world().DestroyImmediate(go);
    GDPRSettings::ConfirmForgetMe();
    GDPRSettings::Init();
    EXPECT_EQ(attribution.ForgetMeRequests(), 0);
    EXPECT_TRUE(ServiceCalls("attribution", "GdprForgetMe").empty());
}

TEST_F(InitializersTest, AnalyticsKeepsItsAppOnlyWhenItsDependenciesAreAvailable) {
    MakeInitializers();
    Step();
    ASSERT_NE(firebase->App(), nullptr);
    EXPECT_EQ(firebase->App()->name, "[DEFAULT]");
    EXPECT_TRUE(log.Texts(sw::LogLevel::Error).empty());

    for (auto status : {sw::DependencyStatus::UnavailableMissing, sw::DependencyStatus::UnavailableDisabled,
                        sw::DependencyStatus::UnavailableOther}) {
        NewRun();
        // Set after NewRun and before the Step in which the starter asks for the status. Each
        // unavailable status must leave no app and name itself in the log.
        sw::Analytics::Shared().statusToReport = status;
        MakeInitializers();
        Step();
        EXPECT_EQ(firebase->App(), nullptr);
        EXPECT_TRUE(log.Contains(std::string("Could not resolve all analytics dependencies: ") +
                                 FirebaseInitializer::StatusName(status)));
    }
}

TEST_F(InitializersTest, WithoutASocialChannelTheSocialStarterSaysSoAndNothingBreaks) {
    // The channel is taken away before the starters run, so the social starter finds none.
    sw::SocialEvents::InstallShared(nullptr);
    MakeInitializers();
    Step();
    EXPECT_TRUE(log.Contains("FacebookInitializer: no social event channel is installed; the game's events go nowhere"));
    // The call itself is the check: without a channel it has to return quietly.
    Vedizavized::TrackLevelStarted(1, nullptr);
}

TEST_F(InitializersTest, InstallingTheServicesSetsTheRegionAndReportsWhatCouldNotBeSetUp) {
    struct Case {
        const char* region;
        sw::ConsentDialogState expected;
    } cases[] = {{"gdpr", sw::ConsentDialogState::Applies},
                 {"other", sw::ConsentDialogState::DoesNotApply},
                 {"unknown", sw::ConsentDialogState::Unknown}};
    std::string error;
    for (const Case& c : cases) {
        // The services are removed first so that each case sets them up from nothing.
        UninstallServices();
        EXPECT_TRUE(InstallServices(world(), {dataDir, c.region, true}, &error)) << error;
        EXPECT_EQ(network.regionState, c.expected) << c.region;
        // This follows from the true passed as the third option.
        EXPECT_EQ(network.behaviour.autoCloseAfterReward, 1.0f);
        ASSERT_NE(sw::SocialEvents::Shared(), nullptr);
        ASSERT_NE(sw::ServiceLog::Shared(), nullptr);
    }

    UninstallServices();
    // An unknown region makes the result false, but the rest is still set up: the region falls
    // back to detection, or to Unknown if that gives no answer, and the social channel is
    // installed.
    EXPECT_FALSE(InstallServices(world(), {dataDir, "moon", false}, &error));
    EXPECT_NE(error.find("unknown consent region \"moon\" (expected gdpr, other or unknown)"), std::string::npos)
        << error;
    EXPECT_EQ(network.regionState, sw::DetectConsentRegion().value_or(sw::ConsentDialogState::Unknown));
    EXPECT_NE(sw::SocialEvents::Shared(), nullptr);

    // A data folder that cannot be made: both logs are named, the game runs on without them.
    const std::filesystem::path blocker = dataDir / "not_a_folder";
    // The folder must exist before the stream below opens; otherwise no file would be written and
    // "data" could be created after all.
    std::filesystem::create_directories(dataDir);
    // A plain file stands where a folder is needed, so nothing can be created beneath it. The
    // temporary stream closes at the end of the statement.
    std::ofstream(blocker) << "x";
    UninstallServices();
    EXPECT_FALSE(InstallServices(world(), {blocker / "data", "other", false}, &error));
    EXPECT_NE(error.find("social events: cannot create " + (blocker / "data").string()), std::string::npos) << error;
    // Both failures are collected in one error text, so the first does not hide the second.
    EXPECT_NE(error.find((blocker / "data" / sw::ServiceLog::kFileName).string()), std::string::npos) << error;
    EXPECT_EQ(sw::SocialEvents::Shared(), nullptr);
    // The region is still applied although neither log could be opened.
    EXPECT_EQ(network.regionState, sw::ConsentDialogState::DoesNotApply);
    Vedizavized::TrackLevelStarted(1, nullptr);
    sw::ServiceLog::Note("ads", "Nothing");
}

}  // namespace
}  // namespace game
