// The game's only door to the ad network. It starts the network when the
// game starts and holds the first screen behind the loading cover until the
// network is up and, where the consent rules apply and the question is due,
// until the player has answered the consent dialog. Then it announces that
// consent is settled (the game begins), passes the ad consent to the network,
// keeps one rewarded video loaded and shows it on request:
//
//   DovirAdManager::Instance()->ShowRewarded([](bool earned) { if (earned) GiveItem(); });
//
// The answer is true only when the video earned its reward before it was
// closed; a video that cannot be shown answers false. Only one request waits
// at a time: a second ShowRewarded replaces the first requester, which then
// hears nothing. Failed loads are retried after 2, 4, 8, 16, 32, then 64 s
// (game time), for as long as it takes; a successful load resets the count.
//
// Consent reaching the network: "granted" only where the player granted it
// (see GDPRSettings::AdsConsentToShare); before the network has said whether
// the rules apply, only a decision on record counts. A decision stored while
// the game runs is passed on at once. The start-up dialog opens only where
// the rules apply and no decision is on record.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core.h"
#include "engine/services/ad_network.h"
#include "game/services/gdpr_dialog.h"
#include "game/ui/dialogs.h"

namespace game {

class DovirAdManager : public sw::Component {
public:
    static DovirAdManager* Instance() { return INSTANCE.Get(); }
    static sw::Ref<DovirAdManager> INSTANCE;
    // The rewarded ad unit (a build setting).
    static std::string ID_REWARDED();
    // Seconds before the next load after `failures` failed loads in a row.
    static float RetryDelay(int failures);

    sw::Ref<GDPRDialog> _gdprDialog;
    sw::Ref<FakeLoadingScreenDialog> _fakeLoadingScreen;
    int rewardedRetryCount = 0;
    bool shouldGetReward = false;
    std::function<void(bool)> OnRewardedVideoFinished;

    void ShowRewarded(std::function<void(bool)> onFinished);
    void LoadRewarded();
    void SetupAdsAndCallbacks();
    void SetupCallbacks();
    // The ads are set up (cover closed, consent passed, first load asked for).
    bool AdsReady() const { return adsSetUp_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void OnSdkInitialized(const sw::AdSdkConfiguration& config);
    void OnConsentUpdated();
    sw::Routine SetupAdsAndCallbacksDelayed();
    void OpenLoadingCover();
    void OnRewardedLoaded();
    void OnRewardedLoadFailed();
    void OnRewardedDisplayFailed();
    void OnRewardedHidden();
    void OnRewardedReceivedReward();

    bool adsSetUp_ = false;
};

}  // namespace game
