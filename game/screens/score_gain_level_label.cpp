#include "game/screens/score_gain_level_label.h"

#include "game/equipment/upgrade_manager.h"

namespace game {

void ScoreGainLevelLabel::Awake() {
    if (!_label) _label = GetComponent<sw::Text>();
}

void ScoreGainLevelLabel::LateUpdate() {
    const UpgradeManager* upgrade = UpgradeManager::Instance();
    sw::Text* label = _label.Get();
    if (!upgrade || !label) return;
    const int level = upgrade->ScoreGainUpgradeLevel();
    if (level == shown_) return;  // the text is rebuilt only when the count changes
    shown_ = level;
    label->text = _prefix + std::to_string(level);
}

}  // namespace game
