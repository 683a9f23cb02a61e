/*
 * Pins down llMulDiv, which computes (a * b + d) / c and cuts the quotient toward zero. The
 * product may need more than 64 bits on the way as long as the result fits. A result that does not
 * fit, or a zero divisor, gives the largest or smallest value according to sign.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/DShow.h"

namespace {

constexpr LONGLONG kMax = std::numeric_limits<LONGLONG>::max();
constexpr LONGLONG kMin = std::numeric_limits<LONGLONG>::min();

TEST(MulDivTest, ScalesWithRoundingTerm) {
    struct Case {
        LONGLONG a, b, c, d, expected;
    };
    // A d of half the divisor rounds positive results to nearest: (5 * 2000 + 9) / 18 is 556.05,
    // so 556. The term is added with its own sign, so negative results are not rounded the same
    // way.
    const Case cases[] = {
        {90000, 2000, 18, 9, 10000000},       // one second of 90 kHz ticks in 100 ns
        {1, 2000, 18, 9, 111},                // 111.1 rounds down
        {5, 2000, 18, 9, 556},                // 555.6 rounds up
        {10000000, 9, 1000, 500, 90000},      // back to 90 kHz
        {1055, 9, 1000, 500, 9},              // 9.495 rounds down
        {1056, 9, 1000, 500, 10},             // 9.504 rounds up
        {7, 3, 2, 0, 10},                     // truncation without rounding
        {-7, 3, 2, 0, -10},                   // toward zero
        {7, -3, -2, 0, 10},
        {0, 12345, 7, 0, 0},
        {-1, 2000, 18, 9, -110},              // (-2000 + 9) / 18 = -110.6, toward zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(llMulDiv(c.a, c.b, c.c, c.d), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(MulDivTest, IntermediateProductMayExceed64Bits) {
    // 2^62 * 1000 / 1000 needs 72 bits on the way.
    const LONGLONG big = LONGLONG{1} << 62;
    EXPECT_EQ(llMulDiv(big, 1000, 1000, 0), big);
    EXPECT_EQ(llMulDiv(kMax, kMax, kMax, 0), kMax);
    // The expected value divides first to stay within 64 bits; kMax / 3 is even, so halving it
    // loses nothing.
    EXPECT_EQ(llMulDiv(kMax / 3, 6, 4, 0), (kMax / 3) / 2 * 3);
    // kMin has no positive counterpart in 64 bits, so its magnitude needs special care.
    EXPECT_EQ(llMulDiv(kMin, 1, 1, 0), kMin);
}

TEST(MulDivTest, OverflowAndZeroDivisorSaturate) {
    EXPECT_EQ(llMulDiv(kMax, 2, 1, 0), kMax);
    EXPECT_EQ(llMulDiv(kMax, -2, 1, 0), kMin);
    EXPECT_EQ(llMulDiv(kMax, 2, -1, 0), kMin);
    // With a zero divisor the sign of the product picks the limit.
    EXPECT_EQ(llMulDiv(5, 5, 0, 0), kMax);
    EXPECT_EQ(llMulDiv(-5, 5, 0, 0), kMin);
    EXPECT_EQ(Int64x32Div32(LONGLONG{1} << 40, 1000, 10, 0), (LONGLONG{1} << 40) * 100);
}

}  // namespace
