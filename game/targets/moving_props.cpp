/*
 * Animates level props from per-frame updates and tweens. Ropes and sticks add scaled frame time
 * to a phase and set their pose from its sine, so they overwrite any other change to those
 * transforms. The two-sided spawner instead runs on request: it fills the holder whose turn it is,
 * then swings itself half a turn. Its tweens act on its own transform and on one child, and are
 * finished before the object goes away. Two development keys call the same methods as game code
 * would.
 */
#include "game/targets/moving_props.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/tween/shortcuts.h"
#include "game/targets/hazards.h"

namespace game {

// ---------------------------------------------------------------- SwingingRope

void SwingingRope::Reflect(sw::Reflector& r) {
    r("_ropeJoints", _ropeJoints);
    r("speed", speed);
    r("_arc", _arc);
    r("number", number);
}

void SwingingRope::Update() {
    // The phase is also an authored value, so ropes given different starting numbers swing out of
    // step.
    number += sw::Time.deltaTime * speed;
    const sw::Quaternion swing = sw::Quaternion::Euler(0.0f, 0.0f, std::sin(number) * _arc);
    // Each joint gets the same local rotation, so in a nested chain the bends add up: at 10
    // degrees each, the third joint is turned by 30.
    for (const auto& j : _ropeJoints)
        if (sw::Transform* t = j.Get()) t->set_localRotation(swing);
}

// ---------------------------------------------------------------- MovingStick

void MovingStick::Reflect(sw::Reflector& r) {
    r("_stickPivot", _stickPivot);
    r("_stickLengthOffset", _stickLengthOffset);
    r("_endOfStick", _endOfStick);
    r("_wheel", _wheel);
    r("_angleFrequency", _angleFrequency);
    r("_angleAmplitude", _angleAmplitude);
    r("_lengthFrequency", _lengthFrequency);
    r("_lengthAmplitude", _lengthAmplitude);
    r("_lengthOffset", _lengthOffset);
    r("_forwardSwing", _forwardSwing);
    r("_endOfStickRotation", _endOfStickRotation);
}

void MovingStick::Update() {
    const float dt = sw::Time.deltaTime;
    angleNumber += dt * _angleFrequency;
    lengthNumber += dt * _lengthFrequency;
    // Angle and length have separate phases, so different frequencies make the path vary. An
    // _angleAmplitude of 20 swings between -20 and 20 degrees, and a _forwardSwing of 0.5 adds up
    // to 10 degrees about x.
    resultingAngle = std::sin(angleNumber) * _angleAmplitude;
    resultingLength = std::sin(lengthNumber) * _lengthAmplitude + _lengthOffset;
    if (sw::Transform* pivot = _stickPivot.Get())
        pivot->set_localEulerAngles(sw::Vector3(resultingAngle * _forwardSwing, 0.0f, resultingAngle));
    // The end follows the same angles scaled by _endOfStickRotation; -1 turns it opposite to the
    // pivot.
    if (sw::Transform* end = _endOfStick.Get())
        end->set_localEulerAngles(sw::Vector3(resultingAngle * _forwardSwing * _endOfStickRotation, 0.0f,
                                              resultingAngle * _endOfStickRotation));
    // Replaces the whole local position, so x and z become zero. With amplitude 1 and offset 3, y
    // runs between 2 and 4.
    if (sw::Transform* length = _stickLengthOffset.Get())
        length->set_localPosition(sw::Vector3(0.0f, resultingLength, 0.0f));
    // Two degrees per frame, whatever the frame time.
    if (sw::Transform* wheel = _wheel.Get()) wheel->Rotate(sw::Vec3::right, 2.0f, sw::Transform::Space::Self);
}

// ---------------------------------------------------------------- DoRotate

void DoRotate::Reflect(sw::Reflector& r) {
    r("rotateAround", rotateAround);
    r("speed", speed);
}

void DoRotate::Start() {
    // The axis is chosen once, so switching rotateAround to another axis later has no effect. None
    // also lands in the default case, but Update() returns before using it.
    switch (rotateAround) {
        case RotateAxis::X:
            vectorAxis = sw::Vec3::right;
            break;
        case RotateAxis::Y:
            vectorAxis = sw::Vec3::up;
            break;
        default:
            vectorAxis = sw::Vec3::forward;
            break;
    }
}

void DoRotate::Update() {
    if (rotateAround == RotateAxis::None) return;
    // Speed is in degrees per second: 90 turns the object 1.8 degrees in a 0.02 second frame.
    transform()->Rotate(vectorAxis * (speed * sw::Time.deltaTime), sw::Transform::Space::Self);
}

// ---------------------------------------------------------------- SpawnerObjectRotatorScript

void SpawnerObjectRotatorScript::Reflect(sw::Reflector& r) {
    r("_spawnerHolders", _spawnerHolders);
    r("_spawnerTypes", _spawnerTypes);
    r("_punchScale", _punchScale);
    r("_duration", _duration);
    r("_vibrato", _vibrato);
    r("_elasticity", _elasticity);
    r("_currentSpawner", _currentSpawner);
}

void SpawnerObjectRotatorScript::RotateToNextObject(int type) {
    // Alternates between holders 0 and 1. The index moves on even when the holder is missing, so
    // the next call tries the other one.
    _currentSpawner = (_currentSpawner + 1) % 2;
    sw::Transform* holder = _currentSpawner < static_cast<int>(_spawnerHolders.size())
                                ? _spawnerHolders[static_cast<size_t>(_currentSpawner)].Get()
                                : nullptr;
    if (!holder) {
        sw::Log::Error("SpawnerObjectRotatorScript has no holder " + std::to_string(_currentSpawner));
        return;
    }
    if (holder->childCount() > 0) {
        sw::DOKill(transform());
        // Removes what this holder was given two calls earlier; the holder filled by the last call
        // keeps its object during the turn.
        sw::Destroy(holder->GetChild(0)->gameObject());
    }
    // Types count from 1, so type 3 takes _spawnerTypes[2]. Any other number logs an error, and
    // the turn still runs with an empty holder.
    const sw::GameObject* prefab = type >= 1 && type <= static_cast<int>(_spawnerTypes.size())
                                       ? _spawnerTypes[static_cast<size_t>(type - 1)].Get()
                                       : nullptr;
    if (prefab)
        world().Instantiate(prefab, holder);
    else
        sw::Log::Error("SpawnerObjectRotatorScript has no object of type " + std::to_string(type));
    // Stops a turn still running, so that two tweens do not drive the same rotation.
    sw::DOKill(transform());
    sw::DOLocalRotate(transform(), sw::Vector3(0.0f, 180.0f, 0.0f), 0.5f, sw::RotateMode::LocalAxisAdd)
        .SetEase(sw::Ease::OutBack);
}

void SpawnerObjectRotatorScript::AnimateSpawner() {
    sw::DOKill(transform());
    if (_currentSpawner >= transform()->childCount()) return;
    // Finds the holder by child index, not through _spawnerHolders, so the two holders must be the
    // first two children, in the same order.
    sw::DOPunchScale(transform()->GetChild(_currentSpawner), _punchScale, _duration, _vibrato, _elasticity);
}

void SpawnerObjectRotatorScript::TweenKiller() {
    // Completing moves the tweens to their end values, so neither the turn nor the punch is left
    // halfway.
    sw::DOComplete(transform());
    if (_currentSpawner < transform()->childCount()) sw::DOComplete(transform()->GetChild(_currentSpawner));
}

void SpawnerObjectRotatorScript::Update() {
    if (KeyboardAids::enabled && sw::Input::GetKeyDown(sw::Key::M)) AnimateSpawner();
}

void SpawnerObjectRotatorScript::OnDestroy() {
    TweenKiller();
}

// ---------------------------------------------------------------- ShootSpork

void ShootSpork::Update() {
    // Fires on release, so holding the key down does not shoot repeatedly.
    if (KeyboardAids::enabled && sw::Input::GetKeyUp(sw::Key::S)) Shoot();
}

void ShootSpork::Shoot() {
    const sw::GameObject* prefab = spork.Get();
    if (!prefab) return;
    sw::GameObject* copy = world().Instantiate(prefab, transform()->position(), transform()->rotation());
    if (!copy) return;
    // The push lasts one physics step: with mass 1 and a 0.02 second step, 2000 gives 40 units per
    // second. It needs a body on the copy's root.
    if (sw::Rigidbody* rb = copy->GetComponent<sw::Rigidbody>())
        rb->AddForce(transform()->forward() * 2000.0f, sw::ForceMode::Force);
}

}  // namespace game
