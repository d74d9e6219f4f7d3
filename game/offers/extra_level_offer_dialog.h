// The boss-level offer: a dialog that starts an extra level for a watched
// rewarded video, or sends the match to the menu when declined.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/ui/dialogs.h"

namespace game {

class LevelAsset;

class ExtraLevelOfferDialog : public DefaultDialogBehaviour {
public:
    static constexpr float kDeclineDelay = 1.5f;
    static constexpr float kDeclineGrowSeconds = 0.2f;
    static constexpr float kShrinkSeconds = 0.2f;

    ExtraLevelOfferDialog() {
        allowCloseFromShade = true;
        showShade = true;
    }

    sw::Ref<sw::GameObject> _declineButton;
    sw::Ref<sw::Image> _levelIcon;
    // Optional lines that tell the player what is offered: the level's name,
    // and its bounty ("BOSS BOUNTY +60"); hidden when the level has none.
    sw::Ref<sw::Text> _levelNameLabel;
    sw::Ref<sw::Text> _bountyLabel;
    const LevelAsset* _asset = nullptr;

    void Show(const LevelAsset* asset);
    void Accept();
    void Decline();

    void OnKillTweens() override;
    // Closed without an answer (a tap on the shade, or the back key): a
    // decline, so the match goes on to the menu instead of waiting.
    void OnClosed(bool destroyOnClose) override;
    void Reflect(sw::Reflector& r) override;

private:
    bool answered_ = false;  // Accept (with the reward) or Decline since Show
    std::string authoredIcon_;  // the icon image's picture before the first offer
    bool authoredIconKnown_ = false;
};

}  // namespace game
