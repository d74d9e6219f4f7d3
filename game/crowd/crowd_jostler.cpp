/*
 * Bobs its direct children from one shared clock, each with the random phase that Start gave it.
 */
#include "game/crowd/crowd_jostler.h"

#include <cmath>

namespace game {

void CrowdJostler::Start() {
    _crowds.clear();
    _sineOffset.clear();
    sw::Transform* t = transform();
    // Children are listed once, so a row added later does not bob.
    for (int i = 0; i < t->childCount(); ++i) {
        _crowds.emplace_back(t->GetChild(i));
        _sineOffset.push_back(sw::Random::Range(0.0f, 10.0f));
    }
    _count = static_cast<int>(_crowds.size());
}

void CrowdJostler::Update() {
    _time += sw::Time.deltaTime;
    for (int i = 0; i < _count; ++i) {
        sw::Transform* row = _crowds[static_cast<size_t>(i)].Get();
        // A row that is gone is skipped, not erased, which keeps i matched to _sineOffset.
        if (!row) continue;
        const sw::Vector3 s = row->localScale();
        const float y = 1.0f + _scaleVariance * std::sin(_time * _speed + _sineOffset[static_cast<size_t>(i)]);
        row->set_localScale({s.x, y, s.z});
    }
}

void CrowdJostler::Reflect(sw::Reflector& r) {
    r("_scaleVariance", _scaleVariance);
    r("_speed", _speed);
}

}  // namespace game
