#include "game/progress/result_companions.h"

#include <string>

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/shared/match.h"
#include "game/progress/player_character.h"

namespace game {

// ---------------------------------------------------------------- CoinDisplay

void CoinDisplay::OnEnable() {
    if (!_label) _label = GetComponent<sw::Text>();
    UpdateCoinDisplay();
}

void CoinDisplay::Start() {
    startRan_ = true;
    Subscribe();
}

void CoinDisplay::Subscribe() {
    // Start and later updates both come through here; a second subscription would punch the label
    // twice for one change.
    if (subscribed_) return;
    if (PlayerCharacter* player = PlayerCharacter::INSTANCE()) {
        player->UpdateCoins.Subscribe(this, &CoinDisplay::UpdateCoinDisplay);
        subscribed_ = player;
    }
}

void CoinDisplay::OnDestroy() {
    if (PlayerCharacter* player = subscribed_.Get()) player->UpdateCoins.Unsubscribe(this, &CoinDisplay::UpdateCoinDisplay);
    subscribed_.Reset();
}

void CoinDisplay::UpdateCoinDisplay() {
    sw::Text* label = _label.Get();
    if (label) {
        sw::Tweens::Complete(label->transform());
        sw::Tweens::Kill(label->transform());
    }
    const PlayerCharacter* player = PlayerCharacter::INSTANCE();
    if (!player) {
        // The profile is created with the scene; a label shown before it asks again.
        Invoke("UpdateCoinDisplay", [this] { UpdateCoinDisplay(); }, kRetrySeconds);
        return;
    }
    if (startRan_) Subscribe();  // the profile came after this label's first frame
    if (!label) return;
    label->text = std::to_string(player->CoinsOnDisplay());
    sw::DOPunchScale(label->transform(), sw::Vector3(0.5f), 0.5f, 4, 1.0f);
}

// ---------------------------------------------------------------- UpdateLabelToCharacterLevel

void UpdateLabelToCharacterLevel::OnEnable() {
    if (!_label) _label = GetComponent<sw::Text>();
    sw::Text* label = _label.Get();
    const PlayerCharacter* player = PlayerCharacter::INSTANCE();
    if (label && player) label->text = std::to_string(player->LevelOnDisplay());
}

// ---------------------------------------------------------------- LevelUpLabelTween

void LevelUpLabelTween::Start() {
    // Taken before the first Play, because the tween moves the label and each run has to begin
    // from this spot.
    if (const sw::RectTransform* rt = GetComponent<sw::RectTransform>()) restPosition_ = rt->anchoredPosition;
    transform()->set_localScale(sw::Vector3(0.0f));
    if (PlayerCharacter* player = PlayerCharacter::INSTANCE()) {
        player->OnLevelUPEffect.Subscribe(this, &LevelUpLabelTween::Play);
        subscribed_ = player;
    }
}

void LevelUpLabelTween::OnDestroy() {
    if (PlayerCharacter* player = subscribed_.Get()) player->OnLevelUPEffect.Unsubscribe(this, &LevelUpLabelTween::Play);
    subscribed_.Reset();
    // Scale tweens are targeted at the transform and the rise at the RectTransform, so both have
    // to be killed.
    sw::Tweens::Kill(transform());
    if (const sw::RectTransform* rt = GetComponent<sw::RectTransform>()) sw::Tweens::Kill(rt);
}

void LevelUpLabelTween::Play() {
    sw::RectTransform* rt = GetComponent<sw::RectTransform>();
    sw::Transform* t = transform();
    // A rebuild while the label is still up starts it again from its place.
    sw::Tweens::Kill(t);
    if (rt) {
        sw::Tweens::Kill(rt);
        rt->anchoredPosition = restPosition_;
    }
    t->set_localScale(sw::Vector3(0.0f));
    sw::Ref<LevelUpLabelTween> self(this);
    // Lasts 1.4 s in all: 0.3 s growing, 0.8 s held, 0.3 s shrinking. The rise runs beside it and
    // ends after 0.7 s, so the label stands still for the second half. The position is put back
    // only when the label is at scale 0, so the jump is not seen.
    sw::Tweens::Sequence()
        .Append(sw::DOScale(t, 1.0f, 0.3f).SetEase(sw::Ease::OutElastic, 4.0f))
        .AppendInterval(0.8f)
        .Append(sw::DOScale(t, 0.0f, 0.3f).SetEase(sw::Ease::InBack))
        .AppendCallback([self] {
            LevelUpLabelTween* label = self.Get();
            if (!label) return;
            if (auto* r = label->GetComponent<sw::RectTransform>()) r->anchoredPosition = label->restPosition_;
        })
        .SetTarget(t);
    if (rt) sw::DOAnchorPosY(rt, restPosition_.y + kRise, 0.7f).SetEase(sw::Ease::OutCirc);
}

// ---------------------------------------------------------------- EndScreen

void EndScreen::Start() {
    if (sw::Text* label = _totalScoreLabel.Get()) label->text = std::to_string(sw::Random::Range(kLowestTotal, kTotalBelow));
}

void EndScreen::Restart() {
    sw::Tweens::KillAll(false);
    if (IMatch* match = TheMatch()) match->RestartLevel();
}

}  // namespace game
