// The step count of the menu's score-gain upgrade on its button ("Lv 3").
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/text.h"

namespace game {

class ScoreGainLevelLabel : public sw::Component {
public:
    sw::Ref<sw::Text> _label;  // its own object's text when left empty
    std::string _prefix = "Lv ";

    void Awake() override;
    void LateUpdate() override;
    void Reflect(sw::Reflector& r) override {
        r("_label", _label);
        r("_prefix", _prefix);
    }

private:
    int shown_ = -1;
};

}  // namespace game
