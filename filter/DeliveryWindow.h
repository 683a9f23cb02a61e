#pragma once
// The part of a stream's last seek result that delivery reads: which bytes
// of the stream belong to the current segment and where the stream stops.
// Byte positions; segment length in 100 ns; INT64_MAX means unset.

#include <cstdint>
#include <limits>

namespace DMX {

struct DeliveryWindow {
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    int64_t startPosition = kNone;  // the first byte to deliver
    int64_t endPosition = kNone;    // reverse play: the first byte not to deliver
    int64_t stopPosition = kNone;   // the stream ends after the record at this position
    int64_t segmentLength = kNone;  // the stream ends after this output time
    bool hasWorkingPositions = false;
};

}  // namespace DMX
