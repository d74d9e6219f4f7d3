// Ease curves against values worked out independently from their formulas.
#include <gtest/gtest.h>

#include "engine/tween/tween.h"

namespace sw {
namespace {

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// Each case runs with a duration of 1, so t is both the time and the share of the curve. OutQuad
// at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and InOutQuad at 0.7 is 1 - 2 * 0.3 * 0.3 = 0.82. The
// tolerance leaves room for expected values rounded to five or six places.
TEST(Ease, MatchesReferenceValues) {
    const EaseCase cases[] = {
        // The check values the game's animations are tuned against.
        {Ease::OutQuad, 0.25f, 0.4375f}, {Ease::OutQuad, 0.5f, 0.75f}, {Ease::OutQuad, 0.75f, 0.9375f},
        {Ease::OutBack, 0.25f, 0.81741f}, {Ease::OutBack, 0.5f, 1.08770f}, {Ease::OutBack, 0.75f, 1.06414f},
        {Ease::OutElastic, 0.25f, 0.70084f}, {Ease::OutElastic, 0.5f, 0.97837f}, {Ease::OutElastic, 0.75f, 1.00552f},
        {Ease::OutBounce, 0.25f, 0.47266f}, {Ease::OutBounce, 0.5f, 0.76563f}, {Ease::OutBounce, 0.75f, 0.97266f},
        // Every other curve at 0.3 and 0.7 (asymmetric points catch swapped halves).
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.3f, 0.108993f}, {Ease::OutSine, 0.3f, 0.453990f}, {Ease::InOutSine, 0.3f, 0.206107f},
        {Ease::InQuad, 0.3f, 0.09f}, {Ease::InOutQuad, 0.3f, 0.18f}, {Ease::InOutQuad, 0.7f, 0.82f},
        {Ease::InCubic, 0.3f, 0.027f}, {Ease::OutCubic, 0.3f, 0.657f}, {Ease::InOutCubic, 0.3f, 0.108f},
        {Ease::InOutCubic, 0.7f, 0.892f},
        {Ease::InQuart, 0.7f, 0.2401f}, {Ease::OutQuart, 0.3f, 0.7599f}, {Ease::InOutQuart, 0.3f, 0.0648f},
        {Ease::InOutQuart, 0.7f, 0.9352f},
        {Ease::InQuint, 0.7f, 0.16807f}, {Ease::OutQuint, 0.3f, 0.83193f}, {Ease::InOutQuint, 0.3f, 0.03888f},
        {Ease::InOutQuint, 0.7f, 0.96112f},
        {Ease::InExpo, 0.3f, 0.0078125f}, {Ease::OutExpo, 0.3f, 0.875f}, {Ease::InOutExpo, 0.3f, 0.03125f},
        {Ease::InOutExpo, 0.7f, 0.96875f},
        {Ease::InCirc, 0.3f, 0.046061f}, {Ease::OutCirc, 0.3f, 0.714143f}, {Ease::InOutCirc, 0.3f, 0.1f},
        {Ease::InOutCirc, 0.7f, 0.9f},
        {Ease::InBack, 0.3f, -0.0802f}, {Ease::OutBack, 0.7f, 1.0802f}, {Ease::InOutBack, 0.3f, -0.078833f},
        {Ease::InOutBack, 0.7f, 1.078833f},
        {Ease::InElastic, 0.3f, 0.005408f}, {Ease::OutElastic, 0.7f, 1.013221f}, {Ease::InOutElastic, 0.3f, -0.003716f},
        {Ease::InOutElastic, 0.7f, 0.948407f},
        {Ease::InBounce, 0.3f, 0.069375f}, {Ease::OutBounce, 0.3f, 0.680625f}, {Ease::InOutBounce, 0.3f, 0.045f},
        {Ease::InOutBounce, 0.7f, 0.955f},
    };
    for (const EaseCase& c : cases) {
        EXPECT_NEAR(EaseEvaluate(c.ease, c.t, 1.0f), c.expected, 2e-5f)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t;
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop walks the enum's numeric values, so it covers a new curve only if that is declared
    // between Linear and InOutBounce.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        // The start needs the wider tolerance because the exponential formula gives 2^-10, about
        // 0.00098, at time zero.
        EXPECT_NEAR(EaseEvaluate(ease, 0.0f, 2.0f), 0.0f, 1e-3f) << "ease " << e;  // InExpo-style curves read ~0
        EXPECT_NEAR(EaseEvaluate(ease, 2.0f, 2.0f), 1.0f, 1e-5f) << "ease " << e;
    }
}

TEST(Ease, OvershootPeaksAndTroughs) {
    // The starting values lie far outside the curves' range, so the first sample replaces them.
    float outBackMax = -10.0f, inBackMin = 10.0f, elasticMax = -10.0f, elasticAt = 0.0f;
    for (int i = 0; i <= 10000; ++i) {
        const float t = static_cast<float>(i) / 10000.0f;
        outBackMax = std::max(outBackMax, EaseEvaluate(Ease::OutBack, t, 1.0f));
        inBackMin = std::min(inBackMin, EaseEvaluate(Ease::InBack, t, 1.0f));
        const float e = EaseEvaluate(Ease::OutElastic, t, 1.0f);
        if (e > elasticMax) {
            elasticMax = e;
            elasticAt = t;
        }
    }
    // InBack is OutBack turned around, so a peak of 0.1 above one matches a trough of 0.1 below
    // zero.
    EXPECT_NEAR(outBackMax, 1.1f, 1e-4f);
    EXPECT_NEAR(inBackMin, -0.1f, 1e-4f);
    // The default amplitude 1.70158 overshoots far more than the classic curve.
    EXPECT_NEAR(elasticMax, 1.8673f, 1e-3f);
    // The sine alone would peak at 0.105, a phase shift of 0.03 plus a quarter of the 0.3 period.
    // The decay factor 2^(-10t) pulls the peak forward to 0.0897.
    EXPECT_NEAR(elasticAt, 0.0897f, 1e-3f);
}

TEST(Ease, ElasticPeriodAndAmplitude) {
    // The default period is 0.3 x duration, so the curve scales with the duration.
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.5f, 2.0f), EaseEvaluate(Ease::OutElastic, 0.25f, 1.0f), 1e-6f);
    // At 0.2 the decay is 2^-2 = 0.25. Times the amplitude 1.70158 and a sine of about -0.407 this
    // gives -0.173, so the curve is just below one.
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.2f, 1.0f), 0.826930f, 2e-5f);
    // Amplitude below 1 falls back to 1 with a quarter-period phase.
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.2f, 1.0f, 0.5f), 1.125f, 2e-5f);
    // An amplitude above 1 is used as given and shortens the phase shift to about 0.012. Here 4 *
    // 0.25 = 1, so the sine of about -0.7135 is the whole offset from one.
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.2f, 1.0f, 4.0f), 0.286475f, 2e-5f);
    // An explicit period, in seconds.
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.2f, 1.0f, kDefaultOvershoot, 0.5f), 1.404559f, 2e-5f);
    // Back with a custom overshoot.
    EXPECT_NEAR(EaseEvaluate(Ease::OutBack, 0.5f, 1.0f, 3.0f), 1.25f, 1e-6f);
}

// A zero or negative duration gives the end value at once, whatever the curve, and InternalZero
// does so even when the duration is positive.
TEST(Ease, ZeroDurationJumpsToTheEnd) {
    EXPECT_EQ(EaseEvaluate(Ease::InternalZero, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(EaseEvaluate(Ease::InQuad, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(EaseEvaluate(Ease::OutElastic, 0.0f, -1.0f), 1.0f);
    // OutQuad at one half is 0.75, and 10 + 0.75 * (20 - 10) = 17.5.
    EXPECT_NEAR(Tweens::EasedValue(10.0f, 20.0f, 0.5f), 17.5f, 1e-5f);  // default ease OutQuad
}

}  // namespace
}  // namespace sw
