// The player's consent: to analytics and attribution, and to personalised ads,
// plus the flag that asks again at the next start-up. Kept in the preference
// store as integers (1 true, 0 false); a key that was never written reads as
// granted, and the question as due.
//
//   "HAS_ACCEPTED_ANALYTICS"       HasAcceptedAnalytics     default 1
//   "HAS_ACCEPTED_ADS"             HasAcceptedAds           default 1
//   "SHOULD_SHOW_GDPR_ON_STARTUP"  ShouldShowGDPROnStartUp  default 1
//
// Whether the consent rules apply is what the ad network reports when it
// starts (GDPRState, set by DovirAdManager). Init() then announces, once per
// run, that consent is settled and the game may begin (OnInitialized: the
// match starts, the attribution service follows the analytics consent, the
// banner updates).
//
// What the partners are told. The stored values double as the switches'
// starting positions, and a key nobody wrote reads as granted. Where the
// rules apply, that default must not reach a partner: the ad network and the
// attribution service hear "granted" only for a decision the player made
// (Apply, from the consent dialog's buttons) and that is on record.
// AdsConsentToShare() and AnalyticsConsentToShare() say what to pass;
// outside consent regions they are the stored values.
#pragma once

#include "engine/core/event.h"
#include "engine/services/ad_network.h"

namespace game {

class GDPRSettings {
public:
    GDPRSettings() = delete;

    // ---- run-time state ----
    static sw::ConsentDialogState GDPRState();
    static void SetGDPRState(sw::ConsentDialogState state);
    static bool IsInitialized();
    // True when GDPRState is "applies".
    static bool DoesGDPRApply();

    // ---- stored values ----
    static bool HasAcceptedAnalytics();
    static void SetHasAcceptedAnalytics(bool value);
    static bool HasAcceptedAds();
    static void SetHasAcceptedAds(bool value);
    static bool ShouldShowGDPROnStartUp();
    static void SetShouldShowGDPROnStartUp(bool value);
    static bool HasAcceptedAll() { return HasAcceptedAnalytics() && HasAcceptedAds(); }

    // ---- operations ----
    // Announces once per run that consent is settled (OnInitialized).
    static void Init();
    // Stores a decision; a refusal of either keeps the question due at the next start-up.
    static void Apply(bool acceptAnalytics, bool acceptAds);
    // The player confirmed the forget-me request (OnForgetMeConfirmed).
    static void ConfirmForgetMe();

    // ---- what the partners are told ----
    // The player's own decision is on record and grants it.
    static bool PlayerGrantedAds();
    static bool PlayerGrantedAnalytics();
    static bool AdsConsentToShare();
    static bool AnalyticsConsentToShare();

    // ---- events ----
    // The match subscribes to this one as ConsentStartup::OnInitialized(): the same event.
    static sw::Event<>& OnInitialized();
    static sw::Event<>& OnConsentUpdated();
    static sw::Event<>& OnForgetMeConfirmed();

    // A new run: GDPRState not determined, not initialised. Listeners stay.
    static void ResetRunState();
};

}  // namespace game
