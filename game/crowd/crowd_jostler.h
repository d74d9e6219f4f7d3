// Makes rows of spectators bob: each direct child's y scale swings on its own
// sine wave between 1 - _scaleVariance and 1 + _scaleVariance.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace game {

class CrowdJostler : public sw::Component {
public:
    // Maps -1...1 onto newMin...newMax.
    static float LinearConversion(float newMax, float newMin, float inputValue) {
        return (newMax - newMin) * (inputValue + 1.0f) * 0.5f + newMin;
    }

    void Start() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

    int Count() const { return _count; }
    float SineOffset(int i) const { return _sineOffset[static_cast<size_t>(i)]; }

private:
    std::vector<sw::Ref<sw::Transform>> _crowds;
    std::vector<float> _sineOffset;
    int _count = 0;
    float _time = 0.0f;
    float _scaleVariance = 0.1f;
    float _speed = 1.0f;
};

}  // namespace game
