#pragma once
// Distances between 100-ns times for threshold tests. Stream times and
// thresholds come from hostile input and settings, so distances are exact
// (unsigned) and a negative threshold holds nothing; sums and differences
// saturate through TimeLine.

#include <cstdint>

#include "navigation/TimeLine.h"

namespace DMX::TimeArithmetic {

constexpr int64_t kUnset = TimeLine::kNone;

inline int64_t SaturatingAdd(int64_t a, int64_t b) { return TimeLine::Add(a, b); }
inline int64_t SaturatingSub(int64_t a, int64_t b) { return TimeLine::Subtract(a, b); }

// |a - b|, exact for every pair.
inline uint64_t Distance(int64_t a, int64_t b) {
    return a >= b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                  : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

// Whether |a - b| <= limit; nothing lies within a negative limit.
inline bool Within(int64_t a, int64_t b, int64_t limit) {
    return limit >= 0 && Distance(a, b) <= static_cast<uint64_t>(limit);
}

}  // namespace DMX::TimeArithmetic
