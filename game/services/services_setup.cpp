/*
 * Connects the service code to the engine in three steps: type and button-action registration,
 * rules that check authored content, and installation of the shared services for a run.
 * InstallServices registers the types itself, then opens the logs, settles the consent region and
 * resets the run state. It gathers problems instead of stopping at the first, so a partial failure
 * still leaves the rest installed. UninstallServices clears the shared services again for a later
 * run.
 */
#include "game/services/services_setup.h"

#include "engine/services/services.h"
#include "engine/ui/button.h"
#include "game/services/dovir_ad_manager.h"
#include "game/services/gdpr_assets.h"
#include "game/services/gdpr_dialog.h"
#include "game/services/gdpr_settings.h"
#include "game/services/rewarded_video_overlay.h"
#include "game/services/sdk_initializers.h"

namespace game {

// The strings are the names that authored content refers to, so renaming one here means changing
// the content with it.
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

    // Open is overloaded in the dialog; the bool argument selects the version that records who
    // opened it.
    sw::UiActions::Add<GDPRDialog, bool>("GDPRDialog", "Open", &GDPRDialog::Open);
    sw::UiActions::Add<GDPRDialog>("GDPRDialog", "AcceptAll", &GDPRDialog::AcceptAll);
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

void RegisterServicesContentRules(sw::ContentRules& rules) {
    rules.Add("consent partners have names and https policy links", &CheckPartnerLinks);
    // Without the template no partner rows are built, and without either switch TryAcceptCurrent
    // refuses to store anything. The partner lists are not required, because AddRows accepts a
    // null list.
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
