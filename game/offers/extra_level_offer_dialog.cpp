#include "game/offers/extra_level_offer_dialog.h"

#include "engine/tween/shortcuts.h"
#include "game/flow/game_controller.h"
#include "game/progress/level_asset.h"
#include "game/progress/level_manager.h"
#include "game/screens/item_icons.h"
#include "game/services/dovir_ad_manager.h"

namespace game {

void ExtraLevelOfferDialog::Reflect(sw::Reflector& r) {
    DefaultDialogBehaviour::Reflect(r);
    r("_declineButton", _declineButton);
    r("_levelIcon", _levelIcon);
    r("_levelNameLabel", _levelNameLabel);
    r("_bountyLabel", _bountyLabel);
}

void ExtraLevelOfferDialog::Show(const LevelAsset* asset) {
    _asset = asset;
    answered_ = false;
    // The level's icon from the sprite library, else its picture drawn from the
    // level itself; a level with neither shows the dialog's authored picture
    // (not the previous offer's level).
    if (sw::Image* icon = _levelIcon.Get()) {
        // Taken once, before the first overwrite; on later calls the image may already hold an
        // earlier offer's icon.
        if (!authoredIconKnown_) {
            authoredIcon_ = icon->spriteName;
            authoredIconKnown_ = true;
        }
        if (asset && !asset->Icon().empty() && sw::UiSprites::Find(asset->Icon()))
            icon->spriteName = asset->Icon();
        else if (const sw::UiSprite* picture = asset ? ItemIcons::Of(world()).ForLevel(*asset) : nullptr)
            icon->set_sprite(picture);
        else
            icon->spriteName = authoredIcon_;
    }
    if (sw::Text* name = _levelNameLabel.Get()) {
        name->text = asset ? asset->LevelName() : std::string();
        name->gameObject()->SetActive(!name->text.empty());
    }
    if (sw::Text* bounty = _bountyLabel.Get()) {
        const int coins = asset ? asset->ExtraCoins().Coins : 0;
        // The conditional yields a temporary string, which the const reference keeps alive to the
        // end of the block.
        const std::string& reason = asset ? asset->ExtraCoins().Reason : std::string();
        // 5 coins with the reason "EXTRA" read "EXTRA +5"; an empty reason leaves "+5".
        bounty->text = (reason.empty() ? "+" : reason + " +") + std::to_string(coins);
        bounty->gameObject()->SetActive(coins > 0);
    }
    if (sw::GameObject* decline = _declineButton.Get()) {
        sw::Transform* t = decline->transform();
        // A growth left from an earlier Show would compete with the new one for the same scale.
        sw::DOKill(t);
        t->set_localScale(sw::Vector3(0.0f));
        sw::DOScale(t, 1.0f, kDeclineGrowSeconds).SetDelay(kDeclineDelay).SetUpdate(true);
    }
    Open();
}

void ExtraLevelOfferDialog::Accept() {
    DovirAdManager* ads = DovirAdManager::Instance();
    if (!ads) {
        sw::Log::Error("ExtraLevelOfferDialog: no rewarded-ads manager to show the video with");
        return;
    }
    sw::Ref<ExtraLevelOfferDialog> self(this);
    ads->ShowRewarded([self](bool earned) {
        // The video can outlast the dialog, so the reference is resolved only now. Without a
        // reward the dialog stays open and unanswered.
        ExtraLevelOfferDialog* d = self.Get();
        if (!d || !earned) return;
        if (sw::GameObject* decline = d->_declineButton.Get()) decline->SetActive(true);
        if (LevelManager* lm = LevelManager::Instance()) lm->StartLevel(d->_asset);
        if (GameController* gc = GameController::Instance()) gc->PlayState();
        // Must precede Close, or OnClosed would take this for a close without an answer.
        d->answered_ = true;
        d->Close();
    });
}

void ExtraLevelOfferDialog::Decline() {
    // Closing stops the dialog's tweens and starts its own shrink, so the
    // close comes first and the 0.2 s shrink that hands over to the menu
    // runs alongside it.
    answered_ = true;
    Close();
    sw::DOScale(transform(), 0.0f, kShrinkSeconds).SetUpdate(true).OnComplete([] {
        if (GameController* gc = GameController::Instance()) gc->ChangeState(GameState::Menu);
    });
}

void ExtraLevelOfferDialog::OnClosed(bool destroyOnClose) {
    DefaultDialogBehaviour::OnClosed(destroyOnClose);
    if (answered_) return;
    answered_ = true;
    // Only a match still waiting after its results is moved on; in another state the close leaves
    // the flow alone.
    if (GameController* gc = GameController::Instance();
        gc && GameController::CurrentState == GameState::PostResults)
        gc->ChangeState(GameState::Menu);
}

void ExtraLevelOfferDialog::OnKillTweens() {
    DefaultDialogBehaviour::OnKillTweens();
    // The delayed growth runs on the button's own transform, so it needs its own kill.
    if (sw::GameObject* decline = _declineButton.Get()) sw::DOKill(decline->transform());
}

}  // namespace game
