#include "game/flow/camera_handler.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/render/particles.h"
#include "engine/tween/shortcuts.h"
#include "game/flight/flying_object.h"
#include "game/flow/game_controller.h"

namespace game {

FlyingObject* CameraHandler::GetFlyingObject() const {
    return _flyingObject.Get();
}
void CameraHandler::SetFlyingObject(FlyingObject* f) {
    _flyingObject = f;
}
void CameraHandler::UpdateFlyingObjectReference(FlyingObject* f) {
    _flyingObject = f;
}
sw::ParticleSystem* CameraHandler::SpeedLines() const {
    return _speedLinePartSys.Get();
}
sw::ParticleSystem* CameraHandler::LaunchBurst() const {
    return _launchPartSys.Get();
}

void CameraHandler::Reflect(sw::Reflector& r) {
    r("_cameraDistance", _cameraDistance);
    r("_cameraLerpSpeed", _cameraLerpSpeed);
    r("_speedLinePartSys", _speedLinePartSys);
    r("_launchPartSys", _launchPartSys);
}

void CameraHandler::Start() {
    if (sw::ParticleSystem* ps = _speedLinePartSys.Get()) ps->Stop();
    _isPlaying = false;
}

void CameraHandler::MoveFinished() {
    _isTweening = false;
    _tween0 = {};
    _tween1 = {};
}

void CameraHandler::TweenLevelPreview(sw::Transform* target, float seconds) {
    if (!target) return;
    // Ends tweens still acting on this transform, so an earlier move cannot pull against the
    // preview when a level is restarted.
    sw::DOKill(transform());
    _isTweening = true;
    _tween0 = sw::DOMove(transform(), target->position(), seconds).SetEase(sw::Ease::InOutQuad);
    _tween1 = sw::DORotateQuaternion(transform(), target->rotation(), seconds)
                  .SetEase(sw::Ease::InOutQuad)
                  .OnComplete([this] {
                      // The members are cleared before the state changes, because InitializeObject
                      // can go on to Prepare, whose TweenToPosition stores new tweens and raises
                      // _isTweening again; clearing afterwards would wipe that move.
                      MoveFinished();
                      if (GameController* gc = GameController::Instance())
                          gc->ChangeState(GameState::InitializeObject);
                  });
}

void CameraHandler::TweenToPosition(sw::Transform* target, float seconds, bool attach) {
    if (!target) return;
    _isTweening = true;
    _tween0 = sw::DOMove(transform(), target->position(), seconds);
    _tween1 = sw::DORotateQuaternion(transform(), target->rotation(), seconds).OnComplete([this, attach] {
        sw::Log::Debug("TweenToPosition Complete");
        MoveFinished();
        _lookOnly = false;
        _lookAndFollow = attach;
    });
}

void CameraHandler::Launch() {
    _lookAndFollow = true;
    if (sw::ParticleSystem* ps = _launchPartSys.Get()) ps->Play();
}

void CameraHandler::ParticleSystemEnabled(bool enable) {
    sw::ParticleSystem* ps = _speedLinePartSys.Get();
    if (enable && !_isPlaying) {
        if (ps) ps->Play();
        _isPlaying = true;
    } else if (!enable && _isPlaying) {
        if (ps) ps->Stop();
        _isPlaying = false;
    }
}

void CameraHandler::StopObjectFollowing() {
    _lookOnly = true;
    _lookAndFollow = false;
}

void CameraHandler::StopLookAt() {
    _lookOnly = false;
}

void CameraHandler::Update() {
    if (sw::Input::pointer().wentDown && _skippableLevelPreview && _isTweening) {
        sw::Log::Debug("Skipped level preview!");
        // Copies: the completion clears the members while it runs.
        const sw::Tween position = _tween0;
        const sw::Tween rotation = _tween1;
        position.Complete(false);
        rotation.Complete(true);
    }

    FlyingObject* weapon = _flyingObject.Get();
    if (_isTweening || !weapon) {
        _following = false;
        return;
    }
    sw::Transform* focus = weapon->transform();
    _focusTransform = focus;
    const sw::Vector3 target = focus->position();

    if (_lookOnly) {
        _following = false;
        transform()->LookAt(target);
        return;
    }
    // Nothing to follow yet while the weapon waits in hand: the aiming view holds.
    if (!_lookAndFollow || !weapon->Isflying()) {
        _following = false;
        return;
    }
    if (!_following) {
        _following = true;
        _handOver = 0.0f;
        _handOverOffset = transform()->position() - target;
        _handOverRotation = transform()->rotation();
    }
    transform()->LookAt(target);
    const sw::Quaternion r = sw::Quaternion::Slerp(transform()->rotation(), focus->rotation(),
                                                   sw::Time.deltaTime * _cameraLerpSpeed);
    // The camera keeps its look-at rotation; r only places it behind the weapon.
    sw::Vector3 offset = r * sw::Vector3(0.0f, 0.0f, -_cameraDistance);
    if (_handOver < 1.0f) {
        _handOver = std::min(1.0f, _handOver + sw::Time.deltaTime / kHandOverSeconds);
        const float e = _handOver * _handOver * (3.0f - 2.0f * _handOver);  // smoothstep
        offset = _handOverOffset + (offset - _handOverOffset) * e;
        transform()->set_rotation(sw::Quaternion::Slerp(_handOverRotation, transform()->rotation(), e));
    }
    transform()->set_position(target + offset);
}

}  // namespace game
