/*
 * Pins down how a script number, a double, becomes each host number type. The cases that matter
 * are NaN, the infinities and values out of range, where a plain C++ cast to an integer is
 * undefined. The tests call the conversion functions directly, without an engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/binding/NumberConvert.h"

namespace Jaspel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct IntCase {
    double in;
    int32_t i32;
    uint32_t u32;
    uint8_t u8;
    int8_t i8;
    int16_t i16;
    uint16_t u16;
};

TEST(BindingNumbers, ScriptNumberToIntegers) {
    // Fractions are cut toward zero, and narrow types take low bits: 300 - 256 = 44 as a byte, -3
    // becomes 256 - 3 = 253. 1e10 first saturates to INT32_MAX, whose low bits are all ones, hence
    // 255, -1 and 65535.
    const IntCase cases[] = {
        {3.9, 3, 3, 3, 3, 3, 3},
        {-3.9, -3, 4294967293u, 253, -3, -3, 65533},
        {kNaN, 0, 0, 0, 0, 0, 0},
        // +infinity goes to the low end for the signed 32-bit reading; narrower types take its low bits.
        {kInf, INT32_MIN, UINT32_MAX, 0, 0, 0, 0},
        {-kInf, INT32_MIN, 2147483648u, 0, 0, 0, 0},
        {1e10, INT32_MAX, UINT32_MAX, 255, -1, -1, 65535},
        {-1e10, INT32_MIN, 2147483648u, 0, 0, 0, 0},
        {-1, -1, 4294967295u, 255, -1, -1, 65535},
        {300, 300, 300, 44, 44, 300, 300},
        {2147483647.5, INT32_MAX, 2147483647u, 255, -1, -1, 65535},
        {4294967296.0, INT32_MAX, UINT32_MAX, 255, -1, -1, 65535},
        {-0.5, 0, 0, 0, 0, 0, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToInt32(c.in), c.i32);
        EXPECT_EQ(ToUInt32(c.in), c.u32);
        EXPECT_EQ(ToByte(c.in), c.u8);
        EXPECT_EQ(ToSByte(c.in), c.i8);
        EXPECT_EQ(ToInt16(c.in), c.i16);
        EXPECT_EQ(ToUInt16(c.in), c.u16);
    }
}

// The translators' byte reading gives 0 for +infinity; only the byte-sized enumerations of the
// static wrappers saturate it to 255.
TEST(BindingNumbers, ByteFromInfinityIsZeroForTranslatorsAndFullForByteEnums) {
    EXPECT_EQ(ToByte(kInf), 0);
    EXPECT_EQ(ToByteEnum(kInf), 255);
    // Apart from infinity it wraps like ToByte: 300 gives 44.
    EXPECT_EQ(ToByteEnum(300), 44);
    EXPECT_EQ(ToByteEnum(kNaN), 0);
}

TEST(BindingNumbers, FloatRoundsToSinglePrecisionWithoutOverflowTrouble) {
    // Widening back to double shows the rounding error of the nearest float.
    EXPECT_EQ(static_cast<double>(ToFloat(0.1)), 0.10000000149011612);
    EXPECT_EQ(ToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ToFloat(kNaN)));
}

TEST(BindingNumbers, Int64ReadingSaturates) {
    // Values beyond the range stop at its ends, and NaN reads as 0.
    EXPECT_EQ(ToInt64(1e300), INT64_MAX);
    EXPECT_EQ(ToInt64(-1e300), INT64_MIN);
    EXPECT_EQ(ToInt64(kNaN), 0);
    EXPECT_EQ(ToInt64(-7.9), -7);
}

}  // namespace
}  // namespace Jaspel
