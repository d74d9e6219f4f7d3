// Scenery that moves by itself:
//   SwingingRope                rope joints swing on a sine wave
//   MovingStick                 a stick that swings and changes length, with a turning wheel
//   DoRotate                    constant rotation about one local axis
//   SpawnerObjectRotatorScript  a two-sided turntable: shows a new object on its far
//                               side and turns it to the front
//   ShootSpork                  (keyboard aid) releases S to shoot a spork
// The per-frame turns of MovingStick's wheel (2 degrees) and of the indicator
// arrows do not scale with the frame time: they turn faster at higher frame rates.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace game {

class SwingingRope : public sw::Component {
public:
    float Number() const { return number; }
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    std::vector<sw::Ref<sw::Transform>> _ropeJoints;
    float speed = 2.0f;
    float _arc = 10.0f;
    float number = 0.0f;
};

class MovingStick : public sw::Component {
public:
    float ResultingAngle() const { return resultingAngle; }
    float ResultingLength() const { return resultingLength; }
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Transform> _stickPivot;
    sw::Ref<sw::Transform> _stickLengthOffset;
    sw::Ref<sw::Transform> _endOfStick;
    sw::Ref<sw::Transform> _wheel;
    float _angleFrequency = 2.0f;
    float _angleAmplitude = 10.0f;
    float _lengthFrequency = 2.0f;
    float _lengthAmplitude = 10.0f;
    float _lengthOffset = 0.0f;
    float _forwardSwing = 0.0f;
    float _endOfStickRotation = 0.0f;
    float angleNumber = 0.0f;
    float resultingAngle = 0.0f;
    float lengthNumber = 0.0f;
    float resultingLength = 0.0f;
};

enum class RotateAxis { None = 0, X = 1, Y = 2, Z = 3 };

class DoRotate : public sw::Component {
public:
    const sw::Vector3& VectorAxis() const { return vectorAxis; }
    void Start() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    RotateAxis rotateAround = RotateAxis::None;
    float speed = 0.0f;
    sw::Vector3 vectorAxis{0.0f};
};

class SpawnerObjectRotatorScript : public sw::Component {
public:
    // `type` counts from 1: type 1 shows the first template.
    void RotateToNextObject(int type);
    void AnimateSpawner();
    void TweenKiller();
    int CurrentSpawner() const { return _currentSpawner; }

    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    std::vector<sw::Ref<sw::Transform>> _spawnerHolders;
    std::vector<sw::Ref<sw::GameObject>> _spawnerTypes;
    sw::Vector3 _punchScale{0.2f, 0.3f, 0.2f};
    float _duration = 0.3f;
    int _vibrato = 10;
    float _elasticity = 1.0f;
    int _currentSpawner = 0;
};

class ShootSpork : public sw::Component {
public:
    void Shoot();
    void Update() override;
    void Reflect(sw::Reflector& r) override { r("spork", spork); }

private:
    sw::Ref<sw::GameObject> spork;
};

}  // namespace game

SW_REFLECT_ENUM(game::RotateAxis, {"None", (int)game::RotateAxis::None}, {"X", (int)game::RotateAxis::X},
                {"Y", (int)game::RotateAxis::Y}, {"Z", (int)game::RotateAxis::Z});
