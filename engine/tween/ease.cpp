// The standard eases, written in single precision the way the game's tweens
// have always computed them (float maths, transcendental calls in double).
#include <cmath>

#include "engine/tween/tween.h"

namespace sw {
namespace {
constexpr float kPiOver2 = Mathf::PI * 0.5f;
constexpr float kTwoPi = Mathf::PI * 2.0f;

float F(double v) { return static_cast<float>(v); }

// Four parabolas that split the time at 4/11, 8/11 and 10/11. Each later piece shifts time to the
// middle of its arc and adds the height of its low point, so neighbouring arcs meet at 1. Halfway,
// 0.5 - 0.5455 = -0.0455, which gives 0.0156 + 0.75 = 0.7656. The first test also normalises time
// for the ones after it, so it has to stay first.
float OutBounce(float time, float duration) {
    if ((time /= duration) < (1.0f / 2.75f)) return 7.5625f * time * time;
    if (time < (2.0f / 2.75f)) {
        time -= (1.5f / 2.75f);
        return 7.5625f * time * time + 0.75f;
    }
    if (time < (2.5f / 2.75f)) {
        time -= (2.25f / 2.75f);
        return 7.5625f * time * time + 0.9375f;
    }
    time -= (2.625f / 2.75f);
    return 7.5625f * time * time + 0.984375f;
}

// OutBounce mirrored in time and value: at a quarter of the duration it is 1 - OutBounce at three
// quarters, 1 - 0.9727 = 0.0273.
float InBounce(float time, float duration) { return 1.0f - OutBounce(duration - time, duration); }

// Elastic amplitude and phase: amplitudes below 1 fall back to 1.
void ElasticShape(float& amplitude, float period, float& s) {
    // The shift s is chosen so that the sine equals 1 / amplitude at s, which makes the curve meet
    // its resting end exactly. Amplitude 2 gives asin(0.5), a twelfth of the period; amplitude 1
    // gives a quarter, the same as the fallback. The raised amplitude goes back to the caller by
    // reference.
    if (amplitude < 1.0f) {
        amplitude = 1.0f;
        s = period / 4.0f;
    } else {
        s = period / kTwoPi * F(std::asin(1.0 / amplitude));
    }
}
}  // namespace

// Turns elapsed time into progress, from 0 at the start to 1 at the end, though Back and Elastic
// leave that range on the way. Time is not clamped here. The last two arguments matter only to the
// Back and Elastic eases.
float EaseEvaluate(Ease ease, float time, float duration, float overshootOrAmplitude, float period) {
    // A zero-length tween has nowhere to be but its end.
    if (!(duration > 0.0f) || ease == Ease::InternalZero) return 1.0f;
    // Overshoot for the Back eases, amplitude for the Elastic ones.
    float s = overshootOrAmplitude;
    switch (ease) {
        case Ease::Linear:
            return time / duration;
        case Ease::InSine:
            return -F(std::cos(time / duration * kPiOver2)) + 1.0f;
        case Ease::OutSine:
            return F(std::sin(time / duration * kPiOver2));
        case Ease::InOutSine:
            return -0.5f * (F(std::cos(Mathf::PI * time / duration)) - 1.0f);
        case Ease::InQuad:
            time /= duration;
            return time * time;
        case Ease::OutQuad:
            time /= duration;
            return -time * (time - 2.0f);
        case Ease::InOutQuad:
            // Dividing by half the duration makes time run from 0 to 2, with 1 as the midpoint
            // where the two halves join at 0.5. At three quarters, time is 1.5, then 0.5, and the
            // result is 0.875. The other power InOut eases split the same way.
            time /= duration * 0.5f;
            if (time < 1.0f) return 0.5f * time * time;
            time -= 1.0f;
            return -0.5f * (time * (time - 2.0f) - 1.0f);
        case Ease::InCubic:
            time /= duration;
            return time * time * time;
        case Ease::OutCubic:
            // Time now runs from -1 to 0, so the cube flattens out at the end: halfway gives
            // -0.125 + 1 = 0.875.
            time = time / duration - 1.0f;
            return time * time * time + 1.0f;
        case Ease::InOutCubic:
            time /= duration * 0.5f;
            if (time < 1.0f) return 0.5f * time * time * time;
            time -= 2.0f;
            return 0.5f * (time * time * time + 2.0f);
        case Ease::InQuart:
            time /= duration;
            return time * time * time * time;
        case Ease::OutQuart:
            time = time / duration - 1.0f;
            // An even power loses the sign of the shifted time, so the curve is negated here,
            // unlike the cubic and quintic cases.
            return -(time * time * time * time - 1.0f);
        case Ease::InOutQuart:
            time /= duration * 0.5f;
            if (time < 1.0f) return 0.5f * time * time * time * time;
            time -= 2.0f;
            return -0.5f * (time * time * time * time - 2.0f);
        case Ease::InQuint:
            time /= duration;
            return time * time * time * time * time;
        case Ease::OutQuint:
            time = time / duration - 1.0f;
            return time * time * time * time * time + 1.0f;
        case Ease::InOutQuint:
            time /= duration * 0.5f;
            if (time < 1.0f) return 0.5f * time * time * time * time * time;
            time -= 2.0f;
            return 0.5f * (time * time * time * time * time + 2.0f);
        case Ease::InExpo:
            // The power never reaches 0: at time 0 it would be 1/1024, so the start is returned
            // exactly.
            return time == 0.0f ? 0.0f : F(std::pow(2.0, 10.0f * (time / duration - 1.0f)));
        case Ease::OutExpo:
            // Without this the tween would end 1/1024 short of its target.
            if (time == duration) return 1.0f;
            return -F(std::pow(2.0, -10.0f * time / duration)) + 1.0f;
        case Ease::InOutExpo:
            if (time == 0.0f) return 0.0f;
            if (time == duration) return 1.0f;
            time /= duration * 0.5f;
            if (time < 1.0f) return 0.5f * F(std::pow(2.0, 10.0f * (time - 1.0f)));
            time -= 1.0f;
            return 0.5f * (-F(std::pow(2.0, -10.0f * time)) + 2.0f);
        case Ease::InCirc:
            time /= duration;
            // A quarter circle: at 0.6 the root is 0.8 and the result 0.2. Time must not pass
            // duration, or the root is taken of a negative number.
            return -(F(std::sqrt(1.0f - time * time)) - 1.0f);
        case Ease::OutCirc:
            time = time / duration - 1.0f;
            return F(std::sqrt(1.0f - time * time));
        case Ease::InOutCirc:
            time /= duration * 0.5f;
            if (time < 1.0f) return -0.5f * (F(std::sqrt(1.0f - time * time)) - 1.0f);
            time -= 2.0f;
            return 0.5f * (F(std::sqrt(1.0f - time * time)) + 1.0f);
        case Ease::InElastic: {
            if (time == 0.0f) return 0.0f;
            time /= duration;
            if (time == 1.0f) return 1.0f;
            // A period of 0 asks for the default. It is in the same unit as duration, so a 2
            // second tween gets 0.6.
            if (period == 0.0f) period = duration * 0.3f;
            float s0;
            ElasticShape(s, period, s0);
            time -= 1.0f;
            return -(s * F(std::pow(2.0, 10.0f * time)) * F(std::sin((time * duration - s0) * kTwoPi / period)));
        }
        case Ease::OutElastic: {
            if (time == 0.0f) return 0.0f;
            time /= duration;
            if (time == 1.0f) return 1.0f;
            if (period == 0.0f) period = duration * 0.3f;
            float s1;
            ElasticShape(s, period, s1);
            return s * F(std::pow(2.0, -10.0f * time)) * F(std::sin((time * duration - s1) * kTwoPi / period)) + 1.0f;
        }
        case Ease::InOutElastic: {
            if (time == 0.0f) return 0.0f;
            time /= duration * 0.5f;
            // Time runs from 0 to 2 here, so the end is 2; after the shift below its sign picks
            // the half.
            if (time == 2.0f) return 1.0f;
            if (period == 0.0f) period = duration * (0.3f * 1.5f);
            float s2;
            ElasticShape(s, period, s2);
            time -= 1.0f;
            if (time < 0.0f) {
                return -0.5f * (s * F(std::pow(2.0, 10.0f * time)) *
                                F(std::sin((time * duration - s2) * kTwoPi / period)));
            }
            return s * F(std::pow(2.0, -10.0f * time)) * F(std::sin((time * duration - s2) * kTwoPi / period)) * 0.5f +
                   1.0f;
        }
        case Ease::InBack:
            time /= duration;
            // Negative until time reaches s / (s + 1), which is the pull-back. With s = 1 a time
            // of 0.25 gives 0.0625 * -0.5 = -0.03125.
            return time * time * ((s + 1.0f) * time - s);
        case Ease::OutBack:
            time = time / duration - 1.0f;
            return time * time * ((s + 1.0f) * time + s) + 1.0f;
        case Ease::InOutBack:
            time /= duration * 0.5f;
            // Scaled before the split so that both halves use the same overshoot.
            s *= 1.525f;
            if (time < 1.0f) return 0.5f * (time * time * ((s + 1.0f) * time - s));
            time -= 2.0f;
            return 0.5f * (time * time * ((s + 1.0f) * time + s) + 2.0f);
        case Ease::InBounce:
            return InBounce(time, duration);
        case Ease::OutBounce:
            return OutBounce(time, duration);
        case Ease::InOutBounce:
            // Each half plays a whole bounce at double speed and half height: three quarters
            // through gives 0.7656 * 0.5 + 0.5 = 0.8828.
            if (time < duration * 0.5f) return InBounce(time * 2.0f, duration) * 0.5f;
            return OutBounce(time * 2.0f - duration, duration) * 0.5f + 0.5f;
        case Ease::InternalZero:
            return 1.0f;
    }
    // Anything else reads as the default ease.
    time /= duration;
    return -time * (time - 2.0f);
}

}  // namespace sw
