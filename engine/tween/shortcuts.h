// Tween shortcuts for transforms and plain values. Each targets the transform
// (so Tweens::Kill(transform) / DOKill(transform) stops it, and it dies with it).
//
// Modules add their own in one line with Tweens::To and the right target, e.g.
//   Tween DOFade(Image* i, float a, float d) {
//       return Tweens::ToAlpha([i] { return i->color(); }, [i](Color c) { i->set_color(c); }, a, d).SetTarget(i);
//   }
//   Tween DOFieldOfView(Camera* c, float v, float d) {
//       return Tweens::To([c] { return c->fieldOfView(); }, [c](float f) { c->set_fieldOfView(f); }, v, d)
//           .SetTarget(c);
//   }
//   Camera shakes target the camera: DOShakeCameraPosition(cam->transform(), ...).SetTarget(cam).
#pragma once

#include "engine/core/gameobject.h"
#include "engine/tween/tween.h"

namespace sw {

// ---- position (world / local) ----
Tween DOMove(Transform* t, const Vector3& end, float duration, bool snapping = false);
Tween DOMoveX(Transform* t, float end, float duration, bool snapping = false);
Tween DOMoveY(Transform* t, float end, float duration, bool snapping = false);
Tween DOMoveZ(Transform* t, float end, float duration, bool snapping = false);
Tween DOLocalMove(Transform* t, const Vector3& end, float duration, bool snapping = false);
Tween DOLocalMoveX(Transform* t, float end, float duration, bool snapping = false);
Tween DOLocalMoveY(Transform* t, float end, float duration, bool snapping = false);
Tween DOLocalMoveZ(Transform* t, float end, float duration, bool snapping = false);

// ---- rotation ----
// Euler angles; Fast takes the shortest way, FastBeyond360 the full turn.
Tween DORotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
// Slerps to the rotation.
Tween DORotateQuaternion(Transform* t, const Quaternion& end, float duration);
Tween DOLocalRotateQuaternion(Transform* t, const Quaternion& end, float duration);
// Turns to face the world point `towards` (taken when the tween starts);
// an axis constraint flattens that axis of the look direction (Y: turn about up only).
Tween DOLookAt(Transform* t, const Vector3& towards, float duration, AxisConstraint axis = AxisConstraint::None,
               const Vector3& up = Vec3::up);

// ---- scale (local) ----
Tween DOScale(Transform* t, const Vector3& end, float duration);
Tween DOScale(Transform* t, float end, float duration);

// ---- punches (local position / scale / Euler angles) ----
Tween DOPunchPosition(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f,
                      bool snapping = false);
Tween DOPunchScale(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOPunchRotation(Transform* t, const Vector3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.0f);

// ---- shakes (local position / Euler angles / scale), ending at the start ----
Tween DOShakePosition(Transform* t, float duration, float strength = 1.0f, int vibrato = 10, float randomness = 90.0f,
                      bool snapping = false, bool fadeOut = true,
                      ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
Tween DOShakePosition(Transform* t, float duration, const Vector3& strength, int vibrato = 10,
                      float randomness = 90.0f, bool snapping = false, bool fadeOut = true,
                      ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
Tween DOShakeRotation(Transform* t, float duration, float strength = 90.0f, int vibrato = 10, float randomness = 90.0f,
                      bool fadeOut = true, ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
Tween DOShakeRotation(Transform* t, float duration, const Vector3& strength, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true,
                      ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
Tween DOShakeScale(Transform* t, float duration, float strength = 1.0f, int vibrato = 10, float randomness = 90.0f,
                   bool fadeOut = true, ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
Tween DOShakeScale(Transform* t, float duration, const Vector3& strength, int vibrato = 10, float randomness = 90.0f,
                   bool fadeOut = true, ShakeRandomnessMode mode = ShakeRandomnessMode::Full);
// A camera-style shake of a camera's transform: offsets in the XY plane of the
// camera's own frame (no depth shake).
Tween DOShakeCameraPosition(Transform* cameraTransform, float duration, float strength = 3.0f, int vibrato = 10,
                            float randomness = 90.0f, bool fadeOut = true,
                            ShakeRandomnessMode mode = ShakeRandomnessMode::Full);

// ---- jump (world position) ----
// numJumps hops of height jumpPower on the way to `end`; a sequence targeting t.
Tween DOJump(Transform* t, const Vector3& end, float jumpPower, int numJumps, float duration, bool snapping = false);

// ---- plain values ----
// Tweens *value in place. Pass the object that owns the value as `owner`, so
// the tween dies with it and Tweens::Kill(owner) stops it.
template <class T>
Tween DOValue(T* value, const T& end, float duration, const Object* owner = nullptr) {
    if (!value) return {};
    Tween t = Tweens::To([value] { return *value; }, [value](T v) { *value = v; }, end, duration);
    return owner ? t.SetTarget(owner) : t;
}

// ---- stopping ----
inline int DOKill(const Object* target, bool complete = false) { return Tweens::Kill(target, complete); }
inline int DOComplete(const Object* target, bool withCallbacks = false) {
    return Tweens::Complete(target, withCallbacks);
}

}  // namespace sw
