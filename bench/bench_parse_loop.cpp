// Throughput of the parse loops over 64 MiB of a fixed-stride toy format
// (188-byte frames, each consumed whole by the stream). The loops must not
// allocate or copy per event; the "allocations" counter shows what one pass
// allocated.

#include "bench/CountingAllocator.h"
#include "bench/PumpedFeed.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/framework/ToyFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr size_t kSourceSize = 64u << 20;
constexpr size_t kPump = 0x10000;
constexpr size_t kPiece = 184;

class FrameCounter : public SPL::BaseStream, public SPL::BaseEventConsumer {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        auto* frame = dynamic_cast<SPL::BaseEventParser<Toy::ToyHeader>*>(event);
        if (frame == nullptr) {
            return false;
        }
        ++frames;
        info->consumed = frame->GetHeader()->frameSize;
        return true;
    }
    bool OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) override { return true; }
    void Reset() override { frames = 0; }

    uint64_t frames = 0;
};

using Loop = SPL::ParserProcessor<Toy::ToyParser, Toy::ToyConsumer, FrameCounter>;
using InPlaceLoop = SPL::ParserProcessorInPlace<Toy::ToyParser, Toy::ToyConsumer, FrameCounter>;

const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> source = [] {
        std::vector<uint8_t> bytes(kSourceSize, 0);
        for (size_t at = 0; at + Toy::kFixedSize <= bytes.size(); at += Toy::kFixedSize) {
            bytes[at] = Toy::kSync0;
            bytes[at + 1] = Toy::kSync1;
            bytes[at + 2] = Toy::Kind_Fixed;
            for (size_t i = 3; i < Toy::kFixedSize; ++i) {
                bytes[at + i] = static_cast<uint8_t>(at + i);
            }
        }
        return bytes;
    }();
    return source;
}

void Report(benchmark::State& state, uint64_t frames, uint64_t allocated) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSourceSize));
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocations"] = static_cast<double>(allocated);
}

// Times passes of feed(loop), each from a reset loop, and reports the
// frames and allocations of the last one.
template <typename LoopType, typename Feed>
void MeasurePasses(benchmark::State& state, Feed&& feed) {
    auto loop = std::make_unique<LoopType>();
    uint64_t frames = 0;
    uint64_t allocated = 0;
    for (auto _ : state) {
        loop->Reset();
        const uint64_t before = Bench::AllocationCount();
        feed(*loop);
        allocated = Bench::AllocationCount() - before;
        frames = loop->GetStream().frames;
    }
    Report(state, frames, allocated);
}

// One call over the whole source, then its tail as the end of input.
void BM_ParseLoopWholeBuffer(benchmark::State& state) {
    const auto& source = Source();
    MeasurePasses<Loop>(state, [&source](Loop& loop) {
        loop.Process(0, source.data(), static_cast<int32_t>(source.size()), false, false);
        const auto done = static_cast<size_t>(loop.GetProcessedSize());
        loop.ProcessEndOfInput(done, source.data() + done, static_cast<int32_t>(source.size() - done), false, false);
    });
}
BENCHMARK(BM_ParseLoopWholeBuffer)->Unit(benchmark::kMillisecond);

// The data parser's way: 64 KiB more per call behind the kept bytes, which are
// presented again in place (no copy).
void BM_ParseLoopPumped(benchmark::State& state) {
    const auto& source = Source();
    MeasurePasses<Loop>(state, [&source](Loop& loop) { Bench::FeedPumped(loop, source, kPump); });
}
BENCHMARK(BM_ParseLoopPumped)->Unit(benchmark::kMillisecond);

// Payload pieces the size of a transport packet's payload into the in-place
// loop, which joins them in its block buffer.
void BM_InPlaceLoopPieces(benchmark::State& state) {
    const auto& source = Source();
    MeasurePasses<InPlaceLoop>(state, [&source](InPlaceLoop& loop) {
        for (size_t at = 0; at < source.size(); at += kPiece) {
            const size_t count = std::min(kPiece, source.size() - at);
            loop.Process(at, source.data() + at, static_cast<int32_t>(count), false, false);
        }
        loop.ProcessEndOfInput(source.size(), nullptr, 0, false, false);
    });
}
BENCHMARK(BM_InPlaceLoopPieces)->Unit(benchmark::kMillisecond);

}  // namespace
