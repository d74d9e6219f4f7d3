#include "game/services/sdk_initializers.h"

#include <string>

#include "engine/core/log.h"
#include "engine/services/social_events.h"
#include "game/services/build_settings.h"
#include "game/services/gdpr_settings.h"

namespace game {

// ---------------------------------------------------------------- attribution

void AdjustInitializer::Awake() {
    GDPRSettings::OnInitialized().Subscribe(this, &AdjustInitializer::OnConsentInitialized);
    GDPRSettings::OnConsentUpdated().Subscribe(this, &AdjustInitializer::OnConsentUpdated);
    GDPRSettings::OnForgetMeConfirmed().Subscribe(this, &AdjustInitializer::OnForgetMeConfirmed);
}

void AdjustInitializer::Start() {
    sw::Attribution& attribution = sw::Attribution::Shared();
    // Three cases. After consent start-up the shared answer is final; before it, a player without
    // a recorded grant is held disabled; a recorded grant leaves the service's state untouched.
    // The region may still be unknown in the latter two, so AnalyticsConsentToShare could answer
    // from the default and is not asked.
    if (GDPRSettings::IsInitialized())
        attribution.SetEnabled(GDPRSettings::AnalyticsConsentToShare());
    else if (!GDPRSettings::PlayerGrantedAnalytics())
        attribution.SetEnabled(false);
    sw::Attribution::Config config;
    config.appToken = std::string(BuildSettings::AttributionAppToken());
    config.environment = sw::Attribution::Environment::Production;
    config.allowSuppressLogLevel = true;
    config.logLevel = sw::Attribution::LogLevel::Info;
    config.sendInBackground = true;
    attribution.Start(config);
}

void AdjustInitializer::OnDestroy() {
    GDPRSettings::OnInitialized().Unsubscribe(this, &AdjustInitializer::OnConsentInitialized);
    GDPRSettings::OnConsentUpdated().Unsubscribe(this, &AdjustInitializer::OnConsentUpdated);
    GDPRSettings::OnForgetMeConfirmed().Unsubscribe(this, &AdjustInitializer::OnForgetMeConfirmed);
}

void AdjustInitializer::OnConsentInitialized() {
    sw::Attribution::Shared().SetEnabled(GDPRSettings::AnalyticsConsentToShare());
}

// A decision made while the game runs switches the service at once; one made
// in the start-up dialog is applied when consent start-up finishes.
void AdjustInitializer::OnConsentUpdated() {
    if (GDPRSettings::IsInitialized()) OnConsentInitialized();
}

void AdjustInitializer::OnForgetMeConfirmed() { sw::Attribution::Shared().GdprForgetMe(); }

// ---------------------------------------------------------------- analytics

const char* FirebaseInitializer::StatusName(sw::DependencyStatus status) {
    switch (status) {
        case sw::DependencyStatus::Available: return "Available";
        case sw::DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case sw::DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case sw::DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the listed ones; without it the function would end without a
    // result.
    return "Unknown";
}

void FirebaseInitializer::Awake() {
    // The check may finish after this component is destroyed, so the callback holds a reference it
    // can test instead of a bare this.
    sw::Ref<FirebaseInitializer> self(this);
    sw::Analytics::Shared().CheckAndFixDependenciesAsync([self](sw::DependencyStatus status) {
        if (FirebaseInitializer* f = self.Get()) f->OnDependencies(status);
    });
}

void FirebaseInitializer::OnDependencies(sw::DependencyStatus status) {
    if (status == sw::DependencyStatus::Available) {
        _app = sw::Analytics::Shared().DefaultInstance();
        return;
    }
    // _app stays null on this path, so callers of App() must be ready for null.
    sw::Log::Error(std::string("Could not resolve all analytics dependencies: ") + StatusName(status));
}

// ---------------------------------------------------------------- social

void FacebookInitializer::Awake() {
    // Shared() is null when InstallServices could not open the event channel, so this case is a
    // warning and the launch goes on.
    if (sw::SocialEvents* social = sw::SocialEvents::Shared())
        social->Initialize();
    else
        sw::Log::Warning("FacebookInitializer: no social event channel is installed; the game's events go nowhere");
}

}  // namespace game
