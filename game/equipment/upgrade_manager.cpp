#include "game/equipment/upgrade_manager.h"

#include <limits>

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/equipment/stat_manager.h"
#include "game/progress/one_shot_sounds.h"
#include "game/progress/player_character.h"
#include "game/progress/progress_checkpoint.h"
#include "game/services/vedizavized.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"

namespace game {

void UpgradeManager::Start() {
    if (PlayerCharacter* profile = PlayerCharacter::INSTANCE())
        profile->UpdateCoins.Subscribe(this, &UpgradeManager::UpdateScoreGain);
    _scoreGainUpgradeLevel = PlayerPrefs::GetIntInRange(
        PrefKeys::kScoreGainUpgradeLevel, _scoreGainUpgradeLevel, 0, std::numeric_limits<int>::max());
    UpdateScoreGain();
}

void UpgradeManager::OnDisable() { sw::Tweens::Kill(transform(), true); }

void UpgradeManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void UpgradeManager::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void UpgradeManager::Save() { PlayerPrefs::SetInt(PrefKeys::kScoreGainUpgradeLevel, _scoreGainUpgradeLevel); }

void UpgradeManager::UpdateScoreGain() {
    const PlayerCharacter* profile = PlayerCharacter::INSTANCE();
    const int coins = profile ? profile->PlayerCoins() : 0;
    // Strictly greater: coins equal to the price are not enough.
    const bool affordable = coins > ScoreGainCost();
    if (sw::Button* button = _scoreGainButton.Get()) button->interactable = affordable;
    if (sw::Text* caption = _buttonText.Get()) caption->text = "Upgrade";
    if (sw::Text* cost = _buttonCost.Get()) {
        cost->text = std::to_string(ScoreGainCost());
        cost->color = affordable ? sw::Color::white() : sw::Color::red();
    }
}

void UpgradeManager::PurchaseScoreGain() {
    PlayerCharacter* profile = PlayerCharacter::INSTANCE();
    // The purse and the step count reach the store in one transaction.
    ProgressCheckpoint::Scope checkpoint;
    if (profile) profile->SpendCoins(ScoreGainCost());
    if (StatManager* stats = StatManager::Instance()) stats->UpdateScoreGainBonus();
    OneShotSounds::PlaySFX(_upgradeSFX, 0.8f, sw::Random::Range(0.9f, 1.1f));
    _scoreGainUpgradeLevel = sw::SaturatingAdd(_scoreGainUpgradeLevel, 1);
    UpdateScoreGain();
    Save();
    ProgressCheckpoint::Request();

    if (const sw::GameObject* vfx = _upgradeVFX.Get()) {
        const sw::Vector3 at = profile ? profile->transform()->position() : sw::Vector3(0.0f);
        sw::GameObject* effect = world().Instantiate(vfx, at, sw::Quaternion::Euler(-90.0f, 0.0f, 0.0f));
        if (effect) sw::Destroy(effect, 2.0f);
    }
    Vedizavized::TrackSimpleUpgrade(_scoreGainUpgradeLevel);
    sw::Tweens::Kill(transform(), true);
    sw::DOPunchScale(transform(), sw::Vector3(1.0f), 0.3f, 10, 1.0f);
    CreateText();
}

std::string UpgradeManager::GetRandomBonusText() {
    const std::string n = std::to_string(sw::Random::Range(1, 10));
    const std::string texts[3] = {"+" + n + " Power", "+" + n + " Score", "+" + n + " Fame"};
    return texts[sw::Random::Range(0, 3)];
}

void UpgradeManager::CreateText() {
    const sw::Text* label = _upgradeBonusLabelTemplate.Get();
    if (!label) return;
    sw::GameObject* copy = world().Instantiate(label->gameObject(), _upgradeBonusLabelParent.Get());
    sw::Text* text = copy ? copy->GetComponent<sw::Text>() : nullptr;
    if (!text) return;
    text->text = GetRandomBonusText();
    if (auto* rt = copy->GetComponent<sw::RectTransform>())
        sw::DOAnchorPosY(rt, 60.0f, 0.6f);
    else
        sw::DOLocalMoveY(copy->transform(), 60.0f, 0.6f);
    // Gone once faded: a label per purchase would otherwise pile up for the whole run.
    sw::Ref<sw::GameObject> faded(copy);
    sw::DOFade(text, 0.0f, 2.2f).OnComplete([faded] {
        if (sw::GameObject* go = faded.Get()) sw::Destroy(go);
    });
}

}  // namespace game
