// The filter's data road on one core, without a graph: an in-memory reader
// behind a minimal output pin connects to the demultiplexer's input pin (the
// connection opens the dispatcher and data parser and makes the pins), every
// output pin connects in direct delivery to a counting sink, and a pass pulls
// the whole source into the input allocator's buffers in 64 KiB pieces and
// receives them as the pull thread does, then ends the pass. The source is
// the 100 MiB synthetic transport stream of SyntheticTransportStream.h, or
// the file DMX_BENCH_TS names (bench/compare.sh's cached stream, say).
//
// Each iteration is one pass; the connection is made and undone untimed.
// Counters: the allocations of a pass, those after its first 4 MiB (the
// pins past their first samples), the samples delivered, the samples not
// lying wholly inside the input allocator's buffers (there must be none: the
// pins hand on the input's bytes, never a copy) and those lying over two
// adjacent buffers of its contiguous block.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/SyntheticTransportStream.h"
#include "filter/CSequentialAllocator.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinInput.h"
#include "filter/DemuxerPinOutput.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/filter/support/ReaderPin.h"
#include "tests/filter/support/SinkPin.h"

namespace {

using Bench::Bytes;

constexpr size_t kPiece = 0x10000;
constexpr size_t kSteadyFrom = 4u << 20;

const Bytes& Source() {
    static const Bytes source = [] {
        const char* path = std::getenv("DMX_BENCH_TS");
        if (path == nullptr || *path == '\0') return Bench::SyntheticTS::MakeSource();
        // One read into a sized buffer: a byte-wise copy of 100 MB took
        // longer than the measured passes.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        Bytes bytes(size > 0 ? static_cast<size_t>(size) : 0);
        in.seekg(0);
        if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
            bytes.clear();
        }
        return bytes;
    }();
    return source;
}

// What the sinks saw in one pass.
struct Tally {
    uint64_t samples = 0;
    uint64_t bytes = 0;
    uint64_t outside = 0;   // samples not inside the input allocator's block
    uint64_t spanning = 0;  // samples over adjacent buffers of the block (the run is contiguous)
    const DMX::CSequentialAllocator* input = nullptr;
};

// A downstream input pin that checks where each sample's bytes lie and
// drops it.
class CountingSink : public FilterTest::SinkPin {
public:
    explicit CountingSink(Tally* tally) : SinkPin("counting sink"), tally_(tally) {}

protected:
    void OnSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        const LONG length = sample->GetActualDataLength();
        const bool viewed = SUCCEEDED(sample->GetPointer(&data)) && data != nullptr && length > 0;
        const int32_t first = viewed ? tally_->input->IndexOf(data) : -1;
        const int32_t last = first >= 0 ? tally_->input->IndexOf(data + length - 1) : -1;
        if (last < 0) {
            ++tally_->outside;
        } else if (first != last) {
            ++tally_->spanning;
        }
        ++tally_->samples;
        tally_->bytes += static_cast<uint64_t>(length > 0 ? length : 0);
    }

private:
    Tally* tally_;
};

// The filter connected upstream and downstream, undone on destruction.
class Road {
public:
    Road(const Bytes& source, Tally* tally) {
        HRESULT hr = S_OK;
        CUnknown* made = DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
        if (made == nullptr) return;
        made->NonDelegatingAddRef();
        filter_ = static_cast<DMX::DemuxerFilter*>(made);
        reader_ = new Host::MemoryAsyncReader(source.data(), source.size());
        sourcePin_ = new FilterTest::ReaderPin(reader_, FilterTest::ReaderPin::Allocator::Preferred);
        sourcePin_->AddRef();
        CMediaType stream(&MEDIATYPE_Stream);
        if (FAILED(filter_->InputPin()->ReceiveConnection(static_cast<IPin*>(sourcePin_), &stream))) return;
        connected_ = true;
        tally->input = filter_->InputPin()->SequentialAllocator();
        const uint32_t count = filter_->OutputPins()->GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            DMX::DemuxerPinOutput* pin = filter_->OutputPins()->GetPin(static_cast<int>(i));
            auto* sink = new CountingSink(tally);
            sink->AddRef();
            sinks_.push_back(sink);
            if (pin == nullptr || FAILED(pin->Connect(static_cast<IPin*>(sink), nullptr))) continue;
            pin->SetQueuedDelivery(false);
            pin->Active();
            ++pins_;
        }
    }
    ~Road() {
        if (connected_) {
            const uint32_t count = filter_->OutputPins()->GetCount();
            for (uint32_t i = 0; i < count; ++i) {
                DMX::DemuxerPinOutput* pin = filter_->OutputPins()->GetPin(static_cast<int>(i));
                if (pin == nullptr) continue;
                pin->Inactive();
                if (pin->IsConnected()) {
                    IPin* peer = nullptr;
                    if (SUCCEEDED(pin->ConnectedTo(&peer))) {
                        peer->Disconnect();
                        peer->Release();
                    }
                    pin->Disconnect();
                }
            }
            filter_->InputPin()->SequentialAllocator()->Decommit();
            filter_->InputPin()->Disconnect();
        }
        for (CountingSink* sink : sinks_) sink->Release();
        if (sourcePin_ != nullptr) sourcePin_->Release();
        if (reader_ != nullptr) reader_->Release();
        if (filter_ != nullptr) filter_->NonDelegatingRelease();
    }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    bool Connected() const { return connected_ && pins_ > 0; }

    // The pull thread's pass: each piece read into the next input buffer
    // (the reader's copy) and received. Returns the allocation count when
    // the first kSteadyFrom bytes were received.
    uint64_t Pass(const Bytes& source, bool* ok) {
        *ok = false;
        DMX::CSequentialAllocator* allocator = filter_->InputPin()->SequentialAllocator();
        if (FAILED(allocator->Commit())) return 0;
        uint64_t steadyFrom = Bench::AllocationCount();
        size_t position = 0;
        while (position < source.size()) {
            IMediaSample* sample = nullptr;
            if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0))) return 0;
            const size_t want = std::min({kPiece, source.size() - position, static_cast<size_t>(sample->GetSize())});
            BYTE* buffer = nullptr;
            if (FAILED(sample->GetPointer(&buffer)) || buffer == nullptr) {
                sample->Release();
                return 0;
            }
            std::memcpy(buffer, source.data() + position, want);
            sample->SetActualDataLength(static_cast<LONG>(want));
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(position) * UNITS;
            REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(position + want) * UNITS;
            sample->SetTime(&start, &stop);
            sample->SetDiscontinuity(position == 0 ? TRUE : FALSE);
            HRESULT hr = S_OK;
            {
                CAutoLock receive(filter_->ReceiveLock());
                hr = filter_->Receive(sample, start, 0);
            }
            sample->Release();
            if (position < kSteadyFrom && position + want >= kSteadyFrom) steadyFrom = Bench::AllocationCount();
            position += want;
            if (hr != S_OK) return 0;
        }
        filter_->OnEndOfStream();
        *ok = true;
        return steadyFrom;
    }

private:
    DMX::DemuxerFilter* filter_ = nullptr;
    Host::MemoryAsyncReader* reader_ = nullptr;
    FilterTest::ReaderPin* sourcePin_ = nullptr;
    std::vector<CountingSink*> sinks_;
    int pins_ = 0;
    bool connected_ = false;
};

void BM_DataRoad(benchmark::State& state) {
    const Bytes& source = Source();
    if (source.size() < kSteadyFrom) {
        state.SkipWithError("the source is too small");
        return;
    }
    uint64_t allocations = 0;
    uint64_t steady = 0;
    Tally last;
    uint64_t outside = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tally tally;
        auto road = std::make_unique<Road>(source, &tally);
        if (!road->Connected()) {
            state.SkipWithError("the source did not connect or made no pin");
            break;
        }
        state.ResumeTiming();
        bool ok = false;
        const uint64_t before = Bench::AllocationCount();
        const uint64_t steadyFrom = road->Pass(source, &ok);
        const uint64_t after = Bench::AllocationCount();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("the pass failed");
            break;
        }
        allocations = after - before;
        steady = after - steadyFrom;
        outside += tally.outside;
        last = tally;
        road.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["allocations_per_pass"] = static_cast<double>(allocations);
    state.counters["allocations_after_4MiB"] = static_cast<double>(steady);
    state.counters["samples_per_pass"] = static_cast<double>(last.samples);
    state.counters["sample_bytes_per_pass"] = static_cast<double>(last.bytes);
    state.counters["samples_outside_input"] = static_cast<double>(outside);
    state.counters["samples_over_two_buffers"] = static_cast<double>(last.spanning);
}
BENCHMARK(BM_DataRoad)->Unit(benchmark::kMillisecond);

}  // namespace
