// Start-up wiring of the outside services for the app (and for tests).
//
//   game::RegisterServicesTypes();                      // before content loads
//   std::string error;
//   if (!game::InstallServices(world, {dataDir, regionOverride, autoplay}, &error))
//       sw::Log::Error(error);                            // the game still runs
//
// InstallServices opens the social event channel and the service log in the
// data folder and installs them as the run's, sets the consent region the ad
// network will report (from the system locale, or "gdpr", "other",
// "unknown"), makes the videos close themselves after the reward for the
// autoplay player, and adds the frame driver of the stand-ins to the world.
//
// The game scene then needs, in this order among its roots: the DialogManager
// with its canvas and shade, the FakeLoadingScreenDialog (allowCloseFromShade
// false), the GDPRDialog (content/consent/gdpr_dialog.json), the DovirAdManager
// pointing at both, and AdjustInitializer, FirebaseInitializer and
// FacebookInitializer; a RewardedVideoOverlay; a GDPRBanner where the menu
// shows it.
#pragma once

#include <filesystem>
#include <string>

#include "engine/content/content_rules.h"
#include "engine/core/world.h"

namespace game {

struct ServicesOptions {
    std::filesystem::path dataDir;
    std::string regionOverride;  // "gdpr", "other", "unknown", or empty for the system locale
    bool autoplay = false;       // videos close themselves 1 s after their reward
};

// Registers the components, assets and click actions of the services
// ("GDPRDialog.AcceptAll", ...). Harmless to call again.
void RegisterServicesTypes();
// The authoring rules of the consent content (https policy links, partner
// lists that name their entries).
void RegisterServicesContentRules(sw::ContentRules& rules = sw::ContentRules::Global());

// False with *error set when the region override is not one of the names
// (the region then comes from the locale) or a log cannot be opened in the
// data folder (its records then go nowhere). Everything else is installed
// in either case.
bool InstallServices(sw::World& world, const ServicesOptions& options, std::string* error);
// Closes the run's logs and forgets the services' state (tests, shutdown).
void UninstallServices();

}  // namespace game
