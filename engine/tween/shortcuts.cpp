/*
 * Builds tweens that move, rotate, scale, punch, shake or jump a Transform. Small helpers pair a
 * getter with a setter for one property; Move, PunchOf and ShakeOf pass that pair to the tween
 * makers and set the transform as the target. The lambdas hold the raw pointer, so the transform
 * must still exist whenever they run. DOJump is the only one here that combines several tweens and
 * keeps state between updates.
 */
#include "engine/tween/shortcuts.h"

#include <memory>

#include "engine/tween/tween_record.h"

namespace sw {
namespace {

// Making the pair only copies the pointer, so callers can do it before the null check in Move,
// PunchOf or ShakeOf.
auto WorldPos(Transform* t) {
    return std::pair{[t] { return t->position(); }, [t](Vector3 p) { t->set_position(p); }};
}
auto LocalPos(Transform* t) {
    return std::pair{[t] { return t->localPosition(); }, [t](Vector3 p) { t->set_localPosition(p); }};
}
auto LocalScale(Transform* t) {
    return std::pair{[t] { return t->localScale(); }, [t](Vector3 s) { t->set_localScale(s); }};
}
// Euler angles of the local rotation, written back as a rotation.
auto LocalEuler(Transform* t) {
    // Lets the Vector3 punch and shake code drive a rotation, while the DORotate family reads and
    // writes quaternions directly.
    return std::pair{[t] { return t->localEulerAngles(); },
                     [t](Vector3 e) { t->set_localRotation(Quaternion::Euler(e)); }};
}

// A template because every accessor pair has its own lambda types. The end is a full vector even
// for one axis, and the constraint says which component counts.
template <class Access>
Tween Move(Transform* t, Access access, const Vector3& end, float duration, bool snapping, AxisConstraint axis) {
    if (!t) return {};
    return Tweens::To(access.first, access.second, end, duration)
        .SetAxisConstraint(axis)
        .SetSnapping(snapping)
        .SetTarget(t);
}

template <class Access>
Tween PunchOf(Transform* t, Access access, const Vector3& punch, float duration, int vibrato, float elasticity) {
    if (!t) return {};
    return Tweens::Punch(access.first, access.second, punch, duration, vibrato, elasticity).SetTarget(t);
}

// The fixed false and nullptr are the two arguments that DOShakeCameraPosition sets differently.
// The flag vectorBased is true for the Vector3 strength overloads and false for the float ones.
template <class Access>
Tween ShakeOf(Transform* t, Access access, float duration, const Vector3& strength, bool vectorBased, int vibrato,
              float randomness, bool fadeOut, ShakeRandomnessMode mode) {
    if (!t) return {};
    return detail::MakeShake(access.first, access.second, duration, strength, vibrato, randomness, false,
                             vectorBased, fadeOut, mode, nullptr)
        .SetTarget(t);
}

}  // namespace

Tween DOMove(Transform* t, const Vector3& end, float d, bool snap) {
    return Move(t, WorldPos(t), end, d, snap, AxisConstraint::None);
}
Tween DOMoveX(Transform* t, float end, float d, bool snap) {
    // The zeros are fillers, not targets: without the X constraint the tween would also head for y
    // = 0 and z = 0.
    return Move(t, WorldPos(t), Vector3(end, 0, 0), d, snap, AxisConstraint::X);
}
Tween DOMoveY(Transform* t, float end, float d, bool snap) {
    return Move(t, WorldPos(t), Vector3(0, end, 0), d, snap, AxisConstraint::Y);
}
Tween DOMoveZ(Transform* t, float end, float d, bool snap) {
    return Move(t, WorldPos(t), Vector3(0, 0, end), d, snap, AxisConstraint::Z);
}
Tween DOLocalMove(Transform* t, const Vector3& end, float d, bool snap) {
    return Move(t, LocalPos(t), end, d, snap, AxisConstraint::None);
}
Tween DOLocalMoveX(Transform* t, float end, float d, bool snap) {
    return Move(t, LocalPos(t), Vector3(end, 0, 0), d, snap, AxisConstraint::X);
}
Tween DOLocalMoveY(Transform* t, float end, float d, bool snap) {
    return Move(t, LocalPos(t), Vector3(0, end, 0), d, snap, AxisConstraint::Y);
}
Tween DOLocalMoveZ(Transform* t, float end, float d, bool snap) {
    return Move(t, LocalPos(t), Vector3(0, 0, end), d, snap, AxisConstraint::Z);
}

Tween DORotate(Transform* t, const Vector3& endEuler, float d, RotateMode mode) {
    if (!t) return {};
    // A quaternion cannot tell a turn of 360 degrees from none, so the end stays in Euler angles
    // and travels with the mode.
    return Tweens::To([t] { return t->rotation(); }, [t](Quaternion q) { t->set_rotation(q); }, endEuler, d, mode)
        .SetTarget(t);
}
Tween DOLocalRotate(Transform* t, const Vector3& endEuler, float d, RotateMode mode) {
    if (!t) return {};
    return Tweens::To([t] { return t->localRotation(); }, [t](Quaternion q) { t->set_localRotation(q); }, endEuler,
                      d, mode)
        .SetTarget(t);
}
// There is no RotateMode here because a quaternion end carries no count of full turns.
Tween DORotateQuaternion(Transform* t, const Quaternion& end, float d) {
    if (!t) return {};
    return Tweens::To([t] { return t->rotation(); }, [t](Quaternion q) { t->set_rotation(q); }, end, d).SetTarget(t);
}
Tween DOLocalRotateQuaternion(Transform* t, const Quaternion& end, float d) {
    if (!t) return {};
    return Tweens::To([t] { return t->localRotation(); }, [t](Quaternion q) { t->set_localRotation(q); }, end, d)
        .SetTarget(t);
}
Tween DOLookAt(Transform* t, const Vector3& towards, float d, AxisConstraint axis, const Vector3& up) {
    return detail::MakeLookAt(t, towards, d, axis, up);
}

Tween DOScale(Transform* t, const Vector3& end, float d) {
    if (!t) return {};
    return Tweens::To(LocalScale(t).first, LocalScale(t).second, end, d).SetTarget(t);
}
// The null check is left to the Vector3 overload.
Tween DOScale(Transform* t, float end, float d) { return DOScale(t, Vector3(end), d); }

Tween DOPunchPosition(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity, bool snapping) {
    // Works on the local position, so the punch is in the parent's space, whereas DOMove and
    // DOJump use world positions.
    return PunchOf(t, LocalPos(t), punch, d, vibrato, elasticity).SetSnapping(snapping);
}
Tween DOPunchScale(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return PunchOf(t, LocalScale(t), punch, d, vibrato, elasticity);
}
Tween DOPunchRotation(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return PunchOf(t, LocalEuler(t), punch, d, vibrato, elasticity);
}

Tween DOShakePosition(Transform* t, float d, float strength, int vibrato, float randomness, bool snapping,
                      bool fadeOut, ShakeRandomnessMode mode) {
    // The strength is widened to a vector but still marked as not vector-based. Passing a Vector3
    // with equal components to the other overload sets that flag, so the two calls are not
    // interchangeable.
    return ShakeOf(t, LocalPos(t), d, Vector3(strength), false, vibrato, randomness, fadeOut, mode)
        .SetSnapping(snapping);
}
Tween DOShakePosition(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool snapping,
                      bool fadeOut, ShakeRandomnessMode mode) {
    return ShakeOf(t, LocalPos(t), d, strength, true, vibrato, randomness, fadeOut, mode).SetSnapping(snapping);
}
Tween DOShakeRotation(Transform* t, float d, float strength, int vibrato, float randomness, bool fadeOut,
                      ShakeRandomnessMode mode) {
    return ShakeOf(t, LocalEuler(t), d, Vector3(strength), false, vibrato, randomness, fadeOut, mode);
}
Tween DOShakeRotation(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut,
                      ShakeRandomnessMode mode) {
    return ShakeOf(t, LocalEuler(t), d, strength, true, vibrato, randomness, fadeOut, mode);
}
Tween DOShakeScale(Transform* t, float d, float strength, int vibrato, float randomness, bool fadeOut,
                   ShakeRandomnessMode mode) {
    return ShakeOf(t, LocalScale(t), d, Vector3(strength), false, vibrato, randomness, fadeOut, mode);
}
Tween DOShakeScale(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut,
                   ShakeRandomnessMode mode) {
    return ShakeOf(t, LocalScale(t), d, strength, true, vibrato, randomness, fadeOut, mode);
}
Tween DOShakeCameraPosition(Transform* t, float d, float strength, int vibrato, float randomness, bool fadeOut,
                            ShakeRandomnessMode mode) {
    if (!t) return {};
    auto access = LocalPos(t);
    // Calls MakeShake directly because ShakeOf fixes two arguments that differ here: the flag
    // after randomness is true, and the last one is the transform.
    return detail::MakeShake(access.first, access.second, d, Vector3(strength), vibrato, randomness, true, false,
                             fadeOut, mode, t)
        .SetTarget(t);
}

// Joins three tweens in one sequence: x and z travel evenly for the whole duration while y hops up
// and down. A callback on the y tween then adds the slide from the start height to the end height.
// The caller gets only the sequence.
Tween DOJump(Transform* t, const Vector3& end, float jumpPower, int numJumps, float duration, bool snapping) {
    if (!t) return {};
    // Zero jumps would divide by zero in the hop length below.
    if (numJumps < 1) numJumps = 1;
    // Lives on the heap because the callbacks use it after DOJump has returned. startY is filled
    // when the y tween starts and offsetY on its first update; until then their values mean
    // nothing.
    struct JumpState {
        float startY = 0.0f;
        float offsetY = -1.0f;
        bool offsetSet = false;
        Tween y;
        Tween sequence;
    };
    auto st = std::make_shared<JumpState>();
    auto pos = WorldPos(t);
    // Each jump is two hops, one up and one down: 3 jumps in 1.2 seconds make 6 hops of 0.2.
    const float hop = duration / static_cast<float>(numJumps * 2);
    // Yoyo plays every second loop backwards, so the even loop count brings the hops back to their
    // base. OutQuad slows the rise towards the top, and played backwards it speeds up the fall.
    st->y = Tweens::To(pos.first, pos.second, Vector3(0, jumpPower, 0), hop)
                .SetAxisConstraint(AxisConstraint::Y)
                .SetSnapping(snapping)
                .SetEase(Ease::OutQuad)
                .SetRelative()
                .SetLoops(numJumps * 2, LoopType::Yoyo)
                .SetTarget(t)
                .OnStart([t, st] { st->startY = t->position().y; });
    // Travel is split into X and Z tweens so that neither drives the height. Linear is set on both
    // to keep the ground speed constant whatever the default ease is.
    Tween x = Tweens::To(pos.first, pos.second, Vector3(end.x, 0, 0), duration)
                  .SetAxisConstraint(AxisConstraint::X)
                  .SetSnapping(snapping)
                  .SetEase(Ease::Linear)
                  .SetTarget(t);
    Tween z = Tweens::To(pos.first, pos.second, Vector3(0, 0, end.z), duration)
                  .SetAxisConstraint(AxisConstraint::Z)
                  .SetSnapping(snapping)
                  .SetEase(Ease::Linear)
                  .SetTarget(t);
    // Append places x, and each Join starts alongside it. The hops add up to the full duration, so
    // all three end together.
    st->sequence = Tweens::Sequence().Append(x).Join(z).Join(st->y).SetTarget(t).SetEase(kDefaultEase);
    // The hops are relative to the start height; this slides their base from
    // the start height to the end height (by `end.y` itself for a relative jump).
    const float endY = end.y;
    st->y.OnUpdate([t, st, endY] {
        // Worked out on the first update and not while building, because the start height is known
        // only once the y tween has started, and the caller may still make the returned sequence
        // relative.
        if (!st->offsetSet) {
            st->offsetSet = true;
            const detail::TweenRecord* seq = detail::Resolve(st->sequence);
            // Starting at height 2 with end.y = 5, an absolute jump slides by 3 and lands at 5; a
            // relative one slides by 5 and lands at 7.
            st->offsetY = seq && seq->isRelative ? endY : endY - st->startY;
        }
        Vector3 p = t->position();
        // This adds to the current height, so it depends on the y tween having rewritten that
        // height in the same update; otherwise the offsets would pile up. With an offset of 3, an
        // elapsed share of 0.5 adds 3 * 0.75 = 2.25.
        p.y += Tweens::EasedValue(0.0f, st->offsetY, st->y.ElapsedPercentage(), Ease::OutQuad);
        t->set_position(p);
    });
    return st->sequence;
}

}  // namespace sw
