#include "game/services/gdpr_settings.h"

#include <string>

#include "engine/core/log.h"
#include "game/shared/collaborators.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"

namespace game {
namespace {

struct RunState {
    sw::ConsentDialogState state = sw::ConsentDialogState::Unknown;
    bool initialized = false;
};

RunState& Run() {
    static RunState s;
    return s;
}

// The default of 1 makes a missing key read as true; a stored value other than 1 reads as false.
bool ReadFlag(std::string_view key) { return PlayerPrefs::GetInt(key, 1) == 1; }
void WriteFlag(std::string_view key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

// Not determined counts as "may apply": only a region known to be outside the
// rules lets the stored defaults through.
bool KnownNotToApply() { return Run().state == sw::ConsentDialogState::DoesNotApply; }

}  // namespace

sw::ConsentDialogState GDPRSettings::GDPRState() { return Run().state; }
void GDPRSettings::SetGDPRState(sw::ConsentDialogState state) { Run().state = state; }
bool GDPRSettings::IsInitialized() { return Run().initialized; }
bool GDPRSettings::DoesGDPRApply() { return Run().state == sw::ConsentDialogState::Applies; }

bool GDPRSettings::HasAcceptedAnalytics() { return ReadFlag(PrefKeys::kHasAcceptedAnalytics); }
void GDPRSettings::SetHasAcceptedAnalytics(bool value) { WriteFlag(PrefKeys::kHasAcceptedAnalytics, value); }
bool GDPRSettings::HasAcceptedAds() { return ReadFlag(PrefKeys::kHasAcceptedAds); }
void GDPRSettings::SetHasAcceptedAds(bool value) { WriteFlag(PrefKeys::kHasAcceptedAds, value); }
bool GDPRSettings::ShouldShowGDPROnStartUp() { return ReadFlag(PrefKeys::kShouldShowGdprOnStartup); }
void GDPRSettings::SetShouldShowGDPROnStartUp(bool value) { WriteFlag(PrefKeys::kShouldShowGdprOnStartup, value); }

void GDPRSettings::Init() {
    sw::Log::Debug(std::string("Init is called, IsInitialized is: ") + (Run().initialized ? "True" : "False"));
    if (Run().initialized) return;
    // Set before raising the event, so a listener sees IsInitialized as true and a nested Init
    // call returns early.
    Run().initialized = true;
    sw::Log::Debug("Init is called, now invoking: OnInitialized");
    OnInitialized().Raise();
}

void GDPRSettings::Apply(bool acceptAnalytics, bool acceptAds) {
    {
        sw::PrefBatch batch(PlayerPrefs::Store());
        SetHasAcceptedAnalytics(acceptAnalytics);
        SetHasAcceptedAds(acceptAds);
        SetShouldShowGDPROnStartUp(false);
    }
    OnConsentUpdated().Raise();
}

void GDPRSettings::ConfirmForgetMe() { OnForgetMeConfirmed().Raise(); }

// Only Apply writes the consent keys, so a key that exists is a decision.
bool GDPRSettings::IsDecisionOnRecord() {
    return PlayerPrefs::HasKey(PrefKeys::kHasAcceptedAds) && PlayerPrefs::HasKey(PrefKeys::kHasAcceptedAnalytics);
}
bool GDPRSettings::PlayerGrantedAds() {
    return PlayerPrefs::HasKey(PrefKeys::kHasAcceptedAds) && HasAcceptedAds();
}
bool GDPRSettings::PlayerGrantedAnalytics() {
    return PlayerPrefs::HasKey(PrefKeys::kHasAcceptedAnalytics) && HasAcceptedAnalytics();
}
bool GDPRSettings::AdsConsentToShare() { return KnownNotToApply() ? HasAcceptedAds() : PlayerGrantedAds(); }
bool GDPRSettings::AnalyticsConsentToShare() {
    return KnownNotToApply() ? HasAcceptedAnalytics() : PlayerGrantedAnalytics();
}

bool GDPRSettings::ShouldAskAtStartUp() {
    return DoesGDPRApply() && ShouldShowGDPROnStartUp() && !IsDecisionOnRecord();
}
// Before the network reports, the state reads "not determined" in every region.
bool GDPRSettings::MayAskForConsent() {
    return DoesGDPRApply() || (IsInitialized() && Run().state == sw::ConsentDialogState::Unknown);
}

sw::Event<>& GDPRSettings::OnInitialized() { return ConsentStartup::OnInitialized(); }
sw::Event<>& GDPRSettings::OnConsentUpdated() {
    static sw::Event<> e;
    return e;
}
sw::Event<>& GDPRSettings::OnForgetMeConfirmed() {
    static sw::Event<> e;
    return e;
}

void GDPRSettings::ResetRunState() { Run() = RunState{}; }

}  // namespace game
