// Feeds bytes in arbitrary chunks to the parse loop (by its callers' rules)
// and in arbitrary pieces to the in-place loop, over the toy format of the
// framework tests. Header byte 0 chooses the mode: odd values build a
// well-formed toy source and check that every chunking finds exactly its
// frames; even values parse the fuzzer's own bytes, checking only the loops'
// counters and that no header span leaves the input. Bit 2 adds long headers
// and a consumer that asks the loops to keep them when they are cut.

#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/framework/ToyFormat.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Loop = SPL::ParserProcessor<Toy::ToyParser, Toy::ToyConsumer, Toy::ToyStream>;
using InPlaceLoop = SPL::ParserProcessorInPlace<Toy::ToyParser, Toy::ToyConsumer, Toy::ToyStream>;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Chunks {
public:
    Chunks(uint32_t seed, uint32_t maxChunk) : state_(seed | 1), max_(maxChunk) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    size_t Size() { return 1 + Next() % max_; }

private:
    uint32_t state_;
    uint32_t max_;
};

// What an in-place loop's header spans must lie in: its buffer's bytes (which
// the buffer's block outlasts), or the piece being processed, which it scans
// where it lies.
struct InPlaceBounds {
    InPlaceLoop* loop = nullptr;
    const uint8_t* piece = nullptr;
    size_t pieceSize = 0;
};

bool Inside(const uint8_t* data, int32_t available, const uint8_t* begin, size_t size) {
    return begin != nullptr && data >= begin && data + available <= begin + size;
}

// Reads the first and last byte of every span a header is parsed from, so
// that an overstated span is seen by the address sanitizer; an in-place loop
// also checks the span against its buffer and its piece.
void CheckSpan(void* context, const uint8_t* data, int32_t available) {
    Require(data != nullptr && available > 0);
    volatile uint8_t touch = data[0];
    touch = data[available - 1];
    (void)touch;
    if (context != nullptr) {
        const auto& bounds = *static_cast<const InPlaceBounds*>(context);
        const auto& buffer = bounds.loop->GetBuffer();
        Require(Inside(data, available, buffer.GetReadPtr(), static_cast<size_t>(buffer.GetDataSize())) ||
                Inside(data, available, bounds.piece, bounds.pieceSize));
    }
}

void CheckCounters(const SPL::ParserProcessorBase& loop, size_t size) {
    Require(loop.GetProcessedSize() >= 0 && loop.GetProcessedSize() <= static_cast<int64_t>(size));
    Require(loop.GetSkipSize() >= 0);
    Require(loop.GetSkipSize() == 0 || loop.GetProcessedSize() == static_cast<int64_t>(size));
}

std::unique_ptr<Loop> RunLoop(const std::vector<uint8_t>& source, Chunks& chunks, Toy::ToyStream::Mode mode,
                              int32_t longestHeader) {
    auto loop = std::make_unique<Loop>();
    loop->GetConsumer().check = CheckSpan;
    loop->GetConsumer().longestHeader = longestHeader;
    loop->GetStream().mode = mode;
    Toy::FeedByCallerRules(
        *loop, source, [&chunks] { return chunks.Size(); },
        [&loop](const uint8_t*, size_t size) { CheckCounters(*loop, size); });
    return loop;
}

std::unique_ptr<InPlaceLoop> RunInPlace(const std::vector<uint8_t>& source, Chunks& chunks, bool disturb,
                                        int32_t longestHeader) {
    auto loop = std::make_unique<InPlaceLoop>();
    InPlaceBounds bounds;
    bounds.loop = loop.get();
    loop->GetConsumer().check = CheckSpan;
    loop->GetConsumer().longestHeader = longestHeader;
    loop->GetConsumer().checkContext = &bounds;
    loop->GetStream().mode = Toy::ToyStream::Mode::WholeFrames;
    uint64_t position = 0;
    for (size_t next = 0; next < source.size();) {
        const size_t count = std::min(chunks.Size(), source.size() - next);
        const std::vector<uint8_t> piece(source.begin() + static_cast<std::ptrdiff_t>(next),
                                         source.begin() + static_cast<std::ptrdiff_t>(next + count));
        const uint32_t roll = disturb ? chunks.Next() : 0;
        if (roll % 7 == 1) {
            position += roll % 5000;  // a gap in the source
        }
        bounds.piece = piece.data();
        bounds.pieceSize = count;
        loop->Process(position, piece.data(), static_cast<int32_t>(count), roll % 5 == 1, next == 0);
        bounds.piece = nullptr;
        Require(loop->GetOwedSkip() >= 0);
        if (roll % 31 == 3) {
            loop->ResetParsing();
        }
        next += count;
        position += count;
    }
    loop->Close();
    loop->GetConsumer().checkContext = nullptr;  // bounds goes out of scope
    return loop;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint8_t mode = data[0];
    const uint32_t seed = data[1] | (uint32_t{data[2]} << 8);
    const uint32_t maxChunk = 1u << (1 + (mode >> 4));
    std::vector<uint8_t> body(data + 3, data + size);
    const bool longHeaders = (mode & 4) != 0;
    const int32_t longest = longHeaders ? Toy::kLongHeaderSize : 0;

    if (mode & 1) {
        uint64_t mix = Toy::ToyStream::DigestOf(seed, body.data(), body.size());
        Toy::ToySourceBuilder builder(static_cast<uint32_t>(mix ^ (mix >> 32)));
        if (longHeaders) {
            builder.WithLongHeaders();
        }
        const Toy::ToySource source = builder.Mixed(64 + std::min<size_t>(size * 16, 100000));
        Chunks chunks(seed, maxChunk);
        const auto loop = RunLoop(source.bytes, chunks, Toy::ToyStream::Mode::PendingPayload, longest);
        Require(loop->GetStream().events == source.frames);
        Require(loop->GetStream().digest == source.digest);
        const auto inPlace = RunInPlace(source.bytes, chunks, false, longest);
        Require(inPlace->GetStream().events == source.frames);
        return 0;
    }

    Chunks chunks(seed, maxChunk);
    const auto mode2 = (mode & 2) ? Toy::ToyStream::Mode::WholeFrames : Toy::ToyStream::Mode::PendingPayload;
    RunLoop(body, chunks, mode2, longest);
    RunInPlace(body, chunks, true, longest);
    return 0;
}
