/*
 * Scales 64-bit integers through a 128-bit product, with the 32-bit variant passed on to the
 * general one.
 */
#include "platform/dshow/MulDiv.h"

#include <limits>

LONGLONG WINAPI llMulDiv(LONGLONG a, LONGLONG b, LONGLONG c, LONGLONG rounding) {
    __extension__ using Int128 = __int128;
    const Int128 numerator = static_cast<Int128>(a) * b + rounding;
    const bool negative = (numerator < 0) != (c < 0);
    // A zero divisor counts as positive, so the numerator picks the bound: -5 gives the minimum, 5
    // and 0 the maximum.
    if (c == 0) {
        return negative ? std::numeric_limits<LONGLONG>::min() : std::numeric_limits<LONGLONG>::max();
    }
    const Int128 quotient = numerator / c;  // truncates toward zero
    if (quotient > std::numeric_limits<LONGLONG>::max()) {
        return std::numeric_limits<LONGLONG>::max();
    }
    if (quotient < std::numeric_limits<LONGLONG>::min()) {
        return std::numeric_limits<LONGLONG>::min();
    }
    return static_cast<LONGLONG>(quotient);
}

LONGLONG WINAPI Int64x32Div32(LONGLONG a, LONG b, LONG c, LONG rounding) { return llMulDiv(a, b, c, rounding); }
