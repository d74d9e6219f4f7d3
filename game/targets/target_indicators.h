// Target indicators: a bobbing, turning arrow above every target character
// of the level. The match calls Clear() and PrepareIndicators(targets) when
// the level preview starts, and DisableIndicator(target) for every enemy
// kill; the arrow of a killed enemy goes off while its indicator keeps
// following the body until the next Clear().
//
// The controller keeps its own copy of the target list: the match reuses one
// list object from level to level, and clearing it here would lose the next
// level's targets.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/core.h"
#include "game/flight/target_contract.h"
#include "game/shared/collaborators.h"

namespace game {

class TargetIndicator : public sw::Component {
public:
    sw::GameObject* Arrow() const { return _arrow.Get(); }
    void SetArrow(sw::GameObject* a) { _arrow = a; }
    void Reflect(sw::Reflector& r) override { r("_arrow", _arrow); }

private:
    sw::Ref<sw::GameObject> _arrow;
};

class TargetIndicatorController : public sw::Component, public ITargetIndicators {
public:
    void PrepareIndicators(std::vector<sw::Ref<TargetCharacterBase>>& targets) override;
    void Clear() override;
    void DisableIndicator(TargetCharacterBase* targetCharacter) override;
    void UpdateIndicators();
    void FollowTargets(int targetNumber);
    void AnimateIndicators(int targetNumber);

    const std::vector<sw::Ref<TargetIndicator>>& Indicators() const { return _indicators; }
    TargetIndicator* IndicatorOf(const TargetCharacterBase* target) const;
    bool IsEnabled() const { return _enabled; }
    float Increment() const { return _increment; }

    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::GameObject> _indicatorTemplate;
    std::vector<sw::Ref<TargetIndicator>> _indicators;
    std::vector<sw::Ref<TargetCharacterBase>> _targets;
    // By the target's instance id, which is never reused.
    std::unordered_map<uint64_t, sw::Ref<TargetIndicator>> _dictionary;
    bool _enabled = false;
    float _increment = 0.0f;
    sw::Vector3 _arrowOffsetHeight{0.0f, 4.0f, 0.0f};
    bool _rotateIndicators = false;
    float _frequency = 1.0f;
    float _amplitude = 1.0f;
};

}  // namespace game
