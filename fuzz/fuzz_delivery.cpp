// Random records, seek windows, rates and jump thresholds through the record
// delivery to connected output pins. Every record that reaches a pin's gate
// must lie inside the record it came from and be non-empty, whatever the
// positions, sizes and times; nothing may overflow or crash.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "filter/RecordDelivery.h"
#include "tests/filter/PinTestFilter.h"

namespace {

// Stands in at the gate: the delivery asks it for the window and the holding state, both set from
// the input, and hands it the records that are checked.
class CheckingPin : public DMX::DemuxerPinOutput {
public:
    using DemuxerPinOutput::DemuxerPinOutput;

    HRESULT DeliverRecord(const DMX::DeliveryRecord& record) override {
        // With an original of 50 bytes, a record starting 20 bytes in may hold up to 30; 31
        // aborts. A size of zero or less is refused first.
        if (record.size <= 0 || record.data < originalData || record.data + record.size > originalData + originalSize) {
            std::abort();
        }
        return S_OK;
    }
    DMX::DeliveryWindow GetDeliveryWindow() override { return window; }
    bool IsGateHolding() override { return holding; }

    DMX::DeliveryWindow window;
    bool holding = false;
    // Must describe the current record before each Deliver call, as the gate compares against
    // these two.
    const uint8_t* originalData = nullptr;
    int32_t originalSize = 0;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    // Reads up to eight bytes, highest first. The position moves on even past the end, where zeros
    // are read, so Empty stays true once reached.
    uint64_t Take(size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value = value << 8 | (at_ < size_ ? data_[at_] : 0);
            ++at_;
        }
        return value;
    }
    // Selector 0 gives no time, 1 any 64-bit value, and 2 or 3 a value from -2147483647 to
    // 2147483648. An exhausted input reads selector 0 and so gives no time.
    int64_t Time() {
        // Mostly small values, sometimes extremes or none.
        switch (Take(1) % 4) {
            case 0:
                return DMX::DeliveryRecord::kNone;
            case 1:
                return static_cast<int64_t>(Take(8));
            default:
                return static_cast<int64_t>(Take(4)) - 0x7FFFFFFF;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Made once, because building and connecting the graph for every input would be slow. Both filters
// join the graph before their pins are connected.
struct World {
    World() {
        graph = new Host::FilterGraph();
        graph->AddRef();
        filter = new DMX::test::PinTestFilter(4, 4096);
        filter->AddRef();
        const uint8_t ids[3] = {0xC0, 0xE0, 0xBD};
        for (uint8_t id : ids) {
            pins.push_back(filter->AddPin<CheckingPin>(id, DMX::test::VideoType()));
        }
        sink = new Host::RecordingSinkFilter(3);
        sink->AddRef();
        sink->SetKeepData(false);
        graph->AddFilter(filter, WSTR("pins"));
        graph->AddFilter(sink, WSTR("sink"));
        for (int i = 0; i < 3; ++i) {
            graph->ConnectDirect(pins[static_cast<size_t>(i)], sink->GetPin(i), nullptr);
        }
    }
    Host::FilterGraph* graph;
    DMX::test::PinTestFilter* filter;
    Host::RecordingSinkFilter* sink;
    std::vector<CheckingPin*> pins;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    Reader in(data, size);
    // Declared ahead of the delivery, which receives its address, so that it is destroyed after
    // it.
    int64_t tolerance = static_cast<int64_t>(in.Take(8));
    DMX::RecordDelivery delivery(&tolerance);
    // Besides ordinary rates the table has zero, a tiny and a huge magnitude and NaN, to strain
    // any scaling by the rate.
    const double rates[] = {1.0, 2.0, -1.0, -0.5, 0.0, 1e-300, -1e300, std::numeric_limits<double>::quiet_NaN()};
    delivery.SetRate(rates[in.Take(1) % 8]);
    // The pins outlive an input, so their windows, holding state and end-of-stream mark are set
    // afresh here.
    for (CheckingPin* pin : world.pins) {
        pin->window.startPosition = in.Time();
        pin->window.endPosition = in.Time();
        pin->window.stopPosition = in.Time();
        pin->window.segmentLength = in.Time();
        pin->window.hasWorkingPositions = (in.Take(1) & 1) != 0;
        pin->holding = (in.Take(1) & 1) != 0;
        pin->ClearEndOfStream();
    }
    static uint8_t payload[70000];
    // Each pass takes at least one byte, so the loop ends; a record cut short is completed with
    // zeros.
    while (!in.Empty()) {
        CheckingPin* pin = world.pins[in.Take(1) % world.pins.size()];
        DMX::DeliveryRecord record;
        record.position = in.Time();
        if (record.position == DMX::DeliveryRecord::kNone) {
            record.position = static_cast<int64_t>(in.Take(3));
        }
        const uint32_t offset = static_cast<uint32_t>(in.Take(2));
        // Sizes run from -256 to 65279, so empty and negative ones are delivered too.
        record.size = static_cast<int32_t>(in.Take(2)) - 0x100;
        // The sign is tested first because a negative size would become huge when cast. Offset
        // 65000 with size 6000 would end at 71000, so the size is cut to 5000.
        if (record.size > 0 && offset + static_cast<uint32_t>(record.size) > sizeof payload) {
            record.size = static_cast<int32_t>(sizeof payload - offset);
        }
        record.data = payload + offset;
        record.start = in.Time();
        record.timed = record.HasStart() ? 1 : 0;
        // Noted after the size is cut, so the gate checks against the record exactly as it is
        // handed over.
        pin->originalData = record.data;
        pin->originalSize = record.size;
        // One value in eight resets the delivery between records, so they also arrive without the
        // state of earlier ones.
        if ((in.Take(1) & 7) == 0) {
            delivery.Reset();
            pin->ClearEndOfStream();
        }
        delivery.Deliver(pin, record, in.Time());
    }
    return 0;
}
