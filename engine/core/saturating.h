// Integer arithmetic that stops at the limits of int instead of wrapping
// round (which is undefined behaviour for signed integers). Purses, counters
// and prices read from a save may already sit at the limit.
//
//   coins = sw::SaturatingAdd(coins, reward);   // INT_MAX + 5 stays INT_MAX
#pragma once

#include <climits>

namespace sw {

constexpr int SaturatingAdd(int a, int b) {
    int r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT_MAX : INT_MIN;
    return r;
}

constexpr int SaturatingSub(int a, int b) {
    int r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT_MAX : INT_MIN;
    return r;
}

constexpr int SaturatingMul(int a, int b) {
    int r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) == (b < 0) ? INT_MAX : INT_MIN;
    return r;
}

}  // namespace sw
