/*
 * Checks a parse loop that keeps unfinished bytes in its own buffer, so its callers hand over each
 * input once and never repeat a tail. Inputs are mostly zeros with sync patterns at chosen
 * offsets; Feed passes them on, the recording stream answers each event from a queue, and
 * EventPositions reads back what was reported. Between calls the loop carries two things, the kept
 * bytes and a count of owed bytes to drop from later input, and the tests follow both. Stream
 * positions often jump between feeds on purpose, so an event credited to the wrong input gives a
 * visibly wrong number.
 */
#include "parser/framework/ParserProcessorInPlace.h"

#include "tests/parser/framework/FrameworkTestDoubles.h"
#include "tests/parser/framework/ToyFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using FrameworkTest::Answer;
using FrameworkTest::Call;
using FrameworkTest::RecordingStream;

using InPlaceLoop = SPL::ParserProcessorInPlace<Toy::ToyParser, Toy::ToyConsumer, RecordingStream>;
using PlainLoop = SPL::ParserProcessor<Toy::ToyParser, Toy::ToyConsumer, RecordingStream>;

std::vector<uint8_t> Input(size_t size, std::vector<std::pair<size_t, uint8_t>> syncs = {}) {
    std::vector<uint8_t> bytes(size, 0);
    for (auto [offset, kind] : syncs) {
        // A pattern takes three bytes and the indexing is unchecked, so offset + 2 must stay below
        // size. Tests that split a pattern across two inputs write its bytes by hand.
        bytes[offset] = Toy::kSync0;
        bytes[offset + 1] = Toy::kSync1;
        bytes[offset + 2] = kind;
    }
    return bytes;
}

// The loop is large (its buffer is a member), so tests keep it on the heap.
std::unique_ptr<InPlaceLoop> NewLoop() {
    return std::make_unique<InPlaceLoop>();
}

// Goes through Process, not ProcessEndOfInput, so the last 8 bytes stay in the buffer untested.
void Feed(InPlaceLoop& loop, uint64_t position, const std::vector<uint8_t>& input, bool discontinuity = false) {
    loop.Process(position, input.data(), static_cast<int32_t>(input.size()), discontinuity, false);
}

std::vector<uint64_t> EventPositions(InPlaceLoop& loop) {
    std::vector<uint64_t> positions;
    // The stream's record is not cleared between feeds, so the result covers the loop's whole life
    // and expectations list earlier events too.
    for (const Call& call : loop.GetStream().CallsOf(Call::Event)) {
        positions.push_back(call.position);
    }
    return positions;
}

TEST(ParserProcessorInPlaceTest, SplitHeaderKeepsThePositionOfItsFirstByte) {
    auto loop = NewLoop();
    auto first = Input(40);
    first[38] = Toy::kSync0;
    first[39] = Toy::kSync1;
    auto second = Input(40);
    second[0] = Toy::Kind_Short;
    Feed(*loop, 1000, first);
    EXPECT_TRUE(EventPositions(*loop).empty());
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 8);  // the untested tail
    Feed(*loop, 90000, second);
    // The kept tail is bytes 32 to 39 of the first input, with the sync at 38. The position is
    // therefore 1000 + 38, although the byte that completes the pattern arrived at 90000.
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{1038});
}

TEST(ParserProcessorInPlaceTest, CutHeaderIsKeptFromItsSyncUntilItIsWhole) {
    // With 0 the refusal is final and only the 8-byte tail stays, which starts at offset 32, past
    // the sync at 20. With the long size the loop keeps all 20 bytes from the sync on.
    for (int32_t longest : {0, Toy::kLongHeaderSize}) {
        SCOPED_TRACE(longest);
        auto loop = NewLoop();
        loop->GetConsumer().longestHeader = longest;
        loop->GetStream().eventAnswers = {{32}};
        // The sync has 20 bytes behind it, more than the untested tail.
        Feed(*loop, 1000, Input(40, {{20, Toy::Kind_Long}}));
        EXPECT_EQ(loop->GetBuffer().GetDataSize(), longest == 0 ? 8 : 20);
        // Two small pieces bring the kept header to 20 + 6 + 6 = 32 bytes, its full size; after
        // the first one it is still cut and must be kept again.
        Feed(*loop, 70000, Input(6));
        Feed(*loop, 80000, Input(6));
        Feed(*loop, 90000, Input(40));
        EXPECT_EQ(EventPositions(*loop), longest == 0 ? std::vector<uint64_t>{} : std::vector<uint64_t>{1020});
    }
}

TEST(ParserProcessorInPlaceTest, CutHeaderAtTheEndOfInputIsRefusedForGood) {
    auto loop = NewLoop();
    loop->GetConsumer().longestHeader = Toy::kLongHeaderSize;
    Feed(*loop, 0, Input(40, {{20, Toy::Kind_Long}}));
    // Two bytes short of whole when the input ends.
    const auto last = Input(10, {{5, Toy::Kind_Short}});
    loop->ProcessEndOfInput(40, last.data(), 10, false, false);
    // The 20 kept bytes and these 10 make 30 of the 32 needed. The scan then goes on behind the
    // refused sync and finds the short one at 40 + 5.
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{45});
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
}

TEST(ParserProcessorInPlaceTest, EventPositionComesFromTheBlockThatHoldsIt) {
    auto loop = NewLoop();
    Feed(*loop, 1000, Input(20));                           // 8 bytes stay: offsets 0-7 of the buffer
    Feed(*loop, 50000, Input(30, {{5, Toy::Kind_Short}}));  // buffer offset 13
    // Buffer offset 13 less the 8 kept bytes is offset 5 of the second input, hence 50000 + 5 and
    // not a distance counted from 1000.
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{50005});
}

TEST(ParserProcessorInPlaceTest, EventReachingIntoTheNextInputIsSkippedThere) {
    auto loop = NewLoop();
    // A 188-byte frame with 88 bytes in this input: 100 more are owed.
    loop->GetStream().eventAnswers = {{188}, {4}};
    Feed(*loop, 0, Input(100, {{12, Toy::Kind_Fixed}}));
    EXPECT_EQ(loop->GetOwedSkip(), 100);
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
    // The owed bytes hold a sync pattern that must not be scanned.
    Feed(*loop, 100, Input(150, {{50, Toy::Kind_Short}, {110, Toy::Kind_Short}}));
    EXPECT_EQ(loop->GetOwedSkip(), 0);
    // The first 100 bytes of the second input are dropped unread, which hides the sync at 50; the
    // one at 110 lies behind them, at 100 + 110.
    EXPECT_EQ(EventPositions(*loop), (std::vector<uint64_t>{12, 210}));
}

TEST(ParserProcessorInPlaceTest, OwedSkipLargerThanTheInputDropsItWhole) {
    auto loop = NewLoop();
    loop->GetStream().eventAnswers = {{5000}};
    Feed(*loop, 0, Input(100, {{0, Toy::Kind_Fixed}}));
    // 5000 taken less the 100 present leaves 4900 owed; the next input pays 1000 of it and is not
    // scanned.
    EXPECT_EQ(loop->GetOwedSkip(), 4900);
    Feed(*loop, 100, Input(1000, {{10, Toy::Kind_Short}}));
    EXPECT_EQ(loop->GetOwedSkip(), 3900);
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
    EXPECT_EQ(EventPositions(*loop).size(), 1u);
}

TEST(ParserProcessorInPlaceTest, ResetParsingKeepsTailAndOwedSkipResetClearsThem) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "Reset" : "ResetParsing");
        auto loop = NewLoop();
        loop->GetStream().eventAnswers = {{300}};
        Feed(*loop, 0, Input(100, {{0, Toy::Kind_Fixed}}));
        // The event owes 300 - 100 = 200 bytes, so this input pays the debt in full and its last
        // 50 bytes are scanned.
        Feed(*loop, 100, Input(250));
        ASSERT_EQ(loop->GetOwedSkip(), 0);
        loop->GetStream().eventAnswers = {{300}};
        Feed(*loop, 350, Input(100, {{0, Toy::Kind_Fixed}}));
        // Again 200 are owed, and 30 bytes pay only part: 170 remain for the reset to keep or
        // clear.
        Feed(*loop, 450, Input(30));
        ASSERT_EQ(loop->GetOwedSkip(), 170);
        if (full) {
            loop->Reset();
        } else {
            loop->ResetParsing();
        }
        EXPECT_EQ(loop->GetOwedSkip(), full ? 0 : 170);
        EXPECT_EQ(loop->GetStream().resets, full ? 1 : 0);
    }
    // The tail needs a run of its own, because an owed skip leaves nothing in the buffer to look
    // at.
    auto loop = NewLoop();
    Feed(*loop, 0, Input(20));
    loop->ResetParsing();
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 8);
    loop->Reset();
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
}

TEST(ParserProcessorInPlaceTest, EmptyInputChangesNothing) {
    auto loop = NewLoop();
    Feed(*loop, 0, Input(20));
    // The discontinuity flag is set on purpose: with a size of 0 it must not drop the tail,
    // whether the pointer is null or not.
    loop->Process(20, nullptr, 0, true, false);
    loop->Process(20, Input(1).data(), 0, true, false);
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 8);
}

TEST(ParserProcessorInPlaceTest, DiscontinuityDropsTheTailAndTheOwedSkip) {
    auto loop = NewLoop();
    auto first = Input(40);
    first[38] = Toy::kSync0;
    first[39] = Toy::kSync1;
    Feed(*loop, 0, first);
    auto second = Input(40, {{20, Toy::Kind_Short}});
    second[0] = Toy::Kind_Short;
    Feed(*loop, 5000, second, true);
    // The stale A5 5A does not join the new 03: only the real frame is found.
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{5020});

    loop->GetStream().eventAnswers = {{1000}};
    Feed(*loop, 9000, Input(100, {{0, Toy::Kind_Fixed}}));
    ASSERT_EQ(loop->GetOwedSkip(), 900);
    // If the 900 owed bytes survived the jump, they would swallow this 40-byte input and its sync.
    Feed(*loop, 20000, Input(40, {{0, Toy::Kind_Short}}), true);
    EXPECT_EQ(loop->GetOwedSkip(), 0);
    EXPECT_EQ(EventPositions(*loop).back(), 20000u);
}

TEST(ParserProcessorInPlaceTest, DroppedPieceDropsTheTailToo) {
    auto loop = NewLoop();
    auto first = Input(40);
    first[38] = Toy::kSync0;
    first[39] = Toy::kSync1;
    Feed(*loop, 0, first);
    Feed(*loop, 40, Input(InPlaceLoop::kBufferCapacity));  // does not fit beside the tail
    // The tail has to go with the piece: the bytes that followed it are lost, and the two sync
    // bytes it ends with would otherwise join the first byte of the next input into a false event.
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
    auto next = Input(40, {{20, Toy::Kind_Short}});
    next[0] = Toy::Kind_Short;
    Feed(*loop, 2000000, next);
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{2000020});
}

TEST(ParserProcessorInPlaceTest, ServesNoPendingPayloadAndReportsNoUnparsedData) {
    auto loop = NewLoop();
    RecordingStream& stream = loop->GetStream();
    // The answer names the stream itself as consumer of 1000 more bytes, which the plain loop
    // would serve with the next input.
    stream.eventAnswers = {{4, true, 1000, &stream}};
    Feed(*loop, 0, Input(50, {{10, Toy::Kind_Short}}));
    Feed(*loop, 50, Input(50));
    EXPECT_TRUE(stream.CallsOf(Call::Data).empty());
    EXPECT_TRUE(stream.CallsOf(Call::Unparsed).empty());
    EXPECT_EQ(loop->GetSkipSize(), 0);
    EXPECT_EQ(loop->GetConsumedEnd(), 0);
}

TEST(ParserProcessorInPlaceTest, CloseParsesTheTailAndReleasesTheMemory) {
    auto loop = NewLoop();
    auto input = Input(40, {{10, Toy::Kind_Short}, {34, Toy::Kind_Short}});
    loop->GetStream().eventAnswers = {{4}, {4}};
    Feed(*loop, 0, input);
    // The second sync, at 34, is in the tail that starts at 32, so it waits for Close to test it.
    EXPECT_EQ(EventPositions(*loop), std::vector<uint64_t>{10});
    loop->Close();
    EXPECT_EQ(EventPositions(*loop), (std::vector<uint64_t>{10, 34}));
    EXPECT_EQ(loop->GetStream().closes, 1);
    EXPECT_EQ(loop->GetBuffer().GetCapacity(), 0u);

    // A closed loop can be fed again and gets its full buffer back. The debt of 500 - 40 = 460
    // bytes outlives the second Close, unlike a Reset.
    loop->GetStream().eventAnswers = {{500}};
    Feed(*loop, 100, Input(40, {{0, Toy::Kind_Fixed}}));
    EXPECT_EQ(loop->GetBuffer().GetCapacity(), InPlaceLoop::kBufferCapacity);
    loop->Close();
    EXPECT_EQ(loop->GetOwedSkip(), 460);
}

TEST(ParserProcessorInPlaceTest, EndOfInputParsesTheLastBytes) {
    auto loop = NewLoop();
    loop->GetStream().eventAnswers = {{4}, {4}};
    // The sync at 16 is past offset 12, where the tail of a 20-byte input begins, so Process would
    // not report it.
    const auto input = Input(20, {{0, Toy::Kind_Short}, {16, Toy::Kind_Short}});
    loop->ProcessEndOfInput(300, input.data(), 20, false, false);
    EXPECT_EQ(EventPositions(*loop), (std::vector<uint64_t>{300, 316}));
    EXPECT_EQ(loop->GetBuffer().GetDataSize(), 0);
}

TEST(ParserProcessorInPlaceTest, CreateNewGivesAPlainLoop) {
    auto loop = NewLoop();
    auto fresh = loop->CreateNew();
    EXPECT_NE(dynamic_cast<PlainLoop*>(fresh.get()), nullptr);
    // The first cast alone would also accept a type derived from the plain loop, so this one rules
    // out an in-place copy.
    EXPECT_EQ(dynamic_cast<InPlaceLoop*>(fresh.get()), nullptr);
}

}  // namespace
