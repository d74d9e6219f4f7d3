// The rewarded video, drawn full-screen over everything while the ad network
// plays one (sw::AdNetwork::Shared().Video()): the sponsor's picture, a
// countdown to the reward with a progress bar, and a close button that works
// at any time. Until the countdown ends a line under the button says that
// closing now earns nothing; when it ends, a "Reward earned!" banner pops up
// and the video waits to be closed.
//
// Place one in the scene, on an object of its own: it adds its screen canvas
// (sorting order kSortingOrder, above the dialogs) and input receiver, builds
// its elements at creation and blocks touches to the game while it shows.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class RewardedVideoOverlay : public sw::Component {
public:
    static constexpr int kSortingOrder = 1000;
    static constexpr const char* kEarnedText = "Reward earned!";
    static constexpr const char* kNoRewardHint = "Closing now earns no reward";

    bool Showing() const;
    bool RewardBannerShown() const;
    const std::string& CountdownText() const;
    float Progress() const;
    sw::Button* CloseButton() const { return _closeButton.Get(); }

    void Awake() override;
    void Update() override;

private:
    void Build();
    void Show();
    void Follow();

    sw::Ref<sw::GameObject> _root;
    sw::Ref<sw::GameObject> _rewardBanner;
    sw::Ref<sw::GameObject> _hint;
    sw::Ref<sw::Text> _countdown;
    sw::Ref<sw::Image> _progressFill;
    sw::Ref<sw::RectTransform> _sweep;
    sw::Ref<sw::Button> _closeButton;
    int shownSeconds_ = -1;
    bool earnedShown_ = false;
};

}  // namespace game
