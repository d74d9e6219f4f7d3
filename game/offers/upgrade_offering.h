// The panel beside the gladiator that offers the next weapon or helmet tier
// for a rewarded video: hidden (scale 0) -> opening -> offered -> claimable
// after the video -> claimed (its claim clip ends by calling StopAnimation);
// or declined, shrinking away. Every way out continues the match with
// GameController::MenuOrSkip.
//
// WorldSpaceCanvas is the world-space canvas that carries the panel.
#pragma once

#include <string>

#include "engine/anim/animation.h"
#include "engine/anim/events.h"
#include "engine/core/core.h"
#include "engine/render/particles.h"
#include "engine/ui/ui.h"

namespace game {

class EquipmentAsset;

class UpgradeOffering : public sw::Component, public sw::AnimationEventReceiver {
public:
    static constexpr float kScaleSeconds = 0.2f;

    sw::Ref<sw::Text> _offerText;
    sw::Ref<sw::Text> _acceptButtonText;
    sw::Ref<sw::Text> _acceptButtonText2;
    sw::Ref<sw::Text> _claimButtonText;
    sw::Ref<sw::Text> _statsLabel;
    sw::Ref<sw::Transform> _offeredObjectParentTransform;
    sw::Ref<sw::Transform> _offeredHelmetParentTransform;
    sw::Ref<sw::ParticleSystem> _particleSystem;
    sw::Ref<sw::GameObject> _declineButton;
    sw::Ref<sw::Animation> _anim;
    const sw::AnimationClip* _open = nullptr;
    const sw::AnimationClip* _idle = nullptr;
    const sw::AnimationClip* _claim = nullptr;
    std::string _offerMessage;
    std::string _claimMessage;

    // Run time.
    sw::Ref<sw::GameObject> _offerVisual;
    bool _clickedOnce = false;
    // The panel is up (from Show until it has closed or been claimed).
    bool _showing = false;
    // A video is playing for this offer; its reward is owed once earned.
    bool _watching = false;
    bool _rewardEarned = false;
    const EquipmentAsset* _asset = nullptr;

    void Show(const EquipmentAsset* asset);
    void Accept();
    void Claim();
    // "No, thanks", or the back key: closes the offer, unless its video was
    // watched to the reward: what the player earned is then granted.
    void Decline();
    void SetIdleAnimation();
    void StopAnimation();
    void LoadOffer();
    void Close();

    // "+150 <color=black>Speed</color>".
    static std::string BonusText(const EquipmentAsset& asset);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnAnimationEvent(const sw::AnimationEvent& e) override;
    void Reflect(sw::Reflector& r) override;

private:
    void PlayClip(const sw::AnimationClip* clip);
    void DropVisual();
    sw::GameObject* AcceptButton() const;
    sw::GameObject* ClaimButton() const;
};

class WorldSpaceCanvas : public sw::Component {
public:
    static WorldSpaceCanvas* INSTANCE() { return instance_.Get(); }
    sw::Ref<UpgradeOffering> _upgradeOffering;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override { r("_upgradeOffering", _upgradeOffering); }

private:
    static inline sw::Ref<WorldSpaceCanvas> instance_;
};

}  // namespace game
