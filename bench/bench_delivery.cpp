// Delivery of records to output pins: the record delivery's cuts and
// timestamp supervision, the pin, its sub-allocator and output queue, to 1
// and 4 pins whose peers drop every sample. Record sizes of a transport
// packet's payload (184 B), 2 KiB and 64 KiB; the queue in direct mode and
// through its worker, the records of each 64 KiB input buffer one burst
// (the queues wake their workers per batch and send the rest at its end). Counters: records/s, bytes/s and the allocations per
// record once warm.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "filter/RecordDelivery.h"
#include "tests/filter/PinTestFilter.h"

namespace {

PLATFORM_DEFINE_GUID(CLSID_BenchNullSink, "{0E7B5A32-91C4-4F6D-A8E2-5C3D17B4F690}");

// A renderer that takes every sample and keeps nothing.
class NullSink : public CBaseFilter {
public:
    explicit NullSink(int pins) : CBaseFilter("Null sink", nullptr, &lock_, CLSID_BenchNullSink) {
        for (int i = 0; i < pins; ++i) {
            HRESULT hr = S_OK;
            pins_.push_back(std::make_unique<Input>(this, &lock_, &hr));
        }
    }
    int GetPinCount() override { return static_cast<int>(pins_.size()); }
    CBasePin* GetPin(int n) override {
        return n >= 0 && n < GetPinCount() ? pins_[static_cast<size_t>(n)].get() : nullptr;
    }

private:
    class Input : public CBaseInputPin {
    public:
        Input(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
            : CBaseInputPin("Null input", filter, lock, hr, WSTR("In")) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample*) override { return S_OK; }
    };

    CCritSec lock_;
    std::vector<std::unique_ptr<Input>> pins_;
};

void Deliver(benchmark::State& state) {
    const int pins = static_cast<int>(state.range(0));
    const int32_t size = static_cast<int32_t>(state.range(1));
    const bool queued = state.range(2) != 0;

    auto* graph = new Host::FilterGraph();
    graph->AddRef();
    auto* filter = new DMX::test::PinTestFilter(16, 65536);
    filter->AddRef();
    std::vector<DMX::DemuxerPinOutput*> outputs;
    for (int i = 0; i < pins; ++i) {
        outputs.push_back(filter->AddPin(static_cast<uint8_t>(0xC0 + i), DMX::test::VideoType()));
        outputs.back()->SetQueuedDelivery(queued);
    }
    auto* sink = new NullSink(pins);
    sink->AddRef();
    graph->AddFilter(filter, WSTR("pins"));
    graph->AddFilter(sink, WSTR("sink"));
    for (int i = 0; i < pins; ++i) {
        graph->ConnectDirect(outputs[static_cast<size_t>(i)], sink->GetPin(i), nullptr);
    }
    graph->Run();
    // The receive path holds every input buffer while records point into it.
    std::vector<IMediaSample*> held = filter->Input().TakeAll();

    int64_t tolerance = 15000000;
    DMX::RecordDelivery delivery(&tolerance);
    DMX::DeliveryRecord record;
    record.timed = 1;
    record.size = size;
    const int64_t block = 16 * 65536;
    int64_t position = 0;
    uint64_t k = 0;
    // As the receive path does: the records of one 64 KiB input buffer are
    // one burst, after which every queue sends what it holds.
    const uint64_t perBuffer = std::max<uint64_t>(1, 65536 / static_cast<uint64_t>(size));
    auto deliverOne = [&] {
        if (k % perBuffer == 0) {
            filter->Pins().SendAnywayAll();
            filter->Pins().DeferWakeAll();
        }
        const int64_t offset = position % (block - size);
        record.position = position;
        record.data = filter->Input().Begin() + offset;
        record.start = position * 3;
        delivery.Deliver(outputs[k % static_cast<uint64_t>(pins)], record, DMX::DeliveryRecord::kNone);
        position += size;
        ++k;
    };
    // Warm: every pin past its first sync point, samples made and recycled.
    for (int i = 0; i < 4096; ++i) {
        deliverOne();
    }
    const uint64_t allocationsBefore = Bench::AllocationCount();
    const uint64_t recordsBefore = k;
    for (auto _ : state) {
        deliverOne();
    }
    const uint64_t records = k - recordsBefore;
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(records) * size);
    state.counters["allocations/record"] =
        records != 0 ? static_cast<double>(Bench::AllocationCount() - allocationsBefore) / static_cast<double>(records)
                     : 0.0;

    filter->Pins().SendAnywayAll();
    graph->Stop();
    for (IMediaSample* sample : held) {
        sample->Release();
    }
    graph->Release();
    sink->Release();
    filter->Release();
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int queued : {0, 1}) {
        for (int pins : {1, 4}) {
            for (int size : {184, 2048, 65536}) {
                b->Args({pins, size, queued});
            }
        }
    }
    b->ArgNames({"pins", "size", "queued"});
}

BENCHMARK(Deliver)->Apply(Arguments);

}  // namespace
