#include "game/aiming/trajectory_indicator.h"

#include <string>

#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "game/aiming/launcher.h"
#include "game/shared/match.h"

namespace game {

namespace {

sw::Tween FadeSprite(sw::SpriteRenderer* s, float alpha, float duration) {
    // The tween holds a Ref, so once the sprite is gone the getter gives 0 and the setter does
    // nothing.
    sw::Ref<sw::SpriteRenderer> ref(s);
    return sw::Tweens::To(
               [ref] { return ref.Get() ? ref.Get()->color.a : 0.0f; },
               [ref](float a) {
                   if (sw::SpriteRenderer* r = ref.Get()) r->color.a = a;
               },
               alpha, duration)
        .SetTarget(s);
}

}  // namespace

float TrajectoryIndicator::Brake(float input, int i) {
    // The first factor reduces to input / 75. For input 15 and i = 3 it is 0.2, times -3, giving
    // -0.6.
    const float fi = static_cast<float>(i);
    return ((input + 15.0f) * 0.4f / 30.0f - 0.2f) * (fi / -3.0f * fi);
}

void TrajectoryIndicator::Awake() {
    _lr = gameObject()->GetComponent<sw::LineRenderer>();
    _rb = gameObject()->GetComponent<sw::Rigidbody>();
}

int TrajectoryIndicator::PointCount() const {
    const sw::LineRenderer* lr = _lr.Get();
    return lr ? lr->positionCount() : 0;
}

void TrajectoryIndicator::TrajectoryEnabled(bool enabled) {
    const float alpha = enabled ? _fadeAlpha : 0.0f;
    for (auto& ref : _sprites)
        if (sw::SpriteRenderer* s = ref.Get()) FadeSprite(s, alpha, _fadeTime);
}

void TrajectoryIndicator::UpdateSimulatedDirection(sw::Vector3 vec) {
    // A downward aim is flattened: the preview never starts into the ground.
    if (vec.y < 0.0f) vec.y = 0.0f;
    // The argument is an offset from the world's forward, so a zero vector aims straight ahead.
    _simulatedDirection = glm::normalize(vec + sw::Vec3::forward);
    if (Launcher* l = _launcher.Get()) l->NewLaunchDirection(_simulatedDirection);
}

void TrajectoryIndicator::SetLauncher(Launcher* launcher) { _launcher = launcher; }

// An index past the end, or a missing line, gives the zero vector.
sw::Vector3 TrajectoryIndicator::Point(int i) const {
    const sw::LineRenderer* lr = _lr.Get();
    return lr && i < lr->positionCount() ? lr->GetPosition(i) : sw::Vector3(0.0f);
}

void TrajectoryIndicator::Update() {
    sw::LineRenderer* lr = _lr.Get();
    if (!lr) return;
    sw::Vector3 d{0.0f};
    float s = 0.0f;
    const GameState state = MatchPhase::Current;
    if (state == GameState::Prepare) {
        d = _simulatedDirection;
        s = _simulatedDirection.x * 10.0f;
    } else if (state == GameState::Flying) {
        if (const sw::Rigidbody* rb = _rb.Get()) _velocity = rb->velocity();
        const float len = glm::length(_velocity);
        _normalizedVelocity = len > 1e-6f ? _velocity / len : sw::Vector3(0.0f);
        d = _normalizedVelocity;
        s = _velocity.x;
    } else {
        return;
    }

    const int count = lr->positionCount();
    const int markers = static_cast<int>(_sprites.size());
    if (count > markers && !_reportedMissingMarkers) {
        _reportedMissingMarkers = true;
        sw::Log::Error("TrajectoryIndicator '" + gameObject()->name() + "': the line has " + std::to_string(count) +
                       " points but only " + std::to_string(markers) + " markers in _sprites");
    }
    const sw::Vector3 origin = transform()->position();
    for (int i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const sw::Vector3 p = origin + d * (_segmentLength * fi);
        const sw::Vector3 point(p.x + Brake(s, i), p.y + _grav * (fi / _grav2 * fi), p.z);
        lr->SetPosition(i, point);
        if (i < markers)
            if (sw::SpriteRenderer* m = _sprites[static_cast<size_t>(i)].Get()) m->transform()->set_position(point);
    }
}

void TrajectoryIndicator::OnDestroy() {
    const int count = PointCount();
    for (int i = 0; i < count && i < static_cast<int>(_sprites.size()); ++i) {
        if (sw::SpriteRenderer* m = _sprites[static_cast<size_t>(i)].Get()) {
            // The fade must stop before the alpha is cleared, or it could write its own value
            // afterwards.
            sw::Tweens::Kill(m);
            m->color = sw::Color(1.0f, 1.0f, 1.0f, 0.0f);
        }
    }
    if (sw::LineRenderer* lr = _lr.Get()) lr->set_enabled(false);
    set_enabled(false);
}

// The line, body and velocities are left out because Awake and Update fill them in.
void TrajectoryIndicator::Reflect(sw::Reflector& r) {
    r("_sprites", _sprites);
    r("_segmentLength", _segmentLength);
    r("_grav", _grav);
    r("_grav2", _grav2);
    r("_fadeTime", _fadeTime);
    r("_fadeAlpha", _fadeAlpha);
    r("_simulatedDirection", _simulatedDirection);
    r("_launcher", _launcher);
}

}  // namespace game
