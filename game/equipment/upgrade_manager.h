// The score-gain upgrade of the menu: each step costs 50 + 6 x steps bought
// coins, adds 3 to the score gain, and is counted for good in
// "scoreGainUpgradeLevel". At start the stored count sets both the price and
// the bonus (3 per step), so a step bought once keeps paying in every launch.
//
// The button's press calls PurchaseScoreGain (bound in content as
// "UpgradeManager.PurchaseScoreGain").
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/core/saturating.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace game {

class UpgradeManager : public sw::Component {
public:
    static UpgradeManager* Instance() { return instance_.Get(); }

    void PurchaseScoreGain();
    // Refreshes the button from the purse; registered with the profile's UpdateCoins.
    void UpdateScoreGain();
    int ScoreGainCost() const { return sw::SaturatingAdd(50, sw::SaturatingMul(6, _scoreGainUpgradeLevel)); }
    void CreateText();
    // "+n Power", "+n Score" or "+n Fame" with n in 1..9: decorative, not the real bonus.
    static std::string GetRandomBonusText();

    int ScoreGainUpgradeLevel() const { return _scoreGainUpgradeLevel; }

    // The step count to its key.
    void Save();

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override { Save(); }

    void Reflect(sw::Reflector& r) override {
        r("_scoreGainButton", _scoreGainButton);
        r("_buttonText", _buttonText);
        r("_buttonCost", _buttonCost);
        r("_upgradeBonusLabelParent", _upgradeBonusLabelParent);
        r("_upgradeBonusLabelTemplate", _upgradeBonusLabelTemplate);
        r("_upgradeSFX", _upgradeSFX);
        r("_upgradeVFX", _upgradeVFX);
    }

private:
    static inline sw::Ref<UpgradeManager> instance_;

    int _scoreGainUpgradeLevel = 0;
    sw::Ref<sw::Button> _scoreGainButton;
    sw::Ref<sw::Text> _buttonText;
    sw::Ref<sw::Text> _buttonCost;
    sw::Ref<sw::Transform> _upgradeBonusLabelParent;
    sw::Ref<sw::Text> _upgradeBonusLabelTemplate;  // on an object template
    std::string _upgradeSFX;
    sw::Ref<sw::GameObject> _upgradeVFX;
};

}  // namespace game
