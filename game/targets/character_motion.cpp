#include "game/targets/character_motion.h"

#include "engine/anim/animator.h"
#include "engine/tween/shortcuts.h"
#include "game/shared/match.h"

namespace game {

// ---------------------------------------------------------------- AnimationHandler

void AnimationHandler::Reflect(sw::Reflector& r) {
    r("_actionFrequency", _actionFrequency);
    r("_numberOfAttacks", _numberOfAttacks);
}

void AnimationHandler::Awake() {
    _animator = GetComponent<sw::Animator>();
    // Characters of one level attack out of step.
    _idleTime = sw::Random::Range(0.0f, _actionFrequency);
}

void AnimationHandler::Update() {
    _idleTime += sw::Time.deltaTime;
    if (_idleTime > _actionFrequency) {
        _idleTime = 0.0f;
        AnimateAttack();
    }
}

void AnimationHandler::AnimateAttack() {
    sw::Animator* a = _animator.Get();
    if (!a) return;
    // Clears a trigger still waiting from an earlier call, so that requests do not pile up.
    a->ResetTrigger("Attack");
    // The + 1 relies on an integer Range that leaves out its upper bound: 3 attacks give Range(1,
    // 4), so 1, 2 or 3.
    const int n = sw::Random::Range(1, _numberOfAttacks + 1);
    a->SetTrigger("Attack");
    a->SetInteger("RandomAttack", n);
}

void AnimationHandler::TriggerAnimation(const std::string& triggerName) {
    sw::Animator* a = _animator.Get();
    if (!a) return;
    a->ResetTrigger(triggerName);
    a->SetTrigger(triggerName);
}

// ---------------------------------------------------------------- Patroll

namespace {
// Characters stand upright: facing a point turns them about the vertical only.
sw::Vector3 AtOwnHeight(const sw::Transform* t, sw::Vector3 point) {
    point.y = t->position().y;
    return point;
}
}  // namespace

void Patroll::Reflect(sw::Reflector& r) {
    r("_isWalking", _isWalking);
    r("_continuousRun", _continuousRun);
    r("_patrollPoints", _patrollPoints);
    r("_speed", _speed);
    r("_patrollPointIndex", _patrollPointIndex);
    r("_distanceThreshold", _distanceThreshold);
}

// Copies the positions once, so moving the point objects later does not change the route. Empty
// references are skipped, which means the index counts only the points that were found.
void Patroll::Awake() {
    for (const auto& p : _patrollPoints)
        if (sw::Transform* t = p.Get()) _patrollPointPositions.push_back(t->position());
    if (_patrollPointPositions.empty()) return;
    // An authored index outside the collected points starts the route at the first one, so later
    // lookups stay in range.
    if (_patrollPointIndex < 0 || _patrollPointIndex >= static_cast<int>(_patrollPointPositions.size()))
        _patrollPointIndex = 0;
    const sw::Vector3 target =
        AtOwnHeight(transform(), _patrollPointPositions[static_cast<size_t>(_patrollPointIndex)]);
    // A character already standing on the point has no direction to face, so it keeps its authored
    // rotation. The limit is a squared length, about 0.0001 units.
    if (sw::Vec3::SqrMagnitude(target - transform()->position()) > 1e-8f) transform()->LookAt(target);
}

void Patroll::OnDestroy() {
    // A turn may still be running on this transform, and it must not outlive the component.
    sw::DOKill(transform());
}

void Patroll::Update() {
    if (_isWalking) Move();
}

void Patroll::Move() {
    // Without a route the character stays where it is.
    if (_patrollPointPositions.empty()) return;
    const sw::Vector3& point = _patrollPointPositions[static_cast<size_t>(_patrollPointIndex)];
    // Arrival is checked before the step, and the step is taken in either case. At speed 2 and a
    // frame of 0.02 seconds it covers 0.04 units.
    if (sw::Vec3::Distance(transform()->position(), point) < _distanceThreshold) SwitchPatrollPoint();
    sw::Transform* t = transform();
    t->set_position(t->position() + t->forward() * (_speed * sw::Time.deltaTime));
}

void Patroll::SwitchPatrollPoint() {
    if (_patrollPointPositions.empty()) return;
    // A stopping character waits here until its turn completes; a continuous runner keeps stepping
    // while it turns and so rounds the corner.
    if (!_continuousRun) _isWalking = false;
    // Wraps round to the start: with three points the index goes 0, 1, 2, 0. The empty check above
    // also keeps this from dividing by zero.
    _patrollPointIndex = (_patrollPointIndex + 1) % static_cast<int>(_patrollPointPositions.size());
    const sw::Vector3& next = _patrollPointPositions[static_cast<size_t>(_patrollPointIndex)];
    if (_continuousRun)
        TurnTowards(next, 0.1f, false);
    else
        TurnTowards(next, 0.3f, true);
}

void Patroll::TurnTowards(const sw::Vector3& point, float duration, bool resumeWalking) {
    sw::Tween turn =
        sw::DOLookAt(transform(), AtOwnHeight(transform(), point), duration, sw::AxisConstraint::Y);
    if (resumeWalking) {
        // The callback holds a reference that it checks again on completion, rather than a bare
        // this, since the component may be gone by then.
        sw::Ref<Patroll> self(this);
        turn.OnComplete([self] {
            if (Patroll* p = self.Get()) p->_isWalking = true;
        });
    }
}

// ---------------------------------------------------------------- WalkingBehaviour

void WalkingBehaviour::Reflect(sw::Reflector& r) {
    r("_animator", _animator);
    r("_animationToTrigger", _animationToTrigger);
    r("_speed", _speed);
}

namespace {

// The next level is built while the menu or an offer is still up; a walker
// that set off then would be out of the arena before the player saw it.
bool LevelInPlay() {
    switch (MatchPhase::Current) {
        case GameState::Start:
        case GameState::LevelPreview:
        case GameState::Prepare:
        case GameState::Flying:
        case GameState::InitializeObject:
        case GameState::Results:
            return true;
        default:
            return false;
    }
}

}  // namespace

void WalkingBehaviour::Start() {
    if (LevelInPlay()) SetOff();
}

void WalkingBehaviour::SetOff() {
    _walking = true;
    if (sw::Animator* a = _animator.Get()) a->Play(_animationToTrigger);
}

// Once set, _walking is not cleared here, so a later change of state does not stop the walker, and
// its animation is not started again by this method. The frame that sets off also takes the first
// step.
void WalkingBehaviour::Update() {
    if (!_walking) {
        if (!LevelInPlay()) return;
        SetOff();
    }
    sw::Transform* t = transform();
    t->set_position(t->position() + t->forward() * (_speed * sw::Time.deltaTime));
}

}  // namespace game
