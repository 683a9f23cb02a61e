#pragma once
// Where the stream adapters hand their payloads: the data dispatcher, which
// passes each record through its stream's timestamp supervision to the
// pin. reference: the adapter's duration clock, or INT64_MAX.

#include <cstdint>

#include "filter/DeliveryRecord.h"

namespace DMX {

class DemuxerPinOutput;

class PayloadTarget {
public:
    virtual ~PayloadTarget() = default;
    virtual void Deliver(DemuxerPinOutput* pin, const DeliveryRecord& record, int64_t reference) = 0;
};

// A 90 kHz time stamp (33 bits at most) in 100 ns, rounded to the nearest.
inline int64_t Time90kTo100ns(uint64_t t) {
    t &= 0x1FFFFFFFFull;
    return static_cast<int64_t>((t * 2000 + 9) / 18);
}

}  // namespace DMX
