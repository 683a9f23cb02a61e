#pragma once
// One payload on its way from a stream adapter to its output pin. The data
// points into the input buffers and is valid only during the delivery call.
// Times are in 100 ns (media time in 90 kHz); INT64_MAX means none.

#include <cstdint>
#include <limits>

namespace DMX {

struct DeliveryRecord {
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    int64_t position = 0;        // stream byte position of the first byte
    const uint8_t* data = nullptr;
    int32_t size = 0;            // a record of size 0 or less is ignored
    uint8_t timed = 0;           // 1 when the bytes open a unit whose start time means something
    int64_t start = kNone;       // start time
    int64_t mediaTime = kNone;   // the start in 90 kHz, filled by the dispatcher
    uint8_t flag = 0;            // carried through unchanged

    bool HasStart() const { return start != kNone; }
};

}  // namespace DMX
