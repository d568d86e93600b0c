#pragma once
// Script numbers (doubles) to host integers. Written out so that no input is undefined behaviour:
// a plain cast of an out-of-range double is.
#include <cmath>
#include <cstdint>

namespace Jaspel {

// Truncation toward zero, saturating at the 32-bit limits; NaN gives 0; +infinity, like -infinity,
// gives the low end (the runtime the scripts were written for does this).
constexpr int32_t ToInt32(double d) {
    if (d != d) return 0;
    if (d >= 2147483648.0) return d == INFINITY ? INT32_MIN : INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Narrower integers take the low bits of the 32-bit truncation (300 as a byte is 44; +infinity is 0).
constexpr int8_t ToSByte(double d) { return static_cast<int8_t>(static_cast<uint32_t>(ToInt32(d)) & 0xFFu); }
constexpr uint8_t ToByte(double d) { return static_cast<uint8_t>(static_cast<uint32_t>(ToInt32(d)) & 0xFFu); }
constexpr int16_t ToInt16(double d) { return static_cast<int16_t>(static_cast<uint32_t>(ToInt32(d)) & 0xFFFFu); }
constexpr uint16_t ToUInt16(double d) { return static_cast<uint16_t>(static_cast<uint32_t>(ToInt32(d)) & 0xFFFFu); }
constexpr char16_t ToChar(double d) { return static_cast<char16_t>(ToUInt16(d)); }

// A negative number converts as a signed 32-bit value (-1 gives 4294967295); a non-negative one
// converts unsigned, saturating at 4294967295; NaN gives 0.
constexpr uint32_t ToUInt32(double d) {
    if (d != d) return 0;
    if (d < 0) return static_cast<uint32_t>(ToInt32(d));
    if (d >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(d);
}

// Byte-sized enumerations of the static wrappers: 32-bit truncation that saturates +infinity high
// (2147483647), low 8 bits kept. Differs from ToByte only for +infinity.
constexpr uint8_t ToByteEnum(double d) {
    if (d == INFINITY) return 0xFF;
    return ToByte(d);
}

// Rounded to single precision; beyond the float range the result is the infinity of that sign, as
// IEEE rounding gives, without leaning on the implementation for an out-of-range conversion.
constexpr float ToFloat(double d) {
    constexpr double kFloatMax = 3.4028234663852886e38;
    constexpr double kRoundsToInfinity = 3.4028235677973366e38;  // FLT_MAX plus half an ulp
    if (d > kFloatMax) return d >= kRoundsToInfinity ? INFINITY : static_cast<float>(kFloatMax);
    if (d < -kFloatMax) return d <= -kRoundsToInfinity ? -INFINITY : -static_cast<float>(kFloatMax);
    return static_cast<float>(d);
}

// 64-bit readings of a double (the engine's BigInt reading of a plain number, and boxed numbers).
constexpr int64_t ToInt64(double d) {
    if (d != d) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

}  // namespace Jaspel
