// The same source fed to a parse loop in inputs of any size, following the
// callers' rules, must give the same events at the same stream positions as
// the whole source at once, and those must be the frames the source holds.

#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include "tests/parser/framework/ToyFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Loop = SPL::ParserProcessor<Toy::ToyParser, Toy::ToyConsumer, Toy::ToyStream>;
using InPlaceLoop = SPL::ParserProcessorInPlace<Toy::ToyParser, Toy::ToyConsumer, Toy::ToyStream>;

// The sizes lie on both sides of the 8 bytes the loop leaves untested: a piece of 1 or 7 bytes is
// shorter than that tail, so alone it is never enough for a sync test.
const size_t kChunks[] = {1, 7, 188, 4096, 65536};

class ChunkingTest : public ::testing::TestWithParam<uint32_t> {
protected:
    static Toy::ToySource Source(uint32_t seed) { return Toy::ToySourceBuilder(seed).Mixed(300000); }
};

TEST_P(ChunkingTest, ParseLoopGivesTheSameEventsForEveryChunkSize) {
    const Toy::ToySource source = Source(GetParam());
    // Without this count a source lacking one kind would still pass the comparisons below, and
    // they would prove nothing about that kind.
    for (uint8_t kind : {Toy::Kind_Fixed, Toy::Kind_Payload, Toy::Kind_Short, Toy::Kind_Skipped}) {
        EXPECT_GT(std::count_if(source.frames.begin(), source.frames.end(),
                                [kind](const Toy::ToyEvent& frame) { return frame.kind == kind; }),
                  10)
            << int{kind};
    }
    for (size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        // A fresh loop for each size, because counters and pending payload live on between calls
        // and would leak into the next run.
        Loop loop;
        Toy::FeedByCallerRules(loop, source.bytes, chunk);
        const Toy::ToyStream& stream = loop.GetStream();
        // Compared with the frames the builder noted, not with another run, so a mistake common to
        // all chunk sizes still shows.
        EXPECT_EQ(stream.events, source.frames);
        EXPECT_EQ(stream.digestedBytes, source.digestedBytes);
        EXPECT_EQ(stream.digest, source.digest);
    }
}

TEST_P(ChunkingTest, WholeSourceAtOnceGivesTheFrames) {
    const Toy::ToySource source = Source(GetParam());
    Loop loop;
    // Process would leave the last 8 bytes untested, so the single call has to be the end-of-input
    // one. Position 0 makes stream positions equal to offsets in the source.
    loop.ProcessEndOfInput(0, source.bytes.data(), static_cast<int32_t>(source.bytes.size()), false, false);
    EXPECT_EQ(loop.GetStream().events, source.frames);
    EXPECT_EQ(loop.GetStream().digest, source.digest);
}

TEST_P(ChunkingTest, InPlaceLoopGivesTheSameEventsForEveryPieceSize) {
    const Toy::ToySource source = Source(GetParam());
    for (size_t piece : kChunks) {
        SCOPED_TRACE(piece);
        auto loop = std::make_unique<InPlaceLoop>();
        // Set before the first piece arrives: the in-place loop does not call back with pending
        // payload, so the stream cannot rely on that here.
        loop->GetStream().mode = Toy::ToyStream::Mode::WholeFrames;
        Toy::FeedInPieces(*loop, source.bytes, piece);
        EXPECT_EQ(loop->GetStream().events, source.frames);
    }
}

// Long headers, longer than what the parser guarantees, from a consumer
// that reports them as cut: no chunking loses one.
TEST_P(ChunkingTest, HeadersLongerThanTheMinimumRemainingAreNeverLost) {
    const Toy::ToySource source = Toy::ToySourceBuilder(GetParam()).WithLongHeaders().Mixed(200000);
    EXPECT_GT(std::count_if(source.frames.begin(), source.frames.end(),
                            [](const Toy::ToyEvent& frame) { return frame.kind == Toy::Kind_Long; }),
              10);
    for (size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        Loop loop;
        // Must be set before feeding. At 0 the refusal of a cut long header is final, and an input
        // without events is then passed over up to its last 8 bytes, sync included.
        loop.GetConsumer().longestHeader = Toy::kLongHeaderSize;
        Toy::FeedByCallerRules(loop, source.bytes, chunk);
        EXPECT_EQ(loop.GetStream().events, source.frames);
        EXPECT_EQ(loop.GetStream().digest, source.digest);

        auto inPlace = std::make_unique<InPlaceLoop>();
        inPlace->GetConsumer().longestHeader = Toy::kLongHeaderSize;
        inPlace->GetStream().mode = Toy::ToyStream::Mode::WholeFrames;
        Toy::FeedInPieces(*inPlace, source.bytes, chunk);
        EXPECT_EQ(inPlace->GetStream().events, source.frames);
    }
}

// Three seeds times the four TEST_P bodies above make 12 tests.
INSTANTIATE_TEST_SUITE_P(Seeds, ChunkingTest, ::testing::Values(1u, 2u, 3u));

TEST(ChunkingEdgeTest, LastFrameOfTheSourceIsNotLost) {
    Toy::ToySourceBuilder builder(7);
    builder.Fixed();
    // A short header is recognised with just 4 bytes left, which is inside the untested tail, so
    // this frame turns up only once the end of input is signalled.
    builder.Short();
    const Toy::ToySource source = builder.Take();
    for (size_t chunk : kChunks) {
        SCOPED_TRACE(chunk);
        Loop loop;
        Toy::FeedByCallerRules(loop, source.bytes, chunk);
        EXPECT_EQ(loop.GetStream().events, source.frames);
        auto inPlace = std::make_unique<InPlaceLoop>();
        inPlace->GetStream().mode = Toy::ToyStream::Mode::WholeFrames;
        Toy::FeedInPieces(*inPlace, source.bytes, chunk);
        EXPECT_EQ(inPlace->GetStream().events, source.frames);
    }
}

}  // namespace
