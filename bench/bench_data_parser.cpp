// The data parser's playback over a 100 MiB transport stream in memory
// (SyntheticTransportStream.h), against the bare library loop it drives.
// Each iteration opens the parser over an in-memory reader (untimed), then
// hands it the source in runs of 64 KiB the receive path's way: what a call
// leaves is presented again, in place, with the next 64 KiB; the tail goes
// to the end of input. The bare loop gets the same runs directly. The
// counters show the allocations per call of each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/PumpedFeed.h"
#include "bench/SyntheticTransportStream.h"
#include "filter/DataParser.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/containers/ts/TSTransportStreamParser.h"
#include "parser/containers/ts/TSTransportStreamParserConsumer.h"
#include "parser/framework/ParserProcessor.h"
#include "platform/host/MemoryAsyncReader.h"

namespace {

using Bench::SyntheticTS::Bytes;
using Bench::SyntheticTS::Source;

constexpr size_t kRun = 0x10000;

using Loop = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                  SPL_TS::TSTransportStream>;

// Runs of kRun new bytes behind what the last call left; returns the calls.
uint64_t Play(DMX::DataParser& parser, const Bytes& source) {
    uint64_t calls = 0;
    size_t head = 0;
    size_t end = 0;
    while (end < source.size()) {
        end = std::min(end + kRun, source.size());
        int64_t count = static_cast<int64_t>(end - head);
        parser.ProcessReceived(static_cast<int64_t>(head), source.data() + head, &count, false);
        head += static_cast<size_t>(count);
        ++calls;
    }
    parser.ProcessEndOfInput(static_cast<int64_t>(head), source.data() + head, static_cast<int64_t>(end - head), false);
    return calls;
}

void BM_DataParserProcessReceived(benchmark::State& state) {
    const Bytes& source = Source();
    uint64_t calls = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* reader = new Host::MemoryAsyncReader(source.data(), source.size());
        auto parser = std::make_unique<DMX::DataParser>(nullptr);
        if (parser->Open(reader, 0) != S_OK) state.SkipWithError("the source did not open");
        state.ResumeTiming();
        const uint64_t before = Bench::AllocationCount();
        calls = Play(*parser, source);
        allocations = Bench::AllocationCount() - before;
        state.PauseTiming();
        parser.reset();
        reader->Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["allocations_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls);
}
BENCHMARK(BM_DataParserProcessReceived)->Unit(benchmark::kMillisecond);

// The same runs straight into the library's loop, its streams found the same way.
void BM_BareLibraryLoop(benchmark::State& state) {
    const Bytes& source = Source();
    uint64_t allocations = 0;
    const uint64_t calls = (source.size() + kRun - 1) / kRun;
    for (auto _ : state) {
        state.PauseTiming();
        auto loop = std::make_unique<Loop>();
        loop->GetParser().SetWindow(188);
        loop->GetConsumer().SetPacketSize(188);
        Bench::FeedPumped(*loop, Bytes(source.begin(), source.begin() + 0x40000), kRun);
        loop->GetStream().DetectAll(true);
        loop->GetStream().CreateDetectedStreams();
        loop->Reset();
        state.ResumeTiming();
        const uint64_t before = Bench::AllocationCount();
        Bench::FeedPumped(*loop, source, kRun);
        allocations = Bench::AllocationCount() - before;
        state.PauseTiming();
        loop.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["allocations_per_call"] = static_cast<double>(allocations) / static_cast<double>(calls);
}
BENCHMARK(BM_BareLibraryLoop)->Unit(benchmark::kMillisecond);

}  // namespace
