#include "game/offers/upgrade_offering.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/tween/shortcuts.h"
#include "game/equipment/equipment_asset.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"
#include "game/progress/player_character.h"
#include "game/services/dovir_ad_manager.h"
#include "game/services/vedizavized.h"

namespace game {

namespace {
void SetActive(sw::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}
void SetText(const sw::Ref<sw::Text>& label, const std::string& text) {
    if (sw::Text* t = label.Get()) t->text = text;
}
void ContinueMatch() {
    if (GameController* gc = GameController::Instance()) gc->MenuOrSkip();
}
}  // namespace

void UpgradeOffering::Reflect(sw::Reflector& r) {
    r("_offerText", _offerText);
    r("_acceptButtonText", _acceptButtonText);
    r("_acceptButtonText2", _acceptButtonText2);
    r("_claimButtonText", _claimButtonText);
    r("_statsLabel", _statsLabel);
    r("_offeredObjectParentTransform", _offeredObjectParentTransform);
    r("_offeredHelmetParentTransform", _offeredHelmetParentTransform);
    r("_particleSystem", _particleSystem);
    r("_declineButton", _declineButton);
    r("_anim", _anim);
    r("_open", _open);
    r("_idle", _idle);
    r("_claim", _claim);
    r("_offerMessage", _offerMessage);
    r("_claimMessage", _claimMessage);
}

std::string UpgradeOffering::BonusText(const EquipmentAsset& asset) {
    return "+" + std::to_string(asset.StatBonus()) + " <color=black>" + asset.StatBonusTypeAsText() + "</color>";
}

void UpgradeOffering::Start() {
    // The panel is hidden by scale alone; its object is not deactivated.
    transform()->set_localScale(sw::Vector3(0.0f));
    // Clip events reach this component by itself when the player sits on the
    // panel's own object; a player elsewhere gets handlers.
    sw::Animation* anim = _anim.Get();
    if (anim && anim->gameObject() != gameObject()) {
        anim->events.Bind("SetIdleAnimation", this, [this](const sw::AnimationEvent&) { SetIdleAnimation(); });
        anim->events.Bind("StopAnimation", this, [this](const sw::AnimationEvent&) { StopAnimation(); });
    }
}

void UpgradeOffering::OnDestroy() {
    sw::DOKill(transform());
    // The handlers bound in Start capture this component's raw pointer, so they must not outlive
    // it.
    if (sw::Animation* anim = _anim.Get()) anim->events.UnbindOwner(this);
}

// Handles the same two event names that Start binds for a player elsewhere, so both routes end in
// the same methods; other names are ignored.
void UpgradeOffering::OnAnimationEvent(const sw::AnimationEvent& e) {
    if (e.functionName == "SetIdleAnimation")
        SetIdleAnimation();
    else if (e.functionName == "StopAnimation")
        StopAnimation();
}

// The button is found as the parent of its caption, so the label must stay a direct child of the
// button object. A missing label or parent gives null, which the SetActive helper ignores.
sw::GameObject* UpgradeOffering::AcceptButton() const {
    const sw::Text* t = _acceptButtonText.Get();
    sw::Transform* p = t ? t->transform()->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

sw::GameObject* UpgradeOffering::ClaimButton() const {
    const sw::Text* t = _claimButtonText.Get();
    sw::Transform* p = t ? t->transform()->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

void UpgradeOffering::PlayClip(const sw::AnimationClip* clip) {
    sw::Animation* anim = _anim.Get();
    if (!anim || !clip) return;
    // Clips are played by name, so one the player does not hold yet is added on first use.
    if (!anim->GetState(clip->name())) anim->AddClip(clip);
    anim->Play(clip->name());
}

void UpgradeOffering::Show(const EquipmentAsset* asset) {
    _asset = asset;
    _showing = true;
    _watching = false;
    _rewardEarned = false;
    std::string caption;
    if (asset && asset->Type() == EquipmentType::Weapon) caption = "NEW WEAPON";
    if (asset && asset->Type() == EquipmentType::Helmet) caption = "NEW HELMET";
    SetText(_acceptButtonText, caption);
    SetText(_acceptButtonText2, caption);
    // The offer names the item it gives and what it adds.
    SetText(_statsLabel, asset ? asset->Title() + " " + BonusText(*asset) : std::string());
    SetActive(AcceptButton(), true);
    SetActive(ClaimButton(), false);
    SetActive(_declineButton.Get(), true);
    SetText(_offerText, _offerMessage);
    sw::Log::Debug("Opening Offering Modal");
    sw::Transform* t = transform();
    sw::DOKill(t);
    sw::Ref<UpgradeOffering> self(this);
    sw::DOScale(t, 1.0f, kScaleSeconds).SetUpdate(true).OnComplete([self] {
        if (UpgradeOffering* o = self.Get()) o->LoadOffer();
    });
    PlayClip(_open);
}

void UpgradeOffering::LoadOffer() {
    if (!_asset) return;
    sw::Transform* holder = nullptr;
    // Weapons and helmets have separate holders; another type, or a holder that is not set, shows
    // no model.
    if (_asset->Type() == EquipmentType::Weapon) holder = _offeredObjectParentTransform.Get();
    if (_asset->Type() == EquipmentType::Helmet) holder = _offeredHelmetParentTransform.Get();
    if (!holder) return;
    const EquipmentModelRef* ref = _asset->ModelRef();
    if (!ref) {
        sw::Log::Error("UpgradeOffering: item '" + _asset->Title() + "' has no object template to show");
        return;
    }
    // _offerVisual tracks a single copy, so the old one goes before its reference is overwritten.
    DropVisual();
    sw::GameObject* copy = sw::World::Current()->Instantiate(ref->gameObject(), holder);
    copy->SetActive(true);
    // The copy is for display only. Its flight component and rigid body are removed at once, so
    // that neither can move it out of the holder.
    if (FlyingObject* fo = copy->GetComponent<FlyingObject>()) sw::DestroyImmediate(fo);
    if (sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>()) sw::DestroyImmediate(rb);
    _offerVisual = copy;
}

void UpgradeOffering::SetIdleAnimation() { PlayClip(_idle); }

void UpgradeOffering::Accept() {
    DovirAdManager* ads = DovirAdManager::Instance();
    if (!ads) {
        sw::Log::Error("UpgradeOffering: no rewarded-ads manager to show the video with");
        return;
    }
    sw::Ref<UpgradeOffering> self(this);
    _watching = true;
    ads->ShowRewarded([self](bool earned) {
        UpgradeOffering* o = self.Get();
        if (!o) return;
        o->_watching = false;
        if (!earned) return;
        o->_rewardEarned = true;
        SetText(o->_offerText, o->_claimMessage);
        SetActive(o->AcceptButton(), false);
        SetActive(o->ClaimButton(), true);
        // Earned is earned: no way out that throws the item away.
        SetActive(o->_declineButton.Get(), false);
    });
}

void UpgradeOffering::Claim() {
    // Stops a second tap during the claim clip from unlocking and tracking the item twice.
    // StopAnimation and the end of Close lift the block.
    if (_clickedOnce) return;
    if (PlayerCharacter* pc = PlayerCharacter::INSTANCE()) pc->UnlockEquipmentAndPlayEffects(_asset);
    _clickedOnce = true;
    if (sw::ParticleSystem* ps = _particleSystem.Get()) {
        ps->gameObject()->SetActive(true);
        ps->Play();
    }
    // Claim neither hides the panel nor continues the match; that waits for the clip's
    // StopAnimation event.
    PlayClip(_claim);
    Vedizavized::TrackUpgradeEquipment(_asset);
}

void UpgradeOffering::DropVisual() {
    if (sw::GameObject* v = _offerVisual.Get()) sw::Destroy(v);
    // With the reference cleared, a repeated call does nothing.
    _offerVisual = nullptr;
}

void UpgradeOffering::StopAnimation() {
    DropVisual();
    _clickedOnce = false;
    _showing = false;
    sw::DOKill(transform());
    transform()->set_localScale(sw::Vector3(0.0f));
    if (sw::ParticleSystem* ps = _particleSystem.Get()) ps->gameObject()->SetActive(false);
    ContinueMatch();
}

void UpgradeOffering::Decline() {
    if (_rewardEarned) {
        Claim();
        return;
    }
    Close();
}

void UpgradeOffering::Update() {
    // The back key (Escape on a desktop) answers the offer as "No, thanks"
    // does; a video on top has the key to itself.
    if (_showing && !_watching && !_clickedOnce && sw::Input::GetKeyDown(sw::Key::Escape)) Decline();
}

void UpgradeOffering::Close() {
    _showing = false;
    sw::Transform* t = transform();
    sw::DOKill(t);
    sw::Ref<UpgradeOffering> self(this);
    sw::DOScale(t, 0.0f, kScaleSeconds).SetUpdate(true).OnComplete([self] {
        UpgradeOffering* o = self.Get();
        if (!o) return;
        o->_clickedOnce = false;
        o->DropVisual();
        ContinueMatch();
    });
}

// ------------------------------------------------------------ canvas

void WorldSpaceCanvas::Awake() {
    // The newest canvas wins, and the older one is destroyed with its whole object.
    if (WorldSpaceCanvas* old = instance_.Get(); old && old != this) {
        sw::Destroy(old->gameObject());
        sw::Log::Error(
            "Destroyed previous WorldSpaceCanvas reference, overwritten with current. This shouldn't happen with "
            "Singletons!");
    }
    instance_ = this;
}

void WorldSpaceCanvas::OnDestroy() {
    // A replaced canvas may be destroyed after instance_ already points to its successor, which
    // must then stay set.
    if (instance_.Get() == this) instance_.Reset();
}

}  // namespace game
