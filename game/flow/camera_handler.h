// The camera director, on the main camera: flies the level preview from the
// level's preview start to behind the player (a tap may skip it when the match
// allows), moves to the aiming placement before each attempt, then follows the
// flying weapon (staying _cameraDistance behind it) or only turns to watch it,
// and plays the speed lines and the launch burst attached to the camera.
//
// A camera move runs two tweens (position, rotation) in game time; while one
// runs, watching and following pause. While the weapon waits in hand the
// camera holds the aiming view; once it flies, following takes over from
// wherever the camera is, easing position and view onto the follow placement
// over kHandOverSeconds, so the picture never jumps.
#pragma once

#include "engine/core/core.h"
#include "engine/tween/tween.h"
#include "game/flight/flight_camera.h"

namespace sw {
class ParticleSystem;
}

namespace game {

class FlyingObject;

class CameraHandler : public sw::Component, public IFlightCamera {
public:
    // Preview move; when it completes the match enters InitializeObject.
    void TweenLevelPreview(sw::Transform* target, float seconds);
    // Plain move; when it completes watching ends and following is set to `attach`.
    void TweenToPosition(sw::Transform* target, float seconds, bool attach);
    void Launch();
    // Starts the speed lines when asked to and not playing, stops them when asked to and playing.
    void ParticleSystemEnabled(bool enable) override;
    void StopObjectFollowing();
    void StopLookAt();
    void UpdateFlyingObjectReference(FlyingObject* f);

    bool SkippableLevelPreview() const { return _skippableLevelPreview; }
    void SetSkippableLevelPreview(bool v) { _skippableLevelPreview = v; }
    FlyingObject* GetFlyingObject() const;
    void SetFlyingObject(FlyingObject* f);
    bool LookOnly() const { return _lookOnly; }
    void SetLookOnly(bool v) { _lookOnly = v; }
    bool LookAndFollow() const { return _lookAndFollow; }
    void SetLookAndFollow(bool v) { _lookAndFollow = v; }
    bool IsTweening() const { return _isTweening; }
    bool IsPlaying() const { return _isPlaying; }
    float CameraDistance() const { return _cameraDistance; }
    float CameraLerpSpeed() const { return _cameraLerpSpeed; }
    sw::ParticleSystem* SpeedLines() const;
    static constexpr float kHandOverSeconds = 0.5f;
    sw::ParticleSystem* LaunchBurst() const;

    void Start() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    void MoveFinished();

    // authored
    float _cameraDistance = 3.0f;
    float _cameraLerpSpeed = 2.0f;
    sw::Ref<sw::ParticleSystem> _speedLinePartSys;
    sw::Ref<sw::ParticleSystem> _launchPartSys;

    // run time
    bool _skippableLevelPreview = false;
    sw::Ref<FlyingObject> _flyingObject;
    bool _lookOnly = false;
    bool _lookAndFollow = true;
    bool _isTweening = false;
    bool _isPlaying = false;
    sw::Ref<sw::Transform> _focusTransform;
    sw::Tween _tween0;
    sw::Tween _tween1;
    // The hand-over to following: progress 0..1 and where it started from.
    bool _following = false;
    float _handOver = 1.0f;
    sw::Vector3 _handOverOffset{0.0f};
    sw::Quaternion _handOverRotation{};
};

}  // namespace game
