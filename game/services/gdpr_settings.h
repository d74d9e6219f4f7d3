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
// What the partners are told. A key nobody wrote reads as granted, but that
// default must not reach a partner where the rules apply, nor where it is not
// known whether they do: there the ad network, the attribution service and
// the game's own events (the social service) get "granted" only for a
// decision the player made (Apply, from the consent dialog's buttons) and
// that is on record. AdsConsentToShare() and AnalyticsConsentToShare() say
// what to pass; only where the rules are known not to apply are they the
// stored values. Every stored decision is passed on when it is made
// (OnConsentUpdated), so a withdrawal takes effect at once.
//
// A decision on record, either way, is respected: the start-up question is
// not asked again (ShouldAskAtStartUp), and the lock button in the menu
// reopens the choices wherever the rules apply or may apply (MayAskForConsent).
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
    // Stores a decision; after any decision the question is no longer due at start-up.
    static void Apply(bool acceptAnalytics, bool acceptAds);
    // The player confirmed the forget-me request (OnForgetMeConfirmed).
    static void ConfirmForgetMe();

    // ---- what the partners are told ----
    // The player decided (accepted or refused) and it is stored.
    static bool IsDecisionOnRecord();
    // The player's own decision is on record and grants it.
    static bool PlayerGrantedAds();
    static bool PlayerGrantedAnalytics();
    static bool AdsConsentToShare();
    static bool AnalyticsConsentToShare();

    // ---- when to ask ----
    // The start-up dialog is due: the rules apply, the flag asks for it and no
    // decision is on record (a save written before decisions were kept may
    // still hold the flag at 1 after a refusal).
    static bool ShouldAskAtStartUp();
    // The choices may be offered from the menu: where the rules apply, or once
    // the network has reported that it cannot tell whether they do.
    static bool MayAskForConsent();

    // ---- events ----
    // The match subscribes to this one as ConsentStartup::OnInitialized(): the same event.
    static sw::Event<>& OnInitialized();
    static sw::Event<>& OnConsentUpdated();
    static sw::Event<>& OnForgetMeConfirmed();

    // A new run: GDPRState not determined, not initialised. Listeners stay.
    static void ResetRunState();
};

}  // namespace game
