/*
 * Keeps a running offset that moves by one range at each wrap, so results continue across it.
 */
#include "parser/elementary/mpeg4/MPEG4TimeState.h"

namespace SPL_MPEG4 {

void MPEG4TimeState::Reset() {
    lastRaw_ = kUnset;
    offset_ = 0;
    lastResult_ = kUnset;
}

int64_t MPEG4TimeState::Unwrap(int32_t value, int32_t range) {
    if (lastRaw_ == kUnset) {
        lastRaw_ = value;
    }
    const int64_t jump = value - lastRaw_;
    const int64_t magnitude = jump < 0 ? -jump : jump;
    // With range 30, 28 then 2 jumps by 26, more than 15, so the offset becomes 30 and the result
    // 32.
    if (magnitude > range / 2) {
        if (value < lastRaw_) {
            offset_ += range;
        } else {
            offset_ -= range;
        }
    }
    lastRaw_ = value;
    lastResult_ = offset_ + value;
    return lastResult_;
}

}  // namespace SPL_MPEG4
