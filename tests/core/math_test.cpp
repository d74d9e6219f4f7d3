// Rotations, directions and random draws in the game's left-handed world.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/core.h"

namespace sw {
namespace {

// Compares component by component, so each axis gets its own tolerance eps. A mismatch is reported
// at the lines in this helper, so look at the printed values to tell which call failed.
void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The numbers pin the order of the product Y * X * Z. With half angles 15, 20 and 25 degrees, w is
// the product of the cosines plus the product of the sines: 0.8226 + 0.0374 = 0.8600. The reverse
// order would subtract and give about 0.785.
TEST(Math, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 40, 50);
    EXPECT_NEAR(q.x, 0.360042f, 1e-5f);
    EXPECT_NEAR(q.y, 0.196628f, 1e-5f);
    EXPECT_NEAR(q.z, 0.303372f, 1e-5f);
    EXPECT_NEAR(q.w, 0.860042f, 1e-5f);
}

TEST(Math, AxisConventions) {
    struct Case {
        Vector3 euler, in, out;
    };
    // Positive yaw turns forward to the right; positive pitch tips forward down; positive roll turns right to up.
    for (Case c : {Case{{0, 90, 0}, Vec3::forward, Vec3::right}, Case{{90, 0, 0}, Vec3::forward, Vec3::down},
                   Case{{0, 0, 90}, Vec3::right, Vec3::up}})
        ExpectVec(Quaternion::Euler(c.euler) * c.in, c.out);
}

TEST(Math, EulerAnglesRoundTrip) {
    for (Vector3 e : {Vector3{30, 40, 50}, Vector3{0, 270, 0}, Vector3{350, 10, 180}, Vector3{89, 0, 0}}) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.eulerAngles();
        // Compares rotations rather than angles, because several Euler triples describe the same
        // rotation and the one read back may differ from the one put in.
        EXPECT_TRUE(Quaternion::Euler(back) == q) << e.x << "," << e.y << "," << e.z;
        EXPECT_GE(back.x, 0.0f);
        EXPECT_LT(back.y, 360.0f);
    }
    // Negative angles come back wrapped into the range from 0 up to 360, so -10 reads as 350.
    ExpectVec(Quaternion::Euler(-10, 0, 0).eulerAngles(), {350, 0, 0}, 1e-3f);
}

// The angle between two rotations in degrees, in double precision (a float
// acos of their dot product cannot tell apart rotations closer than ~0.05 degrees).
double DegreesBetween(const Quaternion& a, const Quaternion& b) {
    // The vector part and the scalar of conj(a) * b.
    const double ax = -a.x, ay = -a.y, az = -a.z, aw = a.w;
    const double x = aw * b.x + ax * b.w + ay * b.z - az * b.y;
    const double y = aw * b.y + ay * b.w + az * b.x - ax * b.z;
    const double z = aw * b.z + az * b.w + ax * b.y - ay * b.x;
    const double w = aw * b.w - ax * b.x - ay * b.y - az * b.z;
    return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 / 3.14159265358979323846;
}

TEST(Math, EulerAnglesKeepTheirPrecisionNearStraightUpAndDown) {
    for (float pitch : {89.5f, 89.9f, 89.97f, 89.99f, 89.999f, 90.0f, -89.5f, -89.9f, -89.99f, -89.999f, -90.0f})
        for (float yaw : {0.0f, 37.0f, 200.0f})
            for (float roll : {0.0f, 25.0f, -70.0f}) {
                const Quaternion q = Quaternion::Euler(pitch, yaw, roll);
                const Vector3 back = q.eulerAngles();
                EXPECT_LE(DegreesBetween(Quaternion::Euler(back), q), 0.05)
                    << pitch << "," << yaw << "," << roll << " read back as " << back.x << "," << back.y << ","
                    << back.z;
                if (std::fabs(pitch) <= 89.9f) {
                    EXPECT_NEAR(Mathf::DeltaAngle(back.x, pitch), 0.0f, 0.05f) << pitch;
                }
            }
}

TEST(Math, LookRotationAndLookAt) {
    EXPECT_TRUE(Quaternion::LookRotation(Vec3::forward) == Quaternion::identity());
    // The direction need not have unit length: (1, 0, 1) gives a forward of about (0.707, 0,
    // 0.707).
    Quaternion q = Quaternion::LookRotation({1, 0, 1});
    ExpectVec(q * Vec3::forward, Vec3::Normalized({1, 0, 1}));
    ExpectVec(q * Vec3::up, Vec3::up);
    // A zero direction has no heading and must yield identity, not NaN.
    EXPECT_TRUE(Quaternion::LookRotation(Vec3::zero) == Quaternion::identity());
    // Forward colinear with up: the shortest turn from +z.
    ExpectVec(Quaternion::LookRotation(Vec3::up) * Vec3::forward, Vec3::up);
}

TEST(Math, InterpolationAndRotateTowards) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, b, 2.0f)), 90.0f, 1e-3f) << "t is clamped";
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30)), 30.0f, 1e-3f);
    // A step longer than the 90 degrees left ends on the target and does not overshoot.
    EXPECT_TRUE(Quaternion::RotateTowards(a, b, 200) == b);
    ExpectVec(Quaternion::AngleAxis(90, Vec3::up) * Vec3::forward, Vec3::right);
    // The short way round: from +170 to -170 yaw is 20 degrees.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 170, 0), Quaternion::Euler(0, -170, 0)), 20.0f, 1e-3f);
}

TEST(Math, ScalarHelpers) {
    // The plain difference 10 - 350 = -340 is wrapped by a full turn to 20; swapping the arguments
    // flips the sign.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 1, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Vec3::Angle(Vec3::forward, Vec3::right), 90.0f);
    EXPECT_FLOAT_EQ(Vec3::SignedAngle(Vec3::forward, Vec3::right, Vec3::up), 90.0f);
    Color c;
    EXPECT_TRUE(Color::FromHex("#FF8000", c));
    // Hex 80 is 128, scaled by 255 to about 0.502. The two calls below show that a missing '#' and
    // a non-hex digit are both refused.
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_FALSE(Color::FromHex("FF8000", c));
    EXPECT_FALSE(Color::FromHex("#GG0000", c));
}

TEST(Random, RangesFollowTheGameRules) {
    Rng rng(7);
    bool sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        int v = rng.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "integer ranges exclude the upper end";
        float f = rng.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        Vector3 p = rng.InsideUnitSphere();
        // The slack covers rounding when the length of a point on the surface is computed.
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        if (rng.Value01() == 1.0f) sawMax = true;
    }
    // An empty or reversed integer range returns its lower argument.
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, 2), 5);
    (void)sawMax;  // reachable in principle; 2^-24 per draw is too rare to insist on
    Rng a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32()) << "same seed, same draws";
}

}  // namespace
}  // namespace sw
