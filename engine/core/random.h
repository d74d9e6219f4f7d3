// Seedable random draws. Float ranges include both ends; integer ranges
// exclude the upper end. One shared generator, as the game expects.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace sw {

class Rng {
public:
    explicit Rng(uint64_t seed = 0x5EEDu) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform in [0, 1], both ends reachable.
    float Value01();
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [min, max); returns min when max <= min.
    int Range(int minInclusive, int maxExclusive);
    Vector3 InsideUnitSphere();
    Vector2 InsideUnitCircle();
    Vector3 OnUnitSphere();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// The game's shared generator.
struct Random {
    static Rng& Generator();
    static void InitState(uint64_t seed) { Generator().Seed(seed); }
    static float value() { return Generator().Value01(); }
    static float Range(float a, float b) { return Generator().Range(a, b); }
    static int Range(int a, int b) { return Generator().Range(a, b); }
    static Vector3 insideUnitSphere() { return Generator().InsideUnitSphere(); }
    static Vector2 insideUnitCircle() { return Generator().InsideUnitCircle(); }
    static Vector3 onUnitSphere() { return Generator().OnUnitSphere(); }
};

}  // namespace sw
