/*
 * Gives every target its own indicator and, once per frame, moves each indicator above its target
 * and sets the bob of its arrow. PrepareIndicators fills two lists in step, so one index names a
 * target and its indicator, and also a map from instance id for lookups by character. It appends
 * to the indicator list but replaces the target list, so Clear has to run between two calls or the
 * indexes no longer match.
 */
#include "game/targets/target_indicators.h"

#include <cmath>

#include "engine/tween/shortcuts.h"

namespace game {

void TargetIndicatorController::Reflect(sw::Reflector& r) {
    r("_indicatorTemplate", _indicatorTemplate);
    r("_arrowOffsetHeight", _arrowOffsetHeight);
    r("_rotateIndicators", _rotateIndicators);
    r("_frequency", _frequency);
    r("_amplitude", _amplitude);
}

TargetIndicator* TargetIndicatorController::IndicatorOf(const TargetCharacterBase* target) const {
    if (!target) return nullptr;
    auto it = _dictionary.find(target->InstanceId());
    return it == _dictionary.end() ? nullptr : it->second.Get();
}

void TargetIndicatorController::PrepareIndicators(std::vector<sw::Ref<TargetCharacterBase>>& targets) {
    // The bob phase restarts at zero, so the arrows begin each level at the middle of their swing.
    _increment = 0.0f;
    _targets = targets;
    const sw::GameObject* prefab = _indicatorTemplate.Get();
    if (!prefab) sw::Log::Error("TargetIndicatorController has no indicator template");
    for (const auto& t : _targets) {
        TargetCharacterBase* target = t.Get();
        TargetIndicator* indicator = nullptr;
        if (target && prefab) {
            sw::GameObject* go =
                world().Instantiate(prefab, target->transform()->position(), sw::Quaternion::identity());
            indicator = go ? go->GetComponent<TargetIndicator>() : nullptr;
            if (go && !indicator)
                sw::Log::Error("The indicator template " + prefab->name() + " has no TargetIndicator");
        }
        // One entry per target, so indicator i follows target i.
        _indicators.emplace_back(indicator);
        // Targets without an indicator get no entry, so IndicatorOf returns null for them and
        // DisableIndicator does nothing.
        if (target && indicator) _dictionary[target->InstanceId()] = indicator;
    }
    _enabled = true;
}

void TargetIndicatorController::Update() {
    if (_enabled) UpdateIndicators();
}

void TargetIndicatorController::UpdateIndicators() {
    _increment += sw::Time.deltaTime;
    for (int i = 0; i < static_cast<int>(_targets.size()); ++i) {
        FollowTargets(i);
        AnimateIndicators(i);
    }
}

void TargetIndicatorController::FollowTargets(int targetNumber) {
    if (targetNumber < 0 || targetNumber >= static_cast<int>(_indicators.size())) return;
    TargetCharacterBase* target = _targets[static_cast<size_t>(targetNumber)].Get();
    TargetIndicator* indicator = _indicators[static_cast<size_t>(targetNumber)].Get();
    // A target that left the scene leaves its indicator where it was.
    if (!target || !indicator) return;
    // The offset is added in world space. With the default offset, a target at (2, 0, 5) puts its
    // indicator at (2, 4, 5), however the target is turned.
    indicator->transform()->set_position(target->transform()->position() + _arrowOffsetHeight);
}

void TargetIndicatorController::AnimateIndicators(int targetNumber) {
    if (targetNumber < 0 || targetNumber >= static_cast<int>(_indicators.size())) return;
    TargetIndicator* indicator = _indicators[static_cast<size_t>(targetNumber)].Get();
    sw::GameObject* arrow = indicator ? indicator->Arrow() : nullptr;
    if (!arrow) return;
    sw::Transform* t = arrow->transform();
    // Five degrees per frame, whatever the frame time.
    if (_rotateIndicators) t->Rotate(sw::Vec3::up, 5.0f, sw::Transform::Space::Self);
    // The whole local position is overwritten, so an x or z offset authored on the arrow is lost.
    // With frequency and amplitude at 1, the arrow is 1 unit up after about 1.57 seconds and back
    // at the middle after about 3.14.
    t->set_localPosition(sw::Vector3(0.0f, std::sin(_increment * _frequency) * _amplitude, 0.0f));
}

void TargetIndicatorController::DisableIndicator(TargetCharacterBase* targetCharacter) {
    // A friendly's arrow stays on; only the arrows of other characters are switched off here.
    if (!targetCharacter || targetCharacter->IsFriendly()) return;
    if (TargetIndicator* indicator = IndicatorOf(targetCharacter))
        if (sw::GameObject* arrow = indicator->Arrow()) arrow->SetActive(false);
}

void TargetIndicatorController::Clear() {
    _enabled = false;
    for (const auto& ref : _indicators) {
        TargetIndicator* indicator = ref.Get();
        if (!indicator) continue;
        // Tweens on the arrow are killed before its object is destroyed, so none is left holding a
        // transform that is going away.
        if (sw::GameObject* arrow = indicator->Arrow()) sw::DOKill(arrow->transform());
        sw::Destroy(indicator->gameObject());
    }
    _indicators.clear();
    _targets.clear();
    _dictionary.clear();
}

}  // namespace game
