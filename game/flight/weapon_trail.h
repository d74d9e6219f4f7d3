// The thrown weapon's read-out in flight, on the weapon's root next to its
// FlyingObject: a glowing ribbon through the path it has flown (its newest
// `_length` metres, wide and bright at the weapon, thin and faint behind), and
// a slight glow on the model so it stays visible against sand and stands.
// When the flight ends the ribbon draws itself in behind the weapon and the
// glow fades. The ribbon is a LineRenderer (one draw) on a child object.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core.h"

#include "engine/render/material.h"

namespace sw {
class LineRenderer;
class MeshRenderer;
}  // namespace sw

namespace game {

class WeaponTrail : public sw::Component {
public:
    static constexpr int kMaxPoints = 40;

    sw::Ref<sw::LineRenderer> _line;
    sw::Ref<sw::Transform> _model;  // its mesh renderers glow in flight
    float _length = 6.0f;           // metres of path shown
    float _width = 0.09f;           // at the weapon
    sw::Color _color{1.0f, 0.82f, 0.45f, 0.6f};
    sw::Color _glow{0.32f, 0.26f, 0.14f, 1.0f};  // emission added to the model in flight
    float _fadeSeconds = 0.35f;                  // real time to draw in and dim after the flight

    int PointCount() const { return static_cast<int>(points_.size()); }
    float Glow() const { return glow_; }

    void Start() override;
    void LateUpdate() override;
    void Reflect(sw::Reflector& r) override;

private:
    void Apply();

    std::vector<sw::Vector3> points_;
    std::vector<sw::MeshRenderer*> glowing_;
    std::unique_ptr<sw::Material> material_;
    float glow_ = 0.0f;
    float fade_ = 1.0f;
};

}  // namespace game
