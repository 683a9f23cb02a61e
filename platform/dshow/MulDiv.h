#pragma once
// 64-bit scaling without intermediate overflow, and the time units of the
// base classes.

#include "platform/Platform.h"

// 100-ns units per second and per millisecond.
inline constexpr LONGLONG UNITS = 10000000;
inline constexpr LONGLONG MILLISECONDS = 1000;

// (a * b + rounding) / c, computed on a 128-bit intermediate and truncated
// toward zero; rounding c / 2 rounds a positive quotient to the nearest
// integer. A quotient beyond the 64-bit range, and c == 0, give the
// largest value of the result's sign.
LONGLONG WINAPI llMulDiv(LONGLONG a, LONGLONG b, LONGLONG c, LONGLONG rounding);

// a * b / c for 32-bit factors (a is 64-bit), truncated toward zero; the
// same overflow rule as llMulDiv.
LONGLONG WINAPI Int64x32Div32(LONGLONG a, LONG b, LONG c, LONG rounding);
