// Transform shortcuts: rotation modes, look-at, axis-limited moves, world vs local.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "tests/tween/tween_fixture.h"

namespace sw::testing {
namespace {

// Runs the transform and plain-value shortcuts in steps of 0.125 s and compares the result at half
// time, at the end, or both. Eight steps make one second, and most rotation tests set a linear
// ease so that half the time means half the turn. Rotations are compared by the angle between
// them, because different Euler angles can describe the same orientation. World and local variants
// are told apart by giving the object a parent or a tilted start.
class ShortcutsTest : public TweenWorld {
protected:
    ShortcutsTest() { world().headlessDelta = 0.125; }
};

TEST_F(ShortcutsTest, EulerRotationModes) {
    struct Case {
        const char* name;
        float startYaw, endYaw;
        RotateMode mode;
        float midYaw;  // halfway, linear
    };
    // Fast takes the shorter way round: 350 to 10 is +20 degrees through 0, and 450 counts as 90,
    // halfway 45. FastBeyond360 uses the plain difference: 350 to 10 is -340, halfway 180.
    const Case cases[] = {
        {"fast wraps the short way", 350.0f, 10.0f, RotateMode::Fast, 0.0f},
        {"fast from below", 10.0f, 350.0f, RotateMode::Fast, 0.0f},
        {"fast takes the end modulo 360", 0.0f, 450.0f, RotateMode::Fast, 45.0f},
        {"beyond 360 keeps the long way", 350.0f, 10.0f, RotateMode::FastBeyond360, 180.0f},
        {"beyond 360 turns twice", 0.0f, 720.0f, RotateMode::FastBeyond360, 0.0f},
    };
    for (const Case& c : cases) {
        Transform* tr = Create(c.name)->transform();
        tr->set_rotation(Quaternion::Euler(0, c.startYaw, 0));
        DORotate(tr, {0, c.endYaw, 0}, 1.0f, c.mode).SetEase(Ease::Linear);
        Step(4);
        EXPECT_LT(Quaternion::Angle(tr->rotation(), Quaternion::Euler(0, c.midYaw, 0)), 0.01f) << c.name;
        Step(4);
        EXPECT_LT(Quaternion::Angle(tr->rotation(), Quaternion::Euler(0, c.endYaw, 0)), 0.01f) << c.name;
    }
    // Two full turns pass through every heading: a quarter of the way is half a turn.
    Transform* tr = Create("twice")->transform();
    // The 720 case above cannot tell two turns from none, since 360 and 720 both look like 0.
    DORotate(tr, {0, 720, 0}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Step(2);
    EXPECT_LT(Quaternion::Angle(tr->rotation(), Quaternion::Euler(0, 180, 0)), 0.01f);
}

TEST_F(ShortcutsTest, LocalAxisAddTurnsAboutTheLocalAxis) {
    Transform* tr = Create("table")->transform();
    const Quaternion start = Quaternion::Euler(90, 0, 0);
    tr->set_localRotation(start);
    DOLocalRotate(tr, {0, 180, 0}, 0.5f, RotateMode::LocalAxisAdd);
    Step(4);
    // Multiplying on the right turns about the object's own y axis, which the 90 degree pitch has
    // laid flat; on the left it would turn about world up.
    EXPECT_LT(Quaternion::Angle(tr->localRotation(), start * Quaternion::Euler(0, 180, 0)), 0.01f);
}

TEST_F(ShortcutsTest, QuaternionRotationSlerps) {
    Transform* tr = Create("q")->transform();
    const Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
    DORotateQuaternion(tr, b, 1.0f).SetEase(Ease::Linear);
    Step(4);
    EXPECT_LT(Quaternion::Angle(tr->rotation(), Quaternion::Slerp(a, b, 0.5f)), 0.01f);
    Step(4);
    EXPECT_LT(Quaternion::Angle(tr->rotation(), b), 0.01f);
    // Overshooting eases keep their overshoot on rotations.
    DOLocalRotateQuaternion(tr, a, 1.0f).SetEase(Ease::OutBack);
    // Largest angle away from b. The way back to a is 90 degrees, so a peak above 95 means the
    // rotation went past a.
    float most = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Step(1);
        most = std::max(most, Quaternion::Angle(tr->localRotation(), b));
    }
    EXPECT_GT(most, 95.0f);
}

TEST_F(ShortcutsTest, LookAtTurnsTowardsTheTarget) {
    Transform* tr = Create("guard")->transform();
    tr->set_position({1, 0, 1});
    Tween t = DOLookAt(tr, {11, 5, 1}, 0.5f, AxisConstraint::Y).SetDelay(0.25f);
    tr->set_position({1, 0, 0});  // the direction is taken when the turn starts
    Step(6);
    EXPECT_FALSE(t.IsActive());
    const Vector3 fwd = tr->forward();
    EXPECT_NEAR(fwd.y, 0.0f, 1e-4f);  // turned about up only
    // From the moved position the target lies at (10, 5, 1), and the Y constraint drops the 5.
    // Taken at creation the direction would be (10, 0, 0), almost 6 degrees off.
    EXPECT_LT(Vec3::Angle(fwd, Vector3(10, 0, 1)), 0.05f);
}

TEST_F(ShortcutsTest, AxisMovesShareAVector) {
    Transform* parent = Create("parent")->transform();
    // This offset separates world from local: world x = 0 is local x = -10.
    parent->set_position({10, 0, 0});
    Transform* tr = Create("child", parent)->transform();
    DOMoveX(tr, 0.0f, 1.0f);
    DOMoveY(tr, 3.0f, 0.5f);
    DOLocalMoveZ(tr, -2.0f, 1.0f);
    // 1.125 s outlasts all three. The y tween ends at 0.5 s, and its 3 must survive while the x
    // and z tweens go on writing the position.
    Step(9);
    EXPECT_LT(glm::length(tr->position() - Vector3(0, 3, -2)), 1e-4f);
    EXPECT_LT(glm::length(tr->localPosition() - Vector3(-10, 3, -2)), 1e-4f);


    Transform* snap = Create("snap")->transform();
    DOMove(snap, {1, 2, 3}, 0.5f).SetSnapping();
    DOScale(snap, 0.0f, 0.5f).SetEase(Ease::InQuart);
    Step(1);
    const Vector3 p = snap->position();
    EXPECT_EQ(p, Vector3(std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z)));
    Step(4);
    EXPECT_EQ(snap->position(), Vector3(1, 2, 3));
    EXPECT_EQ(snap->localScale(), Vec3::zero);
}

TEST_F(ShortcutsTest, PlainValuesDieWithTheirOwner) {
    GameObject* owner = Create("meter");
    float fill = 0.0f;
    Quaternion q = Quaternion::identity();
    DOValue(&fill, 1.0f, 1.0f, owner);
    DOValue(&q, Quaternion::Euler(0, 90, 0), 1.0f, owner);
    // It writes the same q as the owned tween above but names no owner, so the count and the kill
    // below pass it by.
    Tween euler = Tweens::To([&] { return q; }, [&](Quaternion x) { q = x; }, Vector3(0, 0, 90), 1.0f);
    EXPECT_EQ(Tweens::Count(owner), 2);
    EXPECT_EQ(DOKill(owner), 2);
    EXPECT_TRUE(euler.IsActive());
    Step(8);
    EXPECT_EQ(fill, 0.0f);
    EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(0, 0, 90)), 0.01f);  // the Euler tween ran alone
}

}  // namespace
}  // namespace sw::testing
