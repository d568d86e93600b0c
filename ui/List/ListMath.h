#pragma once
// Number rules the recycling lists share: rounding halves to even, ceilings, and the one float-to-int
// conversion they use, which saturates (NaN gives 0) so no position or size can make it undefined.
#include <cmath>
#include <cstdint>
#include <limits>

namespace VozIrarozari::List {

// ±MAX, the "unknown" sentinels; float32 on purpose: positions are floats and compare equal to them.
inline constexpr float kListMax = std::numeric_limits<float>::max();

// Not the binder's Jaspel::ToInt32: that one sends +infinity to INT32_MIN as the scripts' runtime does, while a
// list's position or size that overflows must stay at the high end.
constexpr int32_t SaturateToInt(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4).
inline int32_t RoundHalfEven(double v) {
    double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    return SaturateToInt(r);
}

inline int32_t CeilUp(double v) { return SaturateToInt(std::ceil(v)); }

}  // namespace VozIrarozari::List
