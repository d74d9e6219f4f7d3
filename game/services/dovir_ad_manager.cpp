#include "game/services/dovir_ad_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/services/build_settings.h"
#include "game/services/gdpr_settings.h"

namespace game {

sw::Ref<DovirAdManager> DovirAdManager::INSTANCE;

std::string DovirAdManager::ID_REWARDED() { return std::string(BuildSettings::RewardedAdUnitId()); }

// Two to the power of the failure count, capped at 6: 1 failure gives 2 s, 3 give 8 s, and 9 still
// give 64 s.
float DovirAdManager::RetryDelay(int failures) {
    return std::ldexp(1.0f, std::clamp(failures, 0, 6));
}

void DovirAdManager::Reflect(sw::Reflector& r) {
    r("_gdprDialog", _gdprDialog);
    r("_fakeLoadingScreen", _fakeLoadingScreen);
}

// ---------------------------------------------------------------- start-up

void DovirAdManager::Awake() {
    INSTANCE = this;
    GDPRSettings::OnConsentUpdated().Subscribe(this, &DovirAdManager::OnConsentUpdated);
    OpenLoadingCover();
    sw::AdNetwork& ads = sw::AdNetwork::Shared();
    sw::Ref<DovirAdManager> self(this);
    ads.SetSdkInitializedHandler([self](const sw::AdSdkConfiguration& config) {
        if (DovirAdManager* m = self.Get()) m->OnSdkInitialized(config);
    });
    ads.SetSdkKey(BuildSettings::AdSdkKey());
    // Whether the consent rules apply is not known before the network starts:
    // only a grant the player made earlier goes out now.
    ads.SetHasUserConsent(GDPRSettings::PlayerGrantedAds());
    ads.InitializeSdk();
}

// The dialog stack may come after this manager in the scene; then the cover
// opens before the first frame instead of at creation.
void DovirAdManager::Start() {
    // The network may have answered before Start; reopening the cover then would leave it up,
    // since setup closes it only once.
    if (adsSetUp_) return;
    FakeLoadingScreenDialog* cover = _fakeLoadingScreen.Get();
    if (!cover || cover->IsOpen()) return;
    cover->Open();
    if (!cover->IsOpen()) sw::Log::Error("DovirAdManager: no dialog manager to show the loading cover with");
}

void DovirAdManager::OpenLoadingCover() {
    FakeLoadingScreenDialog* cover = _fakeLoadingScreen.Get();
    if (!cover) {
        sw::Log::Error("DovirAdManager: no loading cover to show while the ads start");
        return;
    }
    cover->Open();
}

void DovirAdManager::OnDestroy() {
    GDPRSettings::OnConsentUpdated().Unsubscribe(this, &DovirAdManager::OnConsentUpdated);
    if (INSTANCE.Get() != this) return;
    sw::AdNetwork& ads = sw::AdNetwork::Shared();
    ads.SetSdkInitializedHandler(nullptr);
    ads.Rewarded() = sw::RewardedHandlers{};
    INSTANCE = nullptr;
}

void DovirAdManager::OnSdkInitialized(const sw::AdSdkConfiguration& config) {
    GDPRSettings::SetGDPRState(config.consentDialogState);
    if (GDPRSettings::ShouldAskAtStartUp())
        StartCoroutine(SetupAdsAndCallbacksDelayed());
    else
        SetupAdsAndCallbacks();
}

sw::Routine DovirAdManager::SetupAdsAndCallbacksDelayed() {
    sw::Ref<GDPRDialog> dialog = _gdprDialog;
    if (GDPRDialog* d = dialog.Get())
        d->Open(true);
    else
        sw::Log::Error("DovirAdManager: no consent dialog to ask the player with");
    // Also ends when the dialog is missing or destroyed, so the player is not kept behind the
    // loading cover with nothing to answer.
    co_await sw::WaitUntil([dialog] {
        const GDPRDialog* d = dialog.Get();
        return !d || !d->IsOpen();
    });
    SetupAdsAndCallbacks();
}

void DovirAdManager::SetupAdsAndCallbacks() {
    // Runs its steps once, in an order that matters: consent is settled and passed to the network
    // before the first load, and the callbacks are in place before that load can report back.
    if (adsSetUp_) return;
    adsSetUp_ = true;
    GDPRSettings::Init();
    if (FakeLoadingScreenDialog* cover = _fakeLoadingScreen.Get()) cover->Close();
    sw::AdNetwork::Shared().SetHasUserConsent(GDPRSettings::AdsConsentToShare());
    SetupCallbacks();
    LoadRewarded();
}

// A decision made while the ads run (the lock button in the menu) reaches the
// network at once. One made in the start-up dialog is passed on when the ads
// are set up, a frame later.
void DovirAdManager::OnConsentUpdated() {
    if (adsSetUp_) sw::AdNetwork::Shared().SetHasUserConsent(GDPRSettings::AdsConsentToShare());
}

void DovirAdManager::SetupCallbacks() {
    sw::Ref<DovirAdManager> self(this);
    sw::RewardedHandlers& h = sw::AdNetwork::Shared().Rewarded();
    h.onLoaded = [self](const std::string&) {
        if (DovirAdManager* m = self.Get()) m->OnRewardedLoaded();
    };
    h.onLoadFailed = [self](const std::string&, int) {
        if (DovirAdManager* m = self.Get()) m->OnRewardedLoadFailed();
    };
    h.onDisplayFailed = [self](const std::string&, int) {
        if (DovirAdManager* m = self.Get()) m->OnRewardedDisplayFailed();
    };
    h.onHidden = [self](const std::string&) {
        if (DovirAdManager* m = self.Get()) m->OnRewardedHidden();
    };
    h.onReceivedReward = [self](const std::string&, const std::string&, int) {
        if (DovirAdManager* m = self.Get()) m->OnRewardedReceivedReward();
    };
}

// ---------------------------------------------------------------- rewarded videos

void DovirAdManager::LoadRewarded() { sw::AdNetwork::Shared().LoadRewardedAd(ID_REWARDED()); }

// The requester is stored before the show call, so a callback that comes during the call finds it.
void DovirAdManager::ShowRewarded(std::function<void(bool)> onFinished) {
    OnRewardedVideoFinished = std::move(onFinished);
    sw::AdNetwork::Shared().ShowRewardedAd(ID_REWARDED());
}

void DovirAdManager::OnRewardedLoaded() { rewardedRetryCount = 0; }

// Counts first, so the first failure waits RetryDelay(1), which is 2 s, and not 1 s.
void DovirAdManager::OnRewardedLoadFailed() {
    ++rewardedRetryCount;
    Invoke("LoadRewarded", [this] { LoadRewarded(); }, RetryDelay(rewardedRetryCount));
}

// Only notes the reward; the requester hears of it in OnRewardedHidden, when the video is closed.
void DovirAdManager::OnRewardedReceivedReward() { shouldGetReward = true; }

void DovirAdManager::OnRewardedHidden() {
    LoadRewarded();
    // The requester may ask for the next video from its callback: clear the
    // slot first so that request keeps its own answer.
    std::function<void(bool)> requester = std::move(OnRewardedVideoFinished);
    OnRewardedVideoFinished = nullptr;
    // The flag is read and cleared before the requester runs, so a reward counts for one video
    // only and a new request made from the callback starts from false.
    const bool earned = shouldGetReward;
    shouldGetReward = false;
    if (requester) requester(earned);
}

void DovirAdManager::OnRewardedDisplayFailed() {
    LoadRewarded();
    if (OnRewardedVideoFinished) {
        // Calls a copy because the requester may call ShowRewarded, which overwrites the slot and
        // would destroy the function while it is still running.
        std::function<void(bool)> requester = OnRewardedVideoFinished;  // the slot stays set
        requester(false);
    }
}

}  // namespace game
