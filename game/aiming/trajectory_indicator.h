// The throw's preview line from this object's position: a line renderer plus
// one sprite marker per point. While aiming (Prepare) it follows a simulated
// launch direction; in flight it follows the velocity of the body on this
// object. In any other phase it stays where it was last drawn.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

namespace sw {
class LineRenderer;
class Rigidbody;
class SpriteRenderer;
}  // namespace sw

namespace game {

class Launcher;

class TrajectoryIndicator : public sw::Component {
public:
    // The sideways offset of point i for a sideways input s: -s * i^2 / 225,
    // bending the line against the sideways motion.
    static float Brake(float input, int i);

    void TrajectoryEnabled(bool enabled);
    void UpdateSimulatedDirection(sw::Vector3 vec);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

    // For scenes built in code; content sets the same fields by name.
    void SetMarkers(const std::vector<sw::SpriteRenderer*>& markers) {
        _sprites.assign(markers.begin(), markers.end());
    }
    void SetLauncher(Launcher* launcher);

    const sw::Vector3& SimulatedDirection() const { return _simulatedDirection; }
    // Point i as the last frame drew it, in world space.
    sw::Vector3 Point(int i) const;

private:
    int PointCount() const;

    sw::Ref<sw::LineRenderer> _lr;
    sw::Ref<sw::Rigidbody> _rb;
    std::vector<sw::Ref<sw::SpriteRenderer>> _sprites;
    float _segmentLength = 0.1f;
    float _grav = -0.2f;
    float _grav2 = 10.0f;
    float _fadeTime = 0.1f;
    float _fadeAlpha = 0.8f;
    sw::Vector3 _velocity{0.0f};
    sw::Vector3 _normalizedVelocity{0.0f};
    sw::Vector3 _simulatedDirection{0.0f};
    sw::Ref<Launcher> _launcher;
    bool _reportedMissingMarkers = false;
};

}  // namespace game
