// Consent: the stored decisions, the dialog's pages and switches, partner
// rows, the banner and the controls that exist only where the rules apply.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/services/gdpr_settings.h"
#include "game/services/services_setup.h"
#include "game/shared/collaborators.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "tests/services_game/services_fixture.h"

namespace game {
namespace {

using testing::ServicesWorld;

class ConsentTest : public ServicesWorld {
protected:
    int Stored(std::string_view key) { return store.HasKey(key) ? store.GetInt(key, -1) : -1; }
    bool NothingStored() {
        return !store.HasKey(PrefKeys::kHasAcceptedAds) && !store.HasKey(PrefKeys::kHasAcceptedAnalytics) &&
               !store.HasKey(PrefKeys::kShouldShowGdprOnStartup);
    }
    // Opens the dialog as the start-up sequence or the menu does, and lets it start.
    void OpenConsent(bool fromStartup) {
        consent->Open(fromStartup);
        Step();
    }
    sw::GameObject* Dialog() { return consent->gameObject(); }
    // Builds the added files and runs the consent content rules over everything.
    std::vector<std::string> RuleErrors() {
        content->Build();
        sw::ContentReport report;
        sw::ContentRules rules;
        RegisterServicesContentRules(rules);
        rules.Run(*content, report);
        std::vector<std::string> texts;
        for (const auto& e : report.errors()) texts.push_back(e.Text());
        return texts;
    }
};

// A decision either way is respected: none of them brings the question back at start-up.
TEST_F(ConsentTest, ApplyStoresOneOrZeroAndAnyDecisionEndsTheStartupQuestion) {
    GDPRSettings::SetGDPRState(sw::ConsentDialogState::Applies);
    struct Case {
        bool analytics, ads;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        store.DeleteAll();
        EXPECT_TRUE(GDPRSettings::ShouldAskAtStartUp());
        int updates = 0;
        const sw::EventToken token = GDPRSettings::OnConsentUpdated().Subscribe([&] { ++updates; });
        GDPRSettings::Apply(c.analytics, c.ads);
        GDPRSettings::OnConsentUpdated().Unsubscribe(token);
        EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAnalytics), c.analytics ? 1 : 0);
        EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAds), c.ads ? 1 : 0);
        EXPECT_EQ(Stored(PrefKeys::kShouldShowGdprOnStartup), 0);
        EXPECT_FALSE(GDPRSettings::ShouldAskAtStartUp());
        EXPECT_TRUE(GDPRSettings::IsDecisionOnRecord());
        EXPECT_EQ(GDPRSettings::HasAcceptedAll(), c.analytics && c.ads);
        EXPECT_EQ(updates, 1);
    }
}

TEST_F(ConsentTest, AbsentKeysReadAsGrantedAndOnlyOneCountsAsTrue) {
    EXPECT_TRUE(GDPRSettings::HasAcceptedAnalytics());
    EXPECT_TRUE(GDPRSettings::HasAcceptedAds());
    EXPECT_TRUE(GDPRSettings::ShouldShowGDPROnStartUp());
    EXPECT_FALSE(GDPRSettings::PlayerGrantedAds());  // a default is no decision
    EXPECT_FALSE(GDPRSettings::IsDecisionOnRecord());
    store.SetInt(PrefKeys::kHasAcceptedAds, 2);
    EXPECT_FALSE(GDPRSettings::HasAcceptedAds());
    EXPECT_FALSE(GDPRSettings::DoesGDPRApply());
    GDPRSettings::SetGDPRState(sw::ConsentDialogState::Applies);
    EXPECT_TRUE(GDPRSettings::DoesGDPRApply());
}

TEST_F(ConsentTest, InitAnnouncesOnceAndLogsEachCall) {
    int raised = 0;
    const sw::EventToken token = GDPRSettings::OnInitialized().Subscribe([&] { ++raised; });
    GDPRSettings::Init();
    GDPRSettings::Init();
    GDPRSettings::OnInitialized().Unsubscribe(token);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(GDPRSettings::IsInitialized());
    // The line logs the state from before the call: the first Init reports False and the second
    // True, while the "now invoking" line appears once for both.
    EXPECT_EQ(log.Count("Init is called, IsInitialized is: False"), 1);
    EXPECT_EQ(log.Count("Init is called, IsInitialized is: True"), 1);
    EXPECT_EQ(log.Count("Init is called, now invoking: OnInitialized"), 1);
    // The match listens on the same event.
    EXPECT_EQ(&GDPRSettings::OnInitialized(), &ConsentStartup::OnInitialized());
}

// No pre-ticked boxes: a switch is on only for a grant the player made, and
// flips that were never saved are forgotten when the dialog opens again.
TEST_F(ConsentTest, TheSwitchesShowOnlyWhatThePlayerGranted) {
    BuildDialogStack();
    OpenConsent(true);
    EXPECT_TRUE(consent->IsOpen());
    EXPECT_TRUE(PageShown(0));
    EXPECT_FALSE(consent->isOpenFromStartup);
    Press(Dialog(), "Page0/Manage");
    EXPECT_FALSE(consent->_toggleAnalytics->IsToggleOn);
    EXPECT_FALSE(consent->_toggleAds->IsToggleOn);
    EXPECT_TRUE(Dialog()->transform()->Find("Page1/Ads/Switch/Off")->gameObject()->activeSelf());
    EXPECT_FALSE(Dialog()->transform()->Find("Page1/Ads/Switch/On")->gameObject()->activeSelf());
    EXPECT_TRUE(NothingStored());

    struct Case {
        int storedAnalytics, storedAds;  // -1: never written
        bool analyticsOn, adsOn;
    } cases[] = {{-1, -1, false, false}, {1, 0, true, false}, {0, 1, false, true}, {1, 1, true, true}};
    for (const Case& c : cases) {
        dialogs->TryCloseTop(true);
        StepReal(0.4);
        store.DeleteAll();
        if (c.storedAnalytics >= 0) GDPRSettings::Apply(c.storedAnalytics == 1, c.storedAds == 1);
        consent->_toggleAnalytics->SetToggle(!c.analyticsOn);  // an unsaved flip from the last time
        OpenConsent(false);
        EXPECT_EQ(consent->_toggleAnalytics->IsToggleOn, c.analyticsOn) << c.storedAnalytics << c.storedAds;
        EXPECT_EQ(consent->_toggleAds->IsToggleOn, c.adsOn) << c.storedAnalytics << c.storedAds;
    }
}

TEST_F(ConsentTest, ReopeningFromTheMenuOpensOnPageTwoOnlyWhileSomethingIsRefused) {
    struct Case {
        bool stored, analytics, ads, fromStartup;
        int page;
    } cases[] = {
        {false, true, true, false, 0},  // never asked: defaults read as accepted
        {true, true, true, false, 0},
        {true, false, true, false, 2},
        {true, true, false, false, 2},
        {true, true, false, true, 0},  // the start-up sequence always starts at the question
    };
    // The same dialog is reopened for every case, so the page has to be chosen at each opening.
    // The fourth case ends on page 2 and the fifth, with the same refusal stored, must start on
    // page 0.
    BuildDialogStack();
    for (const Case& c : cases) {
        store.DeleteAll();
        if (c.stored) GDPRSettings::Apply(c.analytics, c.ads);
        OpenConsent(c.fromStartup);
        EXPECT_TRUE(PageShown(c.page)) << "analytics " << c.analytics << " ads " << c.ads;
        dialogs->TryCloseTop(true);
        // Gives the closing dialog real time to finish before the next case opens it again.
        StepReal(0.4);
    }
}

TEST_F(ConsentTest, SavingWithAdsOffAsksFirstThenStoresTheSwitches) {
    BuildDialogStack();
    OpenConsent(true);
    Press(Dialog(), "Page0/Manage");
    EXPECT_TRUE(PageShown(1));
    Press(Dialog(), "Page1/Analytics/Switch/Off");  // the switch goes on
    EXPECT_TRUE(consent->_toggleAnalytics->IsToggleOn);
    EXPECT_TRUE(Dialog()->transform()->Find("Page1/Analytics/Switch/On")->gameObject()->activeSelf());
    EXPECT_FALSE(consent->_toggleAds->IsToggleOn);

    Press(Dialog(), "Page1/Save");  // TryAcceptCurrent(false)
    EXPECT_TRUE(PageShown(3));
    EXPECT_TRUE(consent->IsOpen());
    EXPECT_TRUE(NothingStored());

    Press(Dialog(), "Page3/Keep");  // TryAcceptCurrent(true)
    EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAnalytics), 1);
    EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAds), 0);
    EXPECT_EQ(Stored(PrefKeys::kShouldShowGdprOnStartup), 0);
    EXPECT_FALSE(consent->IsOpen());
}

// Accepting and refusing everything are one tap each from the first page.
TEST_F(ConsentTest, EachOfTheOneTapAnswersStoresItsDecisionAndCloses) {
    BuildDialogStack();
    struct Case {
        std::vector<const char*> taps;
        int analytics, ads;
    } cases[] = {
        {{"Page0/AcceptAll"}, 1, 1},
        {{"Page0/RefuseAll"}, 0, 0},
        {{"Page0/Manage", "Page1/AcceptAll"}, 1, 1},
        {{"Page0/Manage", "Page1/Analytics/Switch/Off", "Page1/Ads/Switch/Off", "Page1/Save"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps.back());
        store.DeleteAll();
        OpenConsent(true);
        for (const char* tap : c.taps) {
            EXPECT_TRUE(NothingStored());
            Press(Dialog(), tap);
        }
        EXPECT_FALSE(consent->IsOpen());
        EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAnalytics), c.analytics);
        EXPECT_EQ(Stored(PrefKeys::kHasAcceptedAds), c.ads);
        EXPECT_EQ(Stored(PrefKeys::kShouldShowGdprOnStartup), 0);
        StepReal(0.4);
    }
}

TEST_F(ConsentTest, GoingToAMissingPageIsReportedAndKeepsThePageShown) {
    BuildDialogStack();
    OpenConsent(true);
    consent->GoToPage(17);
    EXPECT_TRUE(PageShown(0));
    EXPECT_TRUE(log.Contains("GDPRDialog 'GDPRDialog': no page 17"));
}

TEST_F(ConsentTest, PartnersWithAndroidClearedGetNoRowAndRowsOpenTheirPolicy) {
    BuildDialogStack();
    auto partner = [&](const char* id, const char* name, const char* link, bool android) {
        auto* a = content->CreateAsset<GDPRNameAndLinkAsset>(id);
        a->Name = name;
        a->VisualLink = std::string(link).substr(8);
        a->Link = link;
        a->Android = android;
        return a;
    };
    auto* list = content->CreateAsset<GDPRAsset>("test_ads");
    list->NameAndLinks = {partner("p1", "First", "https://first.example/p", true),
                          partner("p2", "Apple only", "https://second.example/p", false),
                          partner("p3", "Third", "https://third.example/p", true)};
    // Replaces the dialog's own lists before it opens, because the rows are made by the time
    // OpenConsent returns. The null analytics list simply adds no rows.
    consent->_adsPolicies = list;
    consent->_analyticsPolicies = nullptr;
    OpenConsent(true);

    // Three partners give two rows. Index 1 therefore holds the third partner, with no empty entry
    // for the skipped one.
    ASSERT_EQ(consent->_instantiatedNameAndLinks.size(), 2u);
    sw::Transform* holder = consent->_parentForGDPRNetworks->transform();
    ASSERT_EQ(holder->childCount(), 2);
    GDPRNameAndLinkPair* first = consent->_instantiatedNameAndLinks[0].Get();
    GDPRNameAndLinkPair* third = consent->_instantiatedNameAndLinks[1].Get();
    EXPECT_EQ(first->nameAndLinkLbl->text, "<b>First</b> (first.example/p)");
    EXPECT_EQ(third->nameAndLinkLbl->text, "<b>Third</b> (third.example/p)");
    EXPECT_EQ(first->transform()->parent(), holder);
    const sw::RectTransform* a = first->GetComponent<sw::RectTransform>();
    const sw::RectTransform* b = third->GetComponent<sw::RectTransform>();
    // Rows stack downwards by the height of one row plus the spacing. If the first sat at y 0 with
    // height 40 and the spacing were 10, the next would be at -50; the skipped partner must not
    // leave a gap of its own.
    EXPECT_FLOAT_EQ(b->anchoredPosition.y, a->anchoredPosition.y - a->sizeDelta.y - GDPRDialog::kRowSpacing);

    consent->GoToPage(1);
    third->GetComponent<sw::Button>()->Press();
    // The label shows the shortened link, but the press must open the full one with its scheme.
    EXPECT_EQ(sw::UrlOpener::Shared().LastUrl(), "https://third.example/p");
    EXPECT_EQ(ServiceCalls("browser", "OpenUrl").size(), 1u);
}

TEST_F(ConsentTest, AnUnsafePolicyLinkIsRefusedByTheOpener) {
    BuildDialogStack();
    GDPRNameAndLinkAsset bad;
    bad.Name = "Bad";
    bad.Link = "javascript:alert(1)";
    GDPRNameAndLinkPair* row = consent->_nameAndLinkTemplate.Get();
    ASSERT_NE(row, nullptr);
    GDPRNameAndLinkPair* copy = world().Instantiate(row, dialogCanvas->transform());
    copy->Init(&bad);
    // The opener is shared, so the test compares its count before and after the call instead of
    // expecting zero.
    const int opened = sw::UrlOpener::Shared().Opened();
    copy->OpenLink();
    EXPECT_EQ(sw::UrlOpener::Shared().Opened(), opened);
    EXPECT_EQ(ServiceCalls("browser", "Refused").size(), 1u);
    EXPECT_TRUE(log.Contains("refused to open a link that is not https: javascript:alert(1)"));
}

TEST_F(ConsentTest, TheShippedDialogListsTheStandInPartnersWithHttpsLinks) {
    BuildDialogStack();
    OpenConsent(true);
    ASSERT_EQ(consent->_instantiatedNameAndLinks.size(), 4u);
    // The 4 rows split into 1 under the ad networks and 3 under analytics, so a partner moved to
    // the wrong list fails here even if the total still fits.
    EXPECT_EQ(consent->_parentForGDPRNetworks->transform()->childCount(), 1);
    EXPECT_EQ(consent->_parentForGDPRAnalytics->transform()->childCount(), 3);
    for (const auto& row : consent->_instantiatedNameAndLinks) {
        EXPECT_EQ(row->_asset->Link.rfind("https://", 0), 0u) << row->_asset->Link;
        EXPECT_EQ(row->nameAndLinkLbl->text.rfind("<b>", 0), 0u);
    }
    sw::ContentReport report;
    sw::ContentRules rules;
    RegisterServicesContentRules(rules);
    rules.Run(*content, report);
    // Every broken rule becomes a failure with its own text, so one run shows all the faults in
    // the content.
    for (const auto& e : report.errors()) ADD_FAILURE() << e.Text();
}

TEST_F(ConsentTest, ContentRulesNameTheFileOfABrokenPartner) {
    LoadConsentContent();
    content->AddFile("consent/partners/broken.json",
                     R"({"kind": "asset", "type": "GDPRNameAndLinkAsset", "id": "broken",
                         "Name": "", "Link": "http://plain.example"})");
    const std::vector<std::string> texts = RuleErrors();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("broken.json"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("a partner needs a name"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("/Link: a privacy-policy link must be an https address, got \"http://plain.example\""),
              std::string::npos)
        << texts[1];
}

TEST_F(ConsentTest, ContentRulesWantAOneTapRefusalLikeTheAcceptanceAndTheBannersTexts) {
    LoadConsentContent();
    const std::string dialog = testing::ReadText(testing::ContentRoot() / "consent/gdpr_dialog.json");
    auto variant = [&](const std::string& from, const std::string& to) {
        std::string text = dialog;
        const size_t at = text.find(from, text.find("\"name\": \"RefuseAll\""));
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    content->AddFile("consent/no_refusal.json", variant("GDPRDialog.RefuseAll", "GDPRDialog.GoToPage"));
    content->AddFile("consent/small_refusal.json", variant("[370, 130]", "[300, 90]"));
    content->AddFile("consent/quiet_banner.json",
                     R"({"kind": "template", "name": "QuietBanner", "components": [{"type": "GDPRBanner",
                         "_label": "#Label", "_bothOffText": ""}], "objects": [{"name": "Label",
                         "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})");
    const std::vector<std::string> texts = RuleErrors();
    ASSERT_EQ(texts.size(), 3u);
    auto has = [&](const char* file, const char* what) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(file) != std::string::npos && t.find(what) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("no_refusal.json: /components/3/_pages/0", "needs a button calling GDPRDialog.RefuseAll"));
    EXPECT_TRUE(has("small_refusal.json: /components/3/_pages/0", "must match the accept button in size and colour"));
    EXPECT_TRUE(has("quiet_banner.json: /components/0/_bothOffText", "the privacy banner needs a text"));
}

TEST_F(ConsentTest, ForgetMeRaisesItsEventAndStoresNothing) {
    BuildDialogStack();
    int confirmed = 0;
    const sw::EventToken token = GDPRSettings::OnForgetMeConfirmed().Subscribe([&] { ++confirmed; });
    OpenConsent(true);
    consent->GoToPage(1);
    Press(Dialog(), "Page1/ForgetMe");
    EXPECT_TRUE(PageShown(4));
    // Sending raises the event once and moves on to page 5. It is separate from the consent
    // decision, so the three keys stay absent.
    Press(Dialog(), "Page4/Send");
    GDPRSettings::OnForgetMeConfirmed().Unsubscribe(token);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(PageShown(5));
    EXPECT_TRUE(NothingStored());
}

// The banner shows while a partner is not told "granted" and names what is off.
TEST_F(ConsentTest, TheBannerNamesWhatIsOff) {
    using S = sw::ConsentDialogState;
    struct Case {
        S region;
        int analytics, ads;  // what Apply stores; -1: no decision
        const char* text;    // null: hidden
    } cases[] = {
        {S::DoesNotApply, -1, -1, nullptr},  // the defaults hold outside the rules
        {S::DoesNotApply, 1, 0, "ads"},
        {S::Applies, -1, -1, "both"},        // nothing was granted
        {S::Applies, 0, 1, "analytics"},
        {S::Applies, 1, 0, "ads"},
        {S::Applies, 0, 0, "both"},
        {S::Applies, 1, 1, nullptr},
        {S::Unknown, -1, -1, "both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region) * 100 + c.analytics * 10 + c.ads);
        NewRun();
        store.DeleteAll();
        sw::GameObject* go = Create("Banner");
        auto* banner = go->AddComponent<GDPRBanner>();
        EXPECT_FALSE(go->activeSelf());  // hidden at creation
        banner->_adsOffText = "ads";
        banner->_analyticsOffText = "analytics";
        banner->_bothOffText = "both";
        banner->_label = Create("Label", go->transform())->AddComponent<sw::Text>();
        GDPRSettings::SetGDPRState(c.region);
        GDPRSettings::Init();
        if (c.analytics >= 0) {
            EXPECT_EQ(go->activeSelf(), c.region != S::DoesNotApply);  // shown on Init before any decision
            GDPRSettings::Apply(c.analytics == 1, c.ads == 1);
        }
        EXPECT_EQ(go->activeSelf(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(banner->_label->text, c.text);
        }
    }

    sw::GameObject* go = Create("Banner");
    go->AddComponent<GDPRBanner>();
    const size_t before = GDPRSettings::OnConsentUpdated().ListenerCount();
    world().DestroyImmediate(go);
    EXPECT_EQ(GDPRSettings::OnConsentUpdated().ListenerCount(), before - 1);
}

TEST_F(ConsentTest, ControlsThatNeedTheRulesHideWhereTheyDoNotApply) {
    for (auto state : {sw::ConsentDialogState::Unknown, sw::ConsentDialogState::Applies,
                       sw::ConsentDialogState::DoesNotApply}) {
        GDPRSettings::SetGDPRState(state);
        sw::GameObject* go = Create("Privacy");
        go->AddComponent<GDPRHideIfNotApplies>();
        EXPECT_EQ(go->activeSelf(), state == sw::ConsentDialogState::Applies);
        go->SetActive(true);  // shown again by its menu: hides itself again where it has no place
        EXPECT_EQ(go->activeSelf(), state == sw::ConsentDialogState::Applies);
        world().DestroyImmediate(go);
    }

    // Built before the region was known, it shows once the settings initialise
    // where the rules apply, and where the network could not tell whether they do.
    for (auto state : {sw::ConsentDialogState::Applies, sw::ConsentDialogState::Unknown,
                       sw::ConsentDialogState::DoesNotApply}) {
        GDPRSettings::ResetRunState();
        sw::GameObject* early = Create("Privacy");
        early->AddComponent<GDPRHideIfNotApplies>();
        EXPECT_FALSE(early->activeSelf());
        GDPRSettings::SetGDPRState(state);
        GDPRSettings::Init();
        EXPECT_EQ(early->activeSelf(), state != sw::ConsentDialogState::DoesNotApply);
        const size_t before = GDPRSettings::OnInitialized().ListenerCount();
        world().DestroyImmediate(early);
        EXPECT_EQ(GDPRSettings::OnInitialized().ListenerCount(), before - 1);
    }
}

}  // namespace
}  // namespace game
