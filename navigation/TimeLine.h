#pragma once
// Times in 100-ns units, where the largest 64-bit value stands for none
// (unknown).
//
// Arithmetic on none gives none, and a sum or difference that leaves the
// 64-bit range saturates (upwards to none), so times read from a stream can
// never overflow.

#include <cstdint>
#include <limits>

namespace DMX {

class TimeLine {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    static constexpr bool IsNone(int64_t t) { return t == kNone; }

    // t + d; none when t is none or the sum would reach it.
    static constexpr int64_t Add(int64_t t, int64_t d) {
        if (t == kNone) {
            return kNone;
        }
        int64_t sum = 0;
        if (__builtin_add_overflow(t, d, &sum)) {
            return d > 0 ? kNone : std::numeric_limits<int64_t>::min();
        }
        return sum;
    }

    // t - d; none when t is none; below the range it stays at the lowest value.
    static constexpr int64_t Subtract(int64_t t, int64_t d) {
        if (t == kNone) {
            return kNone;
        }
        int64_t difference = 0;
        if (__builtin_sub_overflow(t, d, &difference)) {
            return d < 0 ? kNone : std::numeric_limits<int64_t>::min();
        }
        return difference;
    }

    // Whether t lies in [start, start + length), without overflow.
    static constexpr bool IsWithin(int64_t t, int64_t start, uint64_t length) {
        return t >= start && static_cast<uint64_t>(t) - static_cast<uint64_t>(start) < length;
    }
};

}  // namespace DMX
