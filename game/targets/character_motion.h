// The small behaviours that bring target characters to life:
//   AnimationHandler  periodic random attack animations, and named triggers
//                     (the match calls TriggerAnimation("Taunt") at the level preview)
//   Patroll           walks a route of points, turning at each one
//   WalkingBehaviour  plays its walk state and walks straight ahead
// The ragdoll switch stops WalkingBehaviour while a character lies knocked
// down and starts it again when it blends back to its animation; a target's
// death disables Patroll.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "game/shared/collaborators.h"

namespace sw {
class Animator;
}

namespace game {

class AnimationHandler : public sw::Component, public IAnimationTriggers {
public:
    void AnimateAttack();
    void TriggerAnimation(const std::string& triggerName) override;

    float IdleTime() const { return _idleTime; }
    float ActionFrequency() const { return _actionFrequency; }
    int NumberOfAttacks() const { return _numberOfAttacks; }

    void Awake() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    float _idleTime = 0.0f;
    float _actionFrequency = 0.0f;
    int _numberOfAttacks = 0;
    sw::Ref<sw::Animator> _animator;
};

class Patroll : public sw::Component {
public:
    void Move();
    void SwitchPatrollPoint();

    bool IsWalking() const { return _isWalking; }
    int PatrollPointIndex() const { return _patrollPointIndex; }
    const std::vector<sw::Vector3>& PatrollPointPositions() const { return _patrollPointPositions; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(sw::Reflector& r) override;

private:
    void TurnTowards(const sw::Vector3& point, float duration, bool resumeWalking);

    bool _isWalking = true;
    bool _continuousRun = false;
    std::vector<sw::Ref<sw::Transform>> _patrollPoints;
    float _speed = 2.0f;
    int _patrollPointIndex = 0;
    float _distanceThreshold = 0.5f;
    std::vector<sw::Vector3> _patrollPointPositions;
};

class WalkingBehaviour : public sw::Component {
public:
    void Start() override;
    void Update() override;
    void Reflect(sw::Reflector& r) override;

private:
    sw::Ref<sw::Animator> _animator;
    std::string _animationToTrigger = "Walking Normal 1";
    float _speed = 1.0f;
    bool _walking = false;  // set off once a level is in play

    void SetOff();
};

}  // namespace game
