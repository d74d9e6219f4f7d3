#include "game/equipment/upgrade_manager.h"

#include <algorithm>
#include <limits>

#include "engine/tween/shortcuts.h"
#include "engine/ui/ui_tweens.h"
#include "game/equipment/purse.h"
#include "game/equipment/stat_manager.h"
#include "game/services/vedizavized.h"
#include "game/shared/one_shot_sounds.h"
#include "game/shared/player_prefs.h"
#include "game/shared/pref_keys.h"
#include "game/shared/progress_checkpoint.h"

namespace game {

void UpgradeManager::Awake() {
    instance_ = this;
    ProgressCheckpoint::SetSaver(ProgressCheckpoint::Saver::Upgrade, [] {
        if (UpgradeManager* m = Instance()) m->Save();
    });
}

void UpgradeManager::Start() {
    if (IPurse* purse = ThePurse()) purse->CoinsChanged().Subscribe(this, &UpgradeManager::UpdateScoreGain);
    _scoreGainUpgradeLevel = PlayerPrefs::GetIntInRange(
        PrefKeys::kScoreGainUpgradeLevel, _scoreGainUpgradeLevel, 0, std::numeric_limits<int>::max());
    // What was bought stays bought: every stored step gives its +3 again, so
    // the bonus and the price always agree with the step count.
    if (StatManager* stats = StatManager::Instance())
        stats->SetScoreGainBonus(3.0f * static_cast<float>(std::max(0, _scoreGainUpgradeLevel)));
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
    const IPurse* purse = ThePurse();
    const int coins = purse ? purse->PlayerCoins() : 0;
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
    IPurse* purse = ThePurse();
    // The purse and the step count reach the store in one transaction.
    ProgressCheckpoint::Scope checkpoint;
    if (purse) purse->SpendCoins(ScoreGainCost());
    if (StatManager* stats = StatManager::Instance()) stats->UpdateScoreGainBonus();
    OneShotSounds::PlaySFX(_upgradeSFX, 0.8f, sw::Random::Range(0.9f, 1.1f));
    _scoreGainUpgradeLevel = sw::SaturatingAdd(_scoreGainUpgradeLevel, 1);
    UpdateScoreGain();
    Save();
    ProgressCheckpoint::Request();

    if (const sw::GameObject* vfx = _upgradeVFX.Get()) {
        const sw::Vector3 at = purse ? purse->PursePosition() : sw::Vector3(0.0f);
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
    // The integer range leaves out its upper end, so this picks index 0, 1 or 2.
    return texts[sw::Random::Range(0, 3)];
}

void UpgradeManager::CreateText() {
    const sw::Text* label = _upgradeBonusLabelTemplate.Get();
    if (!label) return;
    sw::GameObject* copy = world().Instantiate(label->gameObject(), _upgradeBonusLabelParent.Get());
    sw::Text* text = copy ? copy->GetComponent<sw::Text>() : nullptr;
    if (!text) return;
    text->text = GetRandomBonusText();
    // A label laid out by a RectTransform moves by its anchored position; one without it moves by
    // local position.
    if (auto* rt = copy->GetComponent<sw::RectTransform>())
        sw::DOAnchorPosY(rt, 60.0f, 0.6f);
    else
        sw::DOLocalMoveY(copy->transform(), 60.0f, 0.6f);
    // Gone once faded: a label per purchase would otherwise pile up for the whole run.
    sw::Ref<sw::GameObject> faded(copy);
    // The fade lasts 2.2 against 0.6 for the rise, so removal hangs on the fade. The callback
    // holds a Ref because the label may be destroyed before the fade ends.
    sw::DOFade(text, 0.0f, 2.2f).OnComplete([faded] {
        if (sw::GameObject* go = faded.Get()) sw::Destroy(go);
    });
}

}  // namespace game
