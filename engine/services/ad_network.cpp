#include "engine/services/ad_network.h"

#include "engine/services/service_log.h"

namespace sw {
namespace {
constexpr int kNoFill = 204;            // load failed: nothing to show
constexpr int kNotReady = -5201;        // display failed: no ad loaded
constexpr int kDisplayFailed = -5202;   // display failed: forced by behaviour

const char* StateName(ConsentDialogState s) {
    switch (s) {
        case ConsentDialogState::Applies: return "applies";
        case ConsentDialogState::DoesNotApply: return "does not apply";
        default: return "unknown";
    }
}
}  // namespace

AdNetwork& AdNetwork::Shared() {
    static AdNetwork network;
    return network;
}

// Assigning a fresh object also drops the handlers, behaviour and regionState, so callers must set
// them again.
void AdNetwork::Reset() { *this = AdNetwork(); }

void AdNetwork::SetSdkInitializedHandler(std::function<void(const AdSdkConfiguration&)> handler) {
    onInitialized_ = std::move(handler);
}

void AdNetwork::SetSdkKey(std::string_view key) {
    sdkKey_ = std::string(key);
    ServiceLog::Note("ads", "SetSdkKey", EventParams().Set("length", static_cast<int>(key.size())));
}

void AdNetwork::SetHasUserConsent(bool consent) {
    consent_ = consent;
    consentHistory_.push_back(consent);
    ServiceLog::Note("ads", "SetHasUserConsent", EventParams().Set("consent", consent));
}

void AdNetwork::InitializeSdk() {
    ServiceLog::Note("ads", "InitializeSdk", EventParams().Set("keySet", IsKeySet()));
    // A repeated call must not push the due time back or reseed the generator.
    if (initializing_ || initialized_) return;
    initializing_ = true;
    initDue_ = clock_ + behaviour.initLatency;
    rng_.Seed(behaviour.seed);
}

void AdNetwork::LoadRewardedAd(std::string_view adUnit) {
    ++loadsRequested_;
    // Each request carries the consent flag in force, as the SDK sends it.
    ServiceLog::Note("ads", "LoadRewardedAd", EventParams().Set("consent", consent_));
    loads_.push_back({clock_ + behaviour.loadLatency, std::string(adUnit)});
}

bool AdNetwork::IsRewardedAdReady(std::string_view adUnit) const { return ready_ && readyUnit_ == adUnit; }

void AdNetwork::ShowRewardedAd(std::string_view adUnit) {
    ServiceLog::Note("ads", "ShowRewardedAd", EventParams().Set("consent", consent_));
    std::string unit(adUnit);
    if (video_.showing) return;  // one video at a time; the request is dropped as a real SDK does
    if (behaviour.failNextShow || !IsRewardedAdReady(adUnit)) {
        int code = behaviour.failNextShow ? kDisplayFailed : kNotReady;
        behaviour.failNextShow = false;
        if (handlers_.onDisplayFailed) handlers_.onDisplayFailed(unit, code);
        return;
    }
    ready_ = false;
    ++videosShown_;
    video_ = VideoOverlay{true, 0.0f, behaviour.videoLength, false};
    videoUnit_ = unit;
    sinceReward_ = 0.0f;
}

void AdNetwork::CloseVideo() {
    if (!video_.showing) return;
    ServiceLog::Note("ads", "CloseVideo", EventParams().Set("rewardEarned", video_.rewardEarned));
    video_.showing = false;
    // A copy, because the handler may show another video and so overwrite videoUnit_ while it
    // still holds the reference.
    std::string unit = videoUnit_;
    if (handlers_.onHidden) handlers_.onHidden(unit);
}

void AdNetwork::Tick(float realDelta) {
    clock_ += realDelta;
    if (initializing_ && !behaviour.neverInitialize && clock_ >= initDue_) {
        initializing_ = false;
        initialized_ = true;
        ServiceLog::Note("ads", "SdkInitialized", EventParams().Set("consentDialogState", StateName(regionState)));
        if (onInitialized_) onInitialized_(AdSdkConfiguration{regionState});
    }
    if (!loads_.empty()) {
        // Due loads leave the queue before any handler runs, since a handler may call
        // LoadRewardedAd and change loads_. Such a new request waits for a later Tick, even with
        // zero latency.
        std::vector<Pending> due;
        for (size_t i = 0; i < loads_.size();) {
            if (clock_ >= loads_[i].due) {
                due.push_back(loads_[i]);
                loads_.erase(loads_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        for (const Pending& p : due) {
            // Forced failures draw no random number: with failNextLoads at 2, two loads fail and
            // the third makes the first draw.
            bool fill = behaviour.failNextLoads <= 0 && rng_.Value01() < behaviour.fillRate;
            if (behaviour.failNextLoads > 0) --behaviour.failNextLoads;
            if (fill) {
                ready_ = true;
                readyUnit_ = p.adUnit;
                if (handlers_.onLoaded) handlers_.onLoaded(p.adUnit);
            } else if (handlers_.onLoadFailed) {
                handlers_.onLoadFailed(p.adUnit, kNoFill);
            }
        }
    }
    if (video_.showing) {
        video_.elapsed += realDelta;
        if (!video_.rewardEarned && video_.elapsed >= video_.length) {
            video_.rewardEarned = true;
            ServiceLog::Note("ads", "RewardEarned");
            if (handlers_.onReceivedReward) handlers_.onReceivedReward(videoUnit_, "reward", 1);
        }
        // The Tick that earns the reward also counts towards the delay, so a delay of 0 closes the
        // video in that same Tick.
        if (video_.rewardEarned && behaviour.autoCloseAfterReward >= 0.0f) {
            sinceReward_ += realDelta;
            if (sinceReward_ >= behaviour.autoCloseAfterReward) CloseVideo();
        }
    }
}

}  // namespace sw
