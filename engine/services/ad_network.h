// The ad mediation network, as a local stand-in with the operations and
// reports the game relies on: initialise with an SDK key and report the
// consent-dialog state of the player's region; load and show rewarded videos
// with the five reports (loaded, load failed, failed to display, hidden,
// received reward).
//
// A shown video is a full-screen overlay (drawn by the game's UI from
// `Video()`): a countdown, a close button, and a visible "reward earned"
// moment when the countdown ends. Closing before the end earns nothing.
// Fill rate, failures and latencies are settable, so tests and the autoplay
// player can drive every path. Reports arrive on the main thread from Tick().
//
// Every call is recorded in services.jsonl; a load or show request with the
// user-consent flag it goes out under.
//
// The SDK key is kept only to answer IsKeySet(); it is never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"

namespace sw {

enum class ConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };

struct AdSdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

struct AdNetworkBehaviour {
    float initLatency = 0.4f;   // real seconds from InitializeSdk to the report
    float loadLatency = 0.8f;   // real seconds from a load request to its report
    float fillRate = 1.0f;      // chance that a load fills
    int failNextLoads = 0;      // this many loads fail before the fill rate applies again
    bool failNextShow = false;  // the next show reports "failed to display"
    float videoLength = 5.0f;   // seconds of countdown before the reward
    // The autoplay player and headless runs: close the video by itself, this many
    // seconds after the reward (negative: wait for CloseVideo()).
    float autoCloseAfterReward = -1.0f;
    bool neverInitialize = false;  // the SDK never reports (a dead network)
    uint64_t seed = 1;
};

struct RewardedHandlers {
    std::function<void(const std::string& adUnit)> onLoaded;
    std::function<void(const std::string& adUnit, int errorCode)> onLoadFailed;
    std::function<void(const std::string& adUnit, int errorCode)> onDisplayFailed;
    std::function<void(const std::string& adUnit)> onHidden;
    std::function<void(const std::string& adUnit, const std::string& label, int amount)> onReceivedReward;
};

struct VideoOverlay {
    bool showing = false;
    float elapsed = 0.0f;
    float length = 0.0f;
    bool rewardEarned = false;
    float Remaining() const { return length > elapsed ? length - elapsed : 0.0f; }
};

class AdNetwork {
public:
    // The process's network; tests call Reset() for a clean one.
    static AdNetwork& Shared();
    void Reset();

    AdNetworkBehaviour behaviour;
    // What the player's region says about the consent dialog (see region.h).
    ConsentDialogState regionState = ConsentDialogState::DoesNotApply;

    // ---- SDK surface ----
    void SetSdkInitializedHandler(std::function<void(const AdSdkConfiguration&)> handler);
    void SetSdkKey(std::string_view key);
    bool IsKeySet() const { return !sdkKey_.empty(); }
    void SetHasUserConsent(bool consent);
    void InitializeSdk();
    bool IsInitialized() const { return initialized_; }
    RewardedHandlers& Rewarded() { return handlers_; }
    void LoadRewardedAd(std::string_view adUnit);
    void ShowRewardedAd(std::string_view adUnit);
    bool IsRewardedAdReady(std::string_view adUnit) const;

    // ---- the overlay ----
    const VideoOverlay& Video() const { return video_; }
    // The overlay's close button.
    void CloseVideo();

    // Advances latencies and the video countdown by real time; delivers reports.
    void Tick(float realDelta);

    // Every consent flag the SDK was given, in order (tests audit it).
    const std::vector<bool>& ConsentHistory() const { return consentHistory_; }
    bool HasUserConsent() const { return consent_; }
    int LoadsRequested() const { return loadsRequested_; }
    int VideosShown() const { return videosShown_; }

private:
    struct Pending {
        float due;
        std::string adUnit;
    };
    std::function<void(const AdSdkConfiguration&)> onInitialized_;
    RewardedHandlers handlers_;
    std::string sdkKey_;
    bool consent_ = false;
    bool initializing_ = false;
    bool initialized_ = false;
    float initDue_ = 0.0f;
    float clock_ = 0.0f;
    std::vector<Pending> loads_;
    std::string readyUnit_;
    bool ready_ = false;
    VideoOverlay video_;
    std::string videoUnit_;
    float sinceReward_ = 0.0f;
    std::vector<bool> consentHistory_;
    int loadsRequested_ = 0;
    int videosShown_ = 0;
    Rng rng_{1};
};

}  // namespace sw
