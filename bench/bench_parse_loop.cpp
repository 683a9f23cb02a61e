// Throughput of the parse loops over 64 MiB of a fixed-stride toy format
// (188-byte frames, each consumed whole by the stream). The loops must not
// allocate or copy per event; the "allocations" counter shows what one pass
// allocated.

#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/framework/ToyFormat.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Counting replacements of the global allocation functions. GCC takes the
// malloc/free pair inside them for a mismatch with new/delete once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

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

// One call over the whole source, then its tail as the end of input.
void BM_ParseLoopWholeBuffer(benchmark::State& state) {
    const auto& source = Source();
    auto loop = std::make_unique<Loop>();
    uint64_t frames = 0;
    uint64_t allocated = 0;
    for (auto _ : state) {
        loop->Reset();
        const uint64_t before = allocations.load();
        loop->Process(0, source.data(), static_cast<int32_t>(source.size()), false, false);
        const auto done = static_cast<size_t>(loop->GetProcessedSize());
        loop->ProcessEndOfInput(done, source.data() + done, static_cast<int32_t>(source.size() - done), false, false);
        allocated = allocations.load() - before;
        frames = loop->GetStream().frames;
    }
    Report(state, frames, allocated);
}
BENCHMARK(BM_ParseLoopWholeBuffer)->Unit(benchmark::kMillisecond);

// The data parser's way: 64 KiB more per call behind the kept bytes, which are
// presented again in place (no copy).
void BM_ParseLoopPumped(benchmark::State& state) {
    const auto& source = Source();
    auto loop = std::make_unique<Loop>();
    uint64_t frames = 0;
    uint64_t allocated = 0;
    for (auto _ : state) {
        loop->Reset();
        const uint64_t before = allocations.load();
        size_t start = 0;
        size_t end = 0;
        while (end < source.size()) {
            end = std::min(end + kPump, source.size());
            loop->Process(start, source.data() + start, static_cast<int32_t>(end - start), false, false);
            if (loop->GetSkipSize() > 0) {
                start = end = std::min(end + static_cast<size_t>(loop->GetSkipSize()), source.size());
            } else {
                start += static_cast<size_t>(loop->GetProcessedSize());
            }
        }
        loop->ProcessEndOfInput(start, source.data() + start, static_cast<int32_t>(end - start), false, false);
        allocated = allocations.load() - before;
        frames = loop->GetStream().frames;
    }
    Report(state, frames, allocated);
}
BENCHMARK(BM_ParseLoopPumped)->Unit(benchmark::kMillisecond);

// Payload pieces the size of a transport packet's payload into the in-place
// loop, which joins them in its block buffer.
void BM_InPlaceLoopPieces(benchmark::State& state) {
    const auto& source = Source();
    auto loop = std::make_unique<InPlaceLoop>();
    uint64_t frames = 0;
    uint64_t allocated = 0;
    for (auto _ : state) {
        loop->Reset();
        const uint64_t before = allocations.load();
        for (size_t at = 0; at < source.size(); at += kPiece) {
            const size_t count = std::min(kPiece, source.size() - at);
            loop->Process(at, source.data() + at, static_cast<int32_t>(count), false, false);
        }
        loop->ProcessEndOfInput(source.size(), nullptr, 0, false, false);
        allocated = allocations.load() - before;
        frames = loop->GetStream().frames;
    }
    Report(state, frames, allocated);
}
BENCHMARK(BM_InPlaceLoopPieces)->Unit(benchmark::kMillisecond);

}  // namespace
