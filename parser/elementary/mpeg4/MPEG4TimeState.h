#pragma once
// Turns a counter that wraps (such as a VOP's vop_time_increment, which runs
// from 0 to vop_time_increment_resolution - 1) into a continuous value.

#include <cstdint>
#include <limits>

namespace SPL_MPEG4 {

class MPEG4TimeState {
public:
    static constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();

    MPEG4TimeState() { Reset(); }
    virtual ~MPEG4TimeState() = default;

    // Forgets the last value; the offset returns to 0.
    void Reset();

    // The first value is taken as it is. After that a jump of more than
    // range / 2 from the last value is a wrap: range is added to the offset
    // when the value went down and taken off when it went up. Returns offset
    // plus value.
    int64_t Unwrap(int32_t value, int32_t range);

    int64_t GetLastRaw() const { return lastRaw_; }
    int64_t GetOffset() const { return offset_; }
    int64_t GetLastResult() const { return lastResult_; }

private:
    int64_t lastRaw_ = kUnset;
    int64_t offset_ = 0;
    int64_t lastResult_ = kUnset;
};

}  // namespace SPL_MPEG4
