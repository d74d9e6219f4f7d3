// Small labels of the result panel and the menu that follow the profile: the
// purse, the character level and the level-up pop; and a simple end panel.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game {

class PlayerCharacter;

// Any label showing the purse; it punches each time the coins change.
class CoinDisplay : public sw::Component {
public:
    static constexpr float kRetrySeconds = 0.01f;

    sw::Ref<sw::Text> _label;  // its own object's text when left empty

    void UpdateCoinDisplay();

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override { r("_label", _label); }

private:
    void Subscribe();
    sw::Ref<PlayerCharacter> subscribed_;
    bool startRan_ = false;
};

// Shows the character level each time its object is shown.
class UpdateLabelToCharacterLevel : public sw::Component {
public:
    sw::Ref<sw::Text> _label;  // its own object's text when left empty

    void OnEnable() override;
    void Reflect(sw::Reflector& r) override { r("_label", _label); }
};

// A "LEVEL UP" label that pops in, rises and goes each time the character is
// rebuilt; hidden (scale 0) the rest of the time.
class LevelUpLabelTween : public sw::Component {
public:
    static constexpr float kRise = 250.0f;

    void Play();

    void Start() override;
    void OnDestroy() override;

private:
    sw::Vector2 restPosition_{0.0f};
    sw::Ref<PlayerCharacter> subscribed_;
};

// A simple end panel: a made-up total and a way back into the level.
class EndScreen : public sw::Component {
public:
    static constexpr int kLowestTotal = 1509;
    static constexpr int kTotalBelow = 7670;

    sw::Ref<sw::Text> _totalScoreLabel;

    // Stops every tween where it stands and restarts the level.
    void Restart();

    void Start() override;
    void Reflect(sw::Reflector& r) override { r("_totalScoreLabel", _totalScoreLabel); }
};

}  // namespace game
