#pragma once
// A payload target that keeps a copy of every record an adapter hands it,
// with the reference time, so the adapters are tested without a filter.

#include <cstdint>
#include <vector>

#include "filter/DeliveryRecord.h"
#include "filter/adapters/PayloadTarget.h"

namespace AdapterTest {

struct Delivered {
    int64_t position;
    std::vector<uint8_t> bytes;
    uint8_t timed;
    int64_t start;
    int64_t reference;
    uint8_t flag = 0;
};

class RecordingTarget : public DMX::PayloadTarget {
public:
    void Deliver(DMX::DemuxerPinOutput* /*pin*/, const DMX::DeliveryRecord& record, int64_t reference) override {
        records.push_back({record.position, std::vector<uint8_t>(record.data, record.data + record.size),
                           record.timed, record.start, reference, record.flag});
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> all;
        for (const Delivered& d : records) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
        return all;
    }
    std::vector<Delivered> records;
};

// A pin for adapters that deliver only while they have one; the recording
// target never looks at it.
inline DMX::DemuxerPinOutput* TokenPin() {
    static char token;
    return reinterpret_cast<DMX::DemuxerPinOutput*>(&token);
}

}  // namespace AdapterTest
