// Punches and shakes: segment targets, segment durations, decay, and ending
// where they started.
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "tests/tween/tween_fixture.h"

namespace sw::testing {
namespace {

// Drives punch and shake tweens frame by frame in a headless world and compares the transform with
// offsets worked out by hand. A test starts a tween on a fresh object's transform, calls Step to
// advance the world by whole frames, then reads position, rotation or scale. The expected frame
// numbers fit steps of 1/60 s, except where a case sets its own delta. Swings are mostly checked
// where a segment ends, and the return to the starting value at the last frame of the tween.
class PunchShakeTest : public TweenWorld {};

struct PunchCase {
    const char* name;
    float duration;
    int vibrato;
    float elasticity;
    double frameDt;
    std::vector<int> frames;  // frames at which a segment ends
    // Offset from the resting y of 5 at the frame with the same index, so both vectors need equal
    // length. A target of -0.8 means y = 4.2.
    std::vector<float> targets;
};

// The swing shrinks by 1/N per segment, and backward swings are also scaled by the elasticity. For
// 1 s and vibrato 10, N is 10: the second segment aims at -0.9 x 0.5 = -0.45, the third at +0.8.
// The last one aims at 0.
TEST_F(PunchShakeTest, PunchVisitsItsSegmentTargets) {
    // Segments get longer: segment i lasts 2·d·(i+1)/(N(N+1)), so with the frame
    // steps below every boundary falls on a frame.
    const PunchCase cases[] = {
        {"0.5 s, vibrato 10", 0.5f, 10, 1.0f, 1.0 / 60.0, {2, 6, 12, 20, 30}, {1.0f, -0.8f, 0.6f, -0.4f, 0.0f}},
        {"1 s, elasticity 0.5", 1.0f, 10, 0.5f, 1.0 / 110.0, {2, 6, 12, 20, 30, 42, 56, 72, 90, 110},
         {1.0f, -0.45f, 0.8f, -0.35f, 0.6f, -0.25f, 0.4f, -0.15f, 0.2f, 0.0f}},
        {"elasticity 0 swings only forward", 0.5f, 10, 0.0f, 1.0 / 60.0, {2, 6, 12, 20, 30},
         {1.0f, 0.0f, 0.6f, 0.0f, 0.0f}},
        // vibrato x duration = 1.5 truncates to 1, raised to the minimum of 2 segments.
        {"0.3 s, vibrato 5", 0.3f, 5, 0.5f, 1.0 / 60.0, {6, 18}, {1.0f, 0.0f}},
    };
    for (const PunchCase& c : cases) {
        world().headlessDelta = c.frameDt;
        Transform* tr = Create(c.name)->transform();
        tr->set_localPosition({0.0f, 5.0f, 0.0f});
        Tween t = DOPunchPosition(tr, {0.0f, 1.0f, 0.0f}, c.duration, c.vibrato, c.elasticity);
        int frame = 0;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // The frames are running totals, so only the difference is stepped: 2, then 4, then 6
            // in the first case.
            Step(c.frames[i] - frame);
            frame = c.frames[i];
            EXPECT_NEAR(tr->localPosition().y, 5.0f + c.targets[i], 1e-3f) << c.name << ", segment " << i;
        }
        // Compared exactly, unlike the segment ends: a punch must leave no rounding residue on the
        // transform.
        EXPECT_EQ(tr->localPosition().y, 5.0f) << c.name;
        Step(1);
        EXPECT_FALSE(t.IsActive()) << c.name;
    }
}

TEST_F(PunchShakeTest, PunchSegmentsAlwaysEaseOutQuad) {
    Transform* tr = Create("p")->transform();
    DOPunchPosition(tr, {0.0f, 1.0f, 0.0f}, 0.5f).SetEase(Ease::Linear);  // overridden at startup
    // Frame 4 is halfway through the second segment (+1 -> -0.8).
    Step(4);
    // OutQuad at half time gives 0.75, so y = 1 - 1.35 = -0.35. The Linear ease asked for above
    // would give 0.1.
    EXPECT_NEAR(tr->localPosition().y, 1.0f - 1.8f * 0.75f, 1e-3f);
}

TEST_F(PunchShakeTest, PunchScaleAndRotation) {
    Transform* tr = Create("p")->transform();
    DOPunchScale(tr, Vector3(0.3f), 0.5f);
    DOPunchRotation(tr, {0.0f, 0.0f, 30.0f}, 0.5f);
    // Frame 2 ends the first segment, where the full punch is reached.
    Step(2);
    EXPECT_NEAR(tr->localScale().x, 1.3f, 1e-3f);
    EXPECT_LT(Quaternion::Angle(tr->localRotation(), Quaternion::Euler(0, 0, 30)), 0.05f);
    Step(28);
    EXPECT_EQ(tr->localScale(), Vec3::one);
    EXPECT_LT(Quaternion::Angle(tr->localRotation(), Quaternion::identity()), 1e-3f);

    EXPECT_FALSE(DOPunchScale(tr, Vec3::one, 0.0f).IsActive());
    EXPECT_TRUE(log.Contains("Punch: the duration must be greater than zero"));
}

float OffsetLength(Transform* tr, const Vector3& start) { return glm::length(tr->localPosition() - start); }

TEST_F(PunchShakeTest, ShakeDecaysAndEndsAtTheStart) {
    const Vector3 start(1, 2, 3);
    Transform* tr = Create("s")->transform();
    tr->set_localPosition(start);
    Tween t = DOShakePosition(tr, 0.5f, 2.0f);
    // Fading out: the growing segments of a punch (N = 10 x 0.5 = 5); magnitude 2
    // decays by 2/5 per segment.
    const int frames[] = {2, 6, 12, 20};
    const float mags[] = {2.0f, 1.6f, 1.2f, 0.8f};
    Vector3 offsets[4];
    int frame = 0;
    // Which way a swing tilts is random, so one clear z offset among the four is enough.
    bool leftTheXYPlane = false;
    for (int i = 0; i < 4; ++i) {
        Step(frames[i] - frame);
        frame = frames[i];
        EXPECT_NEAR(OffsetLength(tr, start), mags[i], 1e-3f) << "segment " << i;
        offsets[i] = tr->localPosition() - start;
        leftTheXYPlane = leftTheXYPlane || std::fabs(offsets[i].z) > 1e-3f;
    }
    EXPECT_TRUE(leftTheXYPlane);  // a transform shake also tilts out of the XY plane
    // The fifth segment, frames 20 to 30, leads back to the start instead of to another offset.
    Step(30 - frame);
    EXPECT_EQ(tr->localPosition(), start);
    Step(1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(PunchShakeTest, ShakeWithoutFadeKeepsItsStrength) {
    Transform* tr = Create("s")->transform();
    DOShakePosition(tr, 0.5f, 1.0f, 10, 90.0f, false, /*fadeOut*/ false);
    // Frames 6, 12, 18 and 24 end the first four segments; the fifth is left out because it
    // returns to zero.
    for (int f = 6; f < 30; f += 6) {  // five equal 0.1 s segments
        Step(6);
        EXPECT_NEAR(OffsetLength(tr, Vec3::zero), 1.0f, 1e-3f) << "frame " << f;
    }
    Step(6);
    EXPECT_EQ(tr->localPosition(), Vec3::zero);
}

TEST_F(PunchShakeTest, ZeroRandomnessShakesAlongOneLine) {
    Transform* tr = Create("s")->transform();
    DOShakePosition(tr, 0.5f, 1.0f, 10, 0.0f);
    Step(2);
    const Vector3 first = tr->localPosition();
    for (int f : {6, 12, 20}) {
        Step(f == 6 ? 4 : (f == 12 ? 6 : 8));
        // The cross product of parallel vectors is zero whichever way they point, so swings to
        // both sides pass.
        EXPECT_LT(glm::length(glm::cross(first, tr->localPosition())), 1e-3f) << "frame " << f;
    }
}

TEST_F(PunchShakeTest, CameraShakeStaysInTheCameraPlane) {
    Transform* cam = Create("camera")->transform();
    cam->set_localRotation(Quaternion::Euler(0, 90, 0));  // camera looks along +x
    const Vector3 start(0, 1, -10);
    cam->set_localPosition(start);
    DOShakeCameraPosition(cam, 0.5f, 3.0f);
    for (int i = 0; i < 29; ++i) {
        Step(1);
        const Vector3 off = cam->localPosition() - start;
        EXPECT_NEAR(off.x, 0.0f, 1e-4f) << "frame " << i;  // no shake along the view direction
        EXPECT_LE(glm::length(off), 3.0f + 1e-3f);
    }
    Step(1);
    EXPECT_EQ(cam->localPosition(), start);
}

TEST_F(PunchShakeTest, VectorStrengthLimitsEachAxis) {
    Transform* tr = Create("s")->transform();
    DOShakePosition(tr, 0.5f, Vector3(0.0f, 2.0f, 0.0f));
    Step(2);
    // Only the size of the first swing is fixed, not its sign.
    EXPECT_NEAR(std::fabs(tr->localPosition().y), 2.0f, 1e-3f);
    for (int i = 0; i < 28; ++i) {
        Step(1);
        EXPECT_EQ(tr->localPosition().x, 0.0f);
        EXPECT_EQ(tr->localPosition().z, 0.0f);
    }
}

TEST_F(PunchShakeTest, RotationAndScaleShakesReturnHome) {
    Transform* tr = Create("s")->transform();
    tr->set_localRotation(Quaternion::Euler(10, 20, 30));
    tr->set_localScale(Vector3(2.0f));
    DOShakeRotation(tr, 0.3f, 45.0f);
    DOShakeScale(tr, 0.3f, 0.5f);
    // Both shakes are under way here; 5 + 13 = 18 frames make up the full 0.3 s.
    Step(5);
    EXPECT_GT(Quaternion::Angle(tr->localRotation(), Quaternion::Euler(10, 20, 30)), 1.0f);
    Step(13);
    EXPECT_LT(Quaternion::Angle(tr->localRotation(), Quaternion::Euler(10, 20, 30)), 0.01f);
    EXPECT_LT(glm::length(tr->localScale() - Vector3(2.0f)), 1e-5f);
}

}  // namespace
}  // namespace sw::testing
