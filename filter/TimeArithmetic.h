#pragma once
// Saturating arithmetic on 100-ns times. Stream times and thresholds come
// from hostile input and settings, so sums and differences clamp to the
// 64-bit range instead of wrapping; distances are exact (unsigned).

#include <cstdint>
#include <limits>

namespace DMX::TimeArithmetic {

constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

inline int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return difference;
}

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
