#include "game/services/services_setup.h"

#include <functional>
#include <utility>

#include "engine/services/services.h"
#include "engine/ui/button.h"
#include "game/services/dovir_ad_manager.h"
#include "game/services/gdpr_assets.h"
#include "game/services/gdpr_dialog.h"
#include "game/services/gdpr_settings.h"
#include "game/services/rewarded_video_overlay.h"
#include "game/services/sdk_initializers.h"

namespace game {

void RegisterServicesTypes() {
    sw::ComponentTypes::Register<DovirAdManager>("DovirAdManager");
    sw::ComponentTypes::Register<GDPRDialog>("GDPRDialog");
    sw::ComponentTypes::Register<GDPRNameAndLinkPair>("GDPRNameAndLinkPair");
    sw::ComponentTypes::Register<GDPRBanner>("GDPRBanner");
    sw::ComponentTypes::Register<GDPRHideIfNotApplies>("GDPRHideIfNotApplies");
    sw::ComponentTypes::Register<AdjustInitializer>("AdjustInitializer");
    sw::ComponentTypes::Register<FirebaseInitializer>("FirebaseInitializer");
    sw::ComponentTypes::Register<FacebookInitializer>("FacebookInitializer");
    sw::ComponentTypes::Register<RewardedVideoOverlay>("RewardedVideoOverlay");
    sw::AssetTypes::Register<GDPRAsset>("GDPRAsset");
    sw::AssetTypes::Register<GDPRNameAndLinkAsset>("GDPRNameAndLinkAsset");

    sw::UiActions::Add<GDPRDialog, bool>("GDPRDialog", "Open", &GDPRDialog::Open);
    sw::UiActions::Add<GDPRDialog>("GDPRDialog", "AcceptAll", &GDPRDialog::AcceptAll);
    sw::UiActions::Add<GDPRDialog>("GDPRDialog", "RefuseAll", &GDPRDialog::RefuseAll);
    sw::UiActions::Add<GDPRDialog, bool>("GDPRDialog", "TryAcceptCurrent", &GDPRDialog::TryAcceptCurrent);
    sw::UiActions::Add<GDPRDialog, int>("GDPRDialog", "GoToPage", &GDPRDialog::GoToPage);
    sw::UiActions::Add<GDPRDialog>("GDPRDialog", "ForgetMeConfirmed", &GDPRDialog::ForgetMeConfirmed);
    sw::UiActions::Add<GDPRNameAndLinkPair>("GDPRNameAndLinkPair", "OpenLink", &GDPRNameAndLinkPair::OpenLink);
}

// Reports all findings instead of stopping at the first. Where an asset has no recorded origin,
// the file is given as "content" and the pointer starts empty.
void CheckPartnerLinks(const sw::ContentDb& content, sw::ContentReport& report) {
    for (const GDPRNameAndLinkAsset* partner : content.Assets<GDPRNameAndLinkAsset>()) {
        const sw::ContentDb::Origin* at = content.OriginOf(partner);
        const std::string file = at ? at->file : "content";
        const std::string pointer = at ? at->pointer : "";
        if (partner->Name.empty()) report.Error(file, pointer + "/Name", "a partner needs a name");
        if (partner->Link.rfind("https://", 0) != 0 || partner->Link.size() <= 8)
            report.Error(file, pointer + "/Link",
                         "a privacy-policy link must be an https address, got \"" + partner->Link + "\"");
    }
    for (const GDPRAsset* list : content.Assets<GDPRAsset>()) {
        const sw::ContentDb::Origin* at = content.OriginOf(list);
        for (size_t i = 0; i < list->NameAndLinks.size(); ++i)
            if (!list->NameAndLinks[i])
                report.Error(at ? at->file : "content", (at ? at->pointer : "") + "/NameAndLinks/" + std::to_string(i),
                             "a partner list entry names no partner");
    }
}

namespace {

// The first button at or below `root` with a click binding calling `method`.
const sw::Button* FindButtonCalling(const sw::GameObject* root, std::string_view method) {
    if (const sw::Button* b = root->GetComponent<sw::Button>())
        for (const sw::ClickBinding& c : b->onClickCalls)
            if (c.method == method) return b;
    for (const sw::Transform* child : root->transform()->children())
        if (const sw::Button* b = FindButtonCalling(child->gameObject(), method)) return b;
    return nullptr;
}

void ForEachAuthored(const sw::ContentDb& content, const std::function<void(const sw::Component&)>& visit) {
    std::vector<const sw::GameObject*> open = content.TemplateRoots();
    while (!open.empty()) {
        const sw::GameObject* g = open.back();
        open.pop_back();
        for (const sw::Transform* child : g->transform()->children()) open.push_back(child->gameObject());
        for (const auto& c : g->components())
            if (content.OriginOf(c.get())) visit(*c);  // copies are checked at their source
    }
}

// The question's first page offers refusing exactly as it offers accepting: one
// tap each, on buttons of the same size and colour.
void CheckConsentChoices(const sw::ContentDb& content, sw::ContentReport& report) {
    ForEachAuthored(content, [&](const sw::Component& c) {
        const auto* dialog = dynamic_cast<const GDPRDialog*>(&c);
        if (!dialog) return;
        const sw::ContentDb::Origin* at = content.OriginOf(dialog);
        const sw::GameObject* first = dialog->_pages.empty() ? nullptr : dialog->_pages[0].Get();
        if (!first) {
            report.Error(at->file, at->pointer + "/_pages", "the consent dialog needs its first page (the question)");
            return;
        }
        const sw::Button* accept = FindButtonCalling(first, "GDPRDialog.AcceptAll");
        const sw::Button* refuse = FindButtonCalling(first, "GDPRDialog.RefuseAll");
        if (!accept || !refuse) {
            report.Error(at->file, at->pointer + "/_pages/0",
                         std::string("the first page of the consent dialog needs a button calling ") +
                             (accept ? "GDPRDialog.RefuseAll" : "GDPRDialog.AcceptAll") +
                             ": refusing must take one tap, as accepting does");
            return;
        }
        const auto* a = accept->GetComponent<sw::RectTransform>();
        const auto* r = refuse->GetComponent<sw::RectTransform>();
        const auto* ai = accept->GetComponent<sw::Image>();
        const auto* ri = refuse->GetComponent<sw::Image>();
        if (!a || !r || a->sizeDelta != r->sizeDelta || !ai || !ri || !(ai->color == ri->color))
            report.Error(at->file, at->pointer + "/_pages/0",
                         "the refuse button of the consent dialog's first page must match the accept button in "
                         "size and colour");
    });
}

void CheckBannerTexts(const sw::ContentDb& content, sw::ContentReport& report) {
    ForEachAuthored(content, [&](const sw::Component& c) {
        const auto* banner = dynamic_cast<const GDPRBanner*>(&c);
        if (!banner) return;
        const sw::ContentDb::Origin* at = content.OriginOf(banner);
        for (const auto& [field, text] : {std::pair{"_adsOffText", &banner->_adsOffText},
                                          std::pair{"_analyticsOffText", &banner->_analyticsOffText},
                                          std::pair{"_bothOffText", &banner->_bothOffText}})
            if (text->empty())
                report.Error(at->file, at->pointer + "/" + field, "the privacy banner needs a text for what is off");
    });
}

}  // namespace

void RegisterServicesContentRules(sw::ContentRules& rules) {
    rules.Add("consent partners have names and https policy links", &CheckPartnerLinks);
    rules.Add("consent: refusing is offered like accepting", &CheckConsentChoices);
    rules.Add("consent: the banner names what is off", &CheckBannerTexts);
    rules.RequireReference("GDPRBanner", "_label");
    rules.RequireReference("GDPRDialog", "_nameAndLinkTemplate");
    rules.RequireReference("GDPRDialog", "_toggleAnalytics");
    rules.RequireReference("GDPRDialog", "_toggleAds");
    rules.RequireReference("DovirAdManager", "_gdprDialog");
    rules.RequireReference("DovirAdManager", "_fakeLoadingScreen");
}

// Returns false when anything was noted, but the installation has still run to its end. The error
// text is written only in that case, and error may be null.
bool InstallServices(sw::World& world, const ServicesOptions& options, std::string* error) {
    RegisterServicesTypes();
    std::string problems;
    // Joins messages with "; ", so two failures read as "first; second".
    auto note = [&problems](const std::string& what) { problems += (problems.empty() ? "" : "; ") + what; };

    std::string why;
    std::unique_ptr<sw::SocialEvents> events = sw::SocialEvents::Open(options.dataDir, &why);
    if (!events) note(why);
    // Installed even when opening failed; the shared pointer is then null, and users such as
    // FacebookInitializer have to test for it.
    sw::SocialEvents::InstallShared(std::move(events));
    std::unique_ptr<sw::ServiceLog> log = sw::ServiceLog::Open(options.dataDir, &why);
    if (!log) note(why);
    sw::ServiceLog::InstallShared(std::move(log));

    sw::AdNetwork& ads = sw::AdNetwork::Shared();
    std::optional<sw::ConsentDialogState> region = sw::DetectConsentRegion(options.regionOverride);
    // An unrecognised override is noted and the system locale is used instead; if that gives no
    // answer either, the state below becomes Unknown.
    if (!region) {
        note("unknown consent region \"" + options.regionOverride + "\" (expected gdpr, other or unknown); " +
             "using the system locale");
        region = sw::DetectConsentRegion();
    }
    ads.regionState = region.value_or(sw::ConsentDialogState::Unknown);
    if (options.autoplay) ads.behaviour.autoCloseAfterReward = 1.0f;

    // Added only if absent, so installing twice into the same world does not run the system twice.
    if (!world.GetSystem<sw::ServicesSystem>()) world.AddSystem<sw::ServicesSystem>();
    // Clears the initialised flag, so that GDPRSettings::Init can announce consent again in this
    // run.
    GDPRSettings::ResetRunState();

    if (!problems.empty() && error) *error = problems;
    return problems.empty();
}

// The consent run state is reset along with the services, while stored decisions and event
// listeners are left as they are.
void UninstallServices() {
    sw::SocialEvents::InstallShared(nullptr);
    sw::ServiceLog::InstallShared(nullptr);
    sw::AdNetwork::Shared().Reset();
    sw::Attribution::Shared().Reset();
    sw::Analytics::Shared().Reset();
    GDPRSettings::ResetRunState();
}

}  // namespace game
