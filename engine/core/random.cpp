/*
 * Turns a 64-bit seed into a repeatable stream of 32-bit draws and builds floats, integer ranges
 * and random points on top of it. Each draw advances the same state, so the order and number of
 * calls decide what comes later. The sphere and circle draws retry until a point fits, so they use
 * up a varying number of values.
 */
#include "engine/core/random.h"

#include <cmath>

namespace sw {

// PCG32 (O'Neill): small, fast and reproducible across compilers.
void Rng::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to reach its full period, so the low bit is
    // forced to 1.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed ^ 0x853c49e6748fea9bULL;
    NextU32();
}

uint32_t Rng::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // Masking with 31 keeps the left shift below 32 when rot is 0; a shift by 32 would be
    // undefined.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

float Rng::Value01() {
    // 24 random bits over 2^24 - 1 steps so that 1.0 is reachable.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Rng::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value01();
}

int Rng::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits first, so INT_MIN to INT_MAX doesn't overflow. For Range(0, 10), a draw
    // of 0x80000000 gives (2^31 * 10) >> 32 = 5.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-shift: unbiased enough for game draws, no modulo bias worth noting.
    uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

Vector3 Rng::InsideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Rng::InsideUnitCircle() {
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Rng::OnUnitSphere() {
    for (;;) {
        Vector3 p = InsideUnitSphere();
        float m = glm::length(p);
        // Rejects points near the centre, where dividing by the length would lose precision or
        // divide by zero.
        if (m > 1e-4f) return p / m;
    }
}

Rng& Random::Generator() {
    static Rng rng;
    return rng;
}

}  // namespace sw
