/*
 * Checks the parse loop that works directly on the caller's memory: one call takes one input,
 * serves pending payload first, then searches for syncs and passes each accepted header to the
 * stream as an event. The recording stream answers from queues filled before the call, and these
 * answers steer how far the loop moves on. After the call its counters tell the caller which bytes
 * to present again, as the loop itself stores none. What does last between calls is the consume
 * record with the pending consumer and its remaining bytes, so tests that need it start with
 * AnnouncePending.
 */
#include "parser/framework/ParserProcessor.h"

#include "tests/parser/framework/FrameworkTestDoubles.h"
#include "tests/parser/framework/ToyFormat.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using FrameworkTest::Answer;
using FrameworkTest::Call;
using FrameworkTest::RecordingListener;
using FrameworkTest::RecordingStream;
using FrameworkTest::RefusingConsumer;

using Loop = SPL::ParserProcessor<Toy::ToyParser, Toy::ToyConsumer, RecordingStream>;

// Not zero, so an offset reported without its base cannot pass for a stream position.
constexpr uint64_t kBase = 100000;  // stream position of every first input

// size zero bytes with a toy sync of the given kind at each offset.
std::vector<uint8_t> Input(size_t size, std::vector<std::pair<size_t, uint8_t>> syncs = {}) {
    std::vector<uint8_t> bytes(size, 0);
    for (auto [offset, kind] : syncs) {
        // Three bytes are written without a bounds check, so offset + 2 must stay below size.
        bytes[offset] = Toy::kSync0;
        bytes[offset + 1] = Toy::kSync1;
        bytes[offset + 2] = kind;
    }
    return bytes;
}

std::vector<uint64_t> Positions(const std::vector<Call>& calls) {
    std::vector<uint64_t> positions;
    for (const Call& call : calls) {
        positions.push_back(call.position);
    }
    return positions;
}

// One input and what the loop must report after it. processed is what the caller may drop and
// stops at the input's end; consumedEnd is where the stream's consumption ends, counted from the
// start of the input, and may lie beyond it. An event at 10 taking 188 bytes of a 100-byte input
// gives processed 100 and consumedEnd 198.
struct CounterCase {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<int32_t> consumed;  // the stream's answer per event
    int64_t processed;
    int64_t skip;
    int64_t consumedEnd;
    std::vector<uint64_t> events;  // offsets in the input
    std::vector<int64_t> unparsed;  // sizes of OnUnparsedData calls
};

TEST(ParserProcessorTest, CountersOfASingleInput) {
    using Toy::Kind_Fixed;
    using Toy::Kind_Long;
    using Toy::Kind_Refused;
    // Without an event, processed is the size less the 8-byte tail: 40 gives 32. With events it
    // stops where the last one ended, so the 400-byte input gives 10 + 188 = 198 and not 392,
    // though no sync follows. A sync refused after an event holds processed at that sync (60)
    // while consumedEnd stays at the event's end (40). In an input without events a refused sync
    // holds nothing back.
    const CounterCase cases[] = {
        {"no sync: all but the untested tail", Input(40), {}, 32, 0, 32, {}, {32}},
        {"not longer than minimum remaining", Input(8), {}, 0, 0, 0, {}, {0}},
        {"event consumed inside the input", Input(400, {{10, Kind_Fixed}}), {188}, 198, 0, 198, {10}, {}},
        {"event consumed past the input", Input(100, {{10, Kind_Fixed}}), {188}, 100, 0, 198, {10}, {}},
        {"event consuming nothing: kept from its sync", Input(100, {{10, Kind_Fixed}}), {0}, 10, 0, 0, {10}, {}},
        {"two events, the last consuming nothing", Input(300, {{0, Kind_Fixed}, {50, Kind_Fixed}}), {20, 0}, 50, 0, 20,
         {0, 50}, {}},
        {"header refused for lack of bytes after an event", Input(80, {{0, Kind_Fixed}, {60, Kind_Long}}), {40}, 60, 0,
         40, {0}, {}},
        {"refused sync after the last event", Input(80, {{0, Kind_Fixed}, {60, Kind_Refused}}), {40}, 60, 0, 40, {0},
         {}},
        {"only refused syncs count as no event", Input(50, {{20, Kind_Long}}), {}, 42, 0, 42, {}, {42}},
        {"sync in the untested tail", Input(300, {{0, Kind_Fixed}, {295, Kind_Fixed}}), {188}, 188, 0, 188, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        for (int32_t consumed : c.consumed) {
            // Only the consumed count is given, so these answers announce no pending payload that
            // could change the next call.
            loop.GetStream().eventAnswers.push_back({consumed});
        }
        EXPECT_TRUE(loop.Process(kBase, c.input.data(), static_cast<int32_t>(c.input.size()), false, false));
        EXPECT_EQ(loop.GetProcessedSize(), c.processed);
        EXPECT_EQ(loop.GetSkipSize(), c.skip);
        EXPECT_EQ(loop.GetConsumedEnd(), c.consumedEnd);
        std::vector<uint64_t> events;
        for (const Call& call : loop.GetStream().CallsOf(Call::Event)) {
            events.push_back(call.position - kBase);
            // The event must point into the caller's own input: this loop hands on the memory it
            // was given instead of a copy.
            EXPECT_EQ(call.data, c.input.data() + (call.position - kBase));
            // An event spans everything from its sync to the input's end.
            EXPECT_EQ(static_cast<uint64_t>(call.size), c.input.size() - (call.position - kBase));
        }
        EXPECT_EQ(events, c.events);
        std::vector<int64_t> unparsed;
        for (const Call& call : loop.GetStream().CallsOf(Call::Unparsed)) {
            unparsed.push_back(call.size);
            // Unparsed data is reported from the first byte of the input, and only in the cases
            // without an event.
            EXPECT_EQ(call.position, kBase);
            EXPECT_EQ(call.data, c.input.data());
        }
        EXPECT_EQ(unparsed, c.unparsed);
        // The count in the record is cleared by the end of the call; a leftover would be taken for
        // consumption in the next one.
        EXPECT_EQ(loop.GetConsumeInfo().consumed, 0);
    }
}

TEST(ParserProcessorTest, RefusedHeaderIsParsedWholeFromTheKeptBytes) {
    Loop loop;
    // One answer for each header that gets through: the fixed one takes 40 bytes, the long one 32.
    // The refused attempt in the first call must not use up an answer.
    loop.GetStream().eventAnswers = {{40}, {32}};
    const auto first = Input(80, {{0, Toy::Kind_Fixed}, {60, Toy::Kind_Long}});
    loop.Process(kBase, first.data(), 80, false, false);
    ASSERT_EQ(loop.GetProcessedSize(), 60);

    // The caller keeps the last 20 bytes and presents them with 40 new ones.
    std::vector<uint8_t> second(first.begin() + 60, first.end());
    second.resize(60, 0);
    loop.Process(kBase + 60, second.data(), 60, false, false);
    // The long header shows up once, at its true position, although its sync was examined in both
    // calls.
    EXPECT_EQ(Positions(loop.GetStream().CallsOf(Call::Event)), (std::vector<uint64_t>{kBase, kBase + 60}));
    EXPECT_EQ(loop.GetProcessedSize(), 32);
}

TEST(ParserProcessorTest, RefusedSyncInAnInputWithoutEventsIsNotExaminedAgain) {
    Loop loop;
    const auto input = Input(50, {{20, Toy::Kind_Long}});
    loop.Process(kBase, input.data(), 50, false, false);
    // The sync has 30 bytes behind it, two short of a long header. As the consumer does not ask
    // for more, the loop passes it and stops at 50 - 8 = 42, so the caller never presents the sync
    // again.
    EXPECT_EQ(loop.GetProcessedSize(), 42);
}

// A consumer whose headers can be longer than the minimum remaining says
// so; the loop then keeps a sync whose header it reports as cut.
struct CutCase {
    const char* name;
    std::vector<uint8_t> input;
    // 0 means the consumer does not ask for more bytes. Otherwise a refused sync is kept only
    // while fewer bytes than this lie behind it.
    int32_t longestHeader;
    std::vector<int32_t> consumed;  // the stream's answer per event
    int64_t processed;
    std::vector<uint64_t> events;
    std::vector<int64_t> unparsed;
};

TEST(ParserProcessorTest, CutHeaderIsKeptFromItsSync) {
    using Toy::Kind_Fixed;
    using Toy::Kind_Long;
    using Toy::Kind_Short;
    // The pair with three syncs shows the trade. When asked to wait, the scan ends at the cut
    // header at 30: the short one at 40 is complete but not reported, since taking it would move
    // processed to 44 and lose the long one. It is found later, when the bytes from 30 on come
    // again. Without asking, 40 is reported and 30 is gone. In the third case 30 bytes are present
    // and the longest header is 20, so waiting could not help and the refusal stands.
    const CutCase cases[] = {
        {"cut in an input without events: kept, not passed over", Input(50, {{20, Kind_Long}}), Toy::kLongHeaderSize,
         {}, 20, {}, {20}},
        {"not asked for more: passed over", Input(50, {{20, Kind_Long}}), 0, {}, 42, {}, {42}},
        {"longest header reached: the refusal is final", Input(50, {{20, Kind_Long}}), 20, {}, 42, {}, {42}},
        {"a later sync does not move past a cut one", Input(60, {{0, Kind_Fixed}, {30, Kind_Long}, {40, Kind_Short}}),
         Toy::kLongHeaderSize, {10, 4}, 30, {0}, {}},
        {"the same without asking: the cut header is lost",
         Input(60, {{0, Kind_Fixed}, {30, Kind_Long}, {40, Kind_Short}}), 0, {10, 4}, 44, {0, 40}, {}},
        {"whole headers are taken as they come", Input(80, {{0, Kind_Long}, {40, Kind_Long}}), Toy::kLongHeaderSize,
         {32, 32}, 72, {0, 40}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        // Has to be set before Process, because the loop consults it while deciding what to keep.
        loop.GetConsumer().longestHeader = c.longestHeader;
        for (int32_t consumed : c.consumed) {
            loop.GetStream().eventAnswers.push_back({consumed});
        }
        loop.Process(kBase, c.input.data(), static_cast<int32_t>(c.input.size()), false, false);
        EXPECT_EQ(loop.GetProcessedSize(), c.processed);
        // Keeping a cut header works through processed alone: the caller repeats the bytes, and
        // nothing is skipped.
        EXPECT_EQ(loop.GetSkipSize(), 0);
        std::vector<uint64_t> events;
        for (const Call& call : loop.GetStream().CallsOf(Call::Event)) {
            events.push_back(call.position - kBase);
        }
        EXPECT_EQ(events, c.events);
        std::vector<int64_t> unparsed;
        for (const Call& call : loop.GetStream().CallsOf(Call::Unparsed)) {
            unparsed.push_back(call.size);
        }
        EXPECT_EQ(unparsed, c.unparsed);
    }
}

TEST(ParserProcessorTest, CutHeaderIsParsedWholeFromTheKeptBytes) {
    Loop loop;
    loop.GetConsumer().longestHeader = Toy::kLongHeaderSize;
    loop.GetStream().eventAnswers = {{32}};
    const auto first = Input(50, {{20, Toy::Kind_Long}});
    loop.Process(kBase, first.data(), 50, false, false);
    ASSERT_EQ(loop.GetProcessedSize(), 20);

    // Still short by two bytes: kept again.
    std::vector<uint8_t> second(first.begin() + 20, first.end());
    loop.Process(kBase + 20, second.data(), 30, false, false);
    // Zero progress is a valid result here: the caller must come back with the same bytes and more
    // behind them, not with the bytes that follow.
    EXPECT_EQ(loop.GetProcessedSize(), 0);
    EXPECT_TRUE(loop.GetStream().CallsOf(Call::Event).empty());

    // 30 kept bytes and 10 new ones at the unchanged position; the header needs 32 of them.
    second.resize(40, 0);
    loop.Process(kBase + 20, second.data(), 40, false, false);
    EXPECT_EQ(Positions(loop.GetStream().CallsOf(Call::Event)), std::vector<uint64_t>{kBase + 20});
    // Counted from the start of this third input, so the 8 bytes behind the header are left over.
    EXPECT_EQ(loop.GetProcessedSize(), 32);
}

TEST(ParserProcessorTest, EndOfInputNeverKeepsACutHeader) {
    Loop loop;
    loop.GetConsumer().longestHeader = Toy::kLongHeaderSize;
    // 30 bytes follow the long sync, two too few, and the short sync at 44 is inside the tail that
    // Process would leave alone.
    const auto input = Input(50, {{20, Toy::Kind_Long}, {44, Toy::Kind_Short}});
    loop.ProcessEndOfInput(kBase, input.data(), 50, false, false);
    // The long header is refused for good; the short one after it is found.
    EXPECT_EQ(Positions(loop.GetStream().CallsOf(Call::Event)), std::vector<uint64_t>{kBase + 44});
    // With no bytes to come there is nothing to wait for, so the loop must not use this way of
    // asking the consumer at all.
    EXPECT_EQ(loop.GetConsumer().unlessCutCalls, 0);
}

// A stream event that announces pending payload for the next input.
void AnnouncePending(Loop& loop, int32_t consumed, int32_t remaining, SPL::BaseEventConsumer* consumer) {
    // The event takes consumed bytes and leaves a record saying that consumer is to get remaining
    // bytes more, starting with the next input.
    loop.GetStream().eventAnswers.push_back({consumed, true, remaining, consumer});
    // The sync is at 81, so a consumed of 19 ends exactly at 100. The payload then begins with the
    // first byte of an input at kBase + 100, which is where the tests go on.
    const auto input = Input(100, {{90 - 9, Toy::Kind_Fixed}});
    loop.Process(kBase, input.data(), 100, false, false);
    // Drops the setup's own event, so tests count only later calls; the loop's counters and its
    // record stay as they are.
    loop.GetStream().calls.clear();
}

// Expected state after one 100-byte input that meets pending payload. The answer decides whether
// the rest is scanned, which shows in events: the input has one sync, at 50.
struct PendingCase {
    const char* name;
    Answer data;  // the pending consumer's answer
    int64_t processed;
    int64_t skip;
    int64_t consumedEnd;
    size_t events;  // found in the scanned rest
};

TEST(ParserProcessorTest, PendingPayloadIsServedBeforeAnySyncSearch) {
    // Taking 600 of 100 bytes leaves 500 to skip, and consumedEnd gives the same 500. Taking 10
    // with 1000 still expected stops the call at 10, because the 90 bytes left all belong to the
    // payload and a sync in them would be false. When the payload is done, or its length is
    // unknown, the rest is searched and the event at 50, which takes nothing, holds processed
    // there.
    const PendingCase cases[] = {
        {"takes the whole input", {100, true, 400, nullptr}, 100, 0, 0, 0},
        {"takes more than the input: the excess is skipped", {600, true, 0, nullptr}, 100, 500, 500, 0},
        {"takes part, still expects more than the rest", {10, true, 1000, nullptr}, 10, 0, 0, 0},
        {"takes part and is done: the rest is scanned", {10, true, 0, nullptr}, 50, 0, 0, 1},
        {"takes part, unbounded: the rest is scanned", {10, true, -1, nullptr}, 50, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        AnnouncePending(loop, 19, 500, &loop.GetStream());
        Answer answer = c.data;
        // The table cannot name the stream, which is created anew for each case, so the pointer is
        // filled in here when more payload is expected.
        if (answer.remaining != 0) {
            answer.payloadConsumer = &loop.GetStream();
        }
        loop.GetStream().dataAnswers.push_back(answer);
        const auto input = Input(100, {{50, Toy::Kind_Fixed}});
        loop.Process(kBase + 100, input.data(), 100, false, false);

        const auto data = loop.GetStream().CallsOf(Call::Data);
        // One call only: a consumer that took part of the input is not asked again for the rest in
        // the same call.
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].position, kBase + 100);
        EXPECT_EQ(data[0].size, 100);
        EXPECT_EQ(loop.GetProcessedSize(), c.processed);
        EXPECT_EQ(loop.GetSkipSize(), c.skip);
        EXPECT_EQ(loop.GetConsumedEnd(), c.consumedEnd);
        const auto events = loop.GetStream().CallsOf(Call::Event);
        ASSERT_EQ(events.size(), c.events);
        if (!events.empty()) {
            // Scanning resumes behind the payload, yet positions still count from the start of the
            // input: 100 + 50.
            EXPECT_EQ(events[0].position, kBase + 150);
        }
    }
}

TEST(ParserProcessorTest, ConsumeRecordSurvivesBetweenCalls) {
    Loop loop;
    AnnouncePending(loop, 19, 500, &loop.GetStream());
    EXPECT_EQ(loop.GetConsumeInfo().remaining, 500);
    EXPECT_EQ(loop.GetConsumeInfo().payloadConsumer, &loop.GetStream());
    // Only remaining and payloadConsumer live on; the 19 bytes the event took are already settled.
    EXPECT_EQ(loop.GetConsumeInfo().consumed, 0);

    // Two inputs taken whole by the pending consumer, which only updates
    // consumed: the record keeps remaining and payloadConsumer for the next.
    loop.GetStream().dataAnswers = {{100}, {100}};
    const auto input = Input(100);
    loop.Process(kBase + 100, input.data(), 100, false, false);
    loop.Process(kBase + 200, input.data(), 100, false, false);
    EXPECT_EQ(loop.GetStream().CallsOf(Call::Data).size(), 2u);
    EXPECT_EQ(loop.GetConsumeInfo().remaining, 500);
}

TEST(ParserProcessorTest, RefusingPendingConsumerDoesNotStallTheLoop) {
    Loop loop;
    RefusingConsumer refusing;
    AnnouncePending(loop, 19, 5000, &refusing);

    // Answers the event the loop should find once it has given up on the consumer, within the same
    // call.
    loop.GetStream().eventAnswers.push_back({188});
    const auto input = Input(400, {{30, Toy::Kind_Fixed}});
    loop.Process(kBase + 100, input.data(), 400, false, false);
    EXPECT_EQ(refusing.dataCalls, 1);
    // A bounded consumer that takes nothing would be offered the same bytes forever, with 5000
    // remaining and no progress. The loop therefore forgets the payload and scans the input.
    EXPECT_EQ(loop.GetConsumeInfo().remaining, 0);
    EXPECT_EQ(loop.GetConsumeInfo().payloadConsumer, nullptr);
    EXPECT_EQ(Positions(loop.GetStream().CallsOf(Call::Event)), std::vector<uint64_t>{kBase + 130});
    // The event at 30 takes 188 bytes, which ends at 218; the next input thus starts at 100 + 218
    // = 318.
    EXPECT_EQ(loop.GetProcessedSize(), 218);

    loop.Process(kBase + 318, input.data(), 400, false, false);
    // Still 1: the dropped consumer is not called for later input.
    EXPECT_EQ(refusing.dataCalls, 1);
}

TEST(ParserProcessorTest, UnboundedConsumerTakingNothingKeepsItsPayload) {
    // Nothing stalls here: the input is scanned anyway, and the consumer,
    // which finds its end itself, is asked again with the next input.
    Loop loop;
    RefusingConsumer refusing;
    AnnouncePending(loop, 19, SPL::ConsumeInfo::kUnbounded, &refusing);
    const auto input = Input(100, {{30, Toy::Kind_Fixed}});
    loop.Process(kBase + 100, input.data(), 100, false, false);
    // The event takes nothing, so the loop stops at its sync at 30 and the caller goes on from 100
    // + 30.
    EXPECT_EQ(loop.GetStream().CallsOf(Call::Event).size(), 1u);
    EXPECT_EQ(loop.GetConsumeInfo().payloadConsumer, &refusing);
    loop.Process(kBase + 130, input.data(), 100, false, false);
    EXPECT_EQ(refusing.dataCalls, 2);
}

TEST(ParserProcessorTest, OnlyTheFirstEventOfADiscontinuousCallIsMarked) {
    Loop loop;
    RecordingStream& stream = loop.GetStream();
    const auto input = Input(200, {{0, Toy::Kind_Fixed}, {50, Toy::Kind_Fixed}, {100, Toy::Kind_Fixed}});
    stream.eventAnswers = {{10}, {10}, {10}};
    loop.Process(kBase, input.data(), 200, true, false);
    // The first call used up its three answers, so the queue is filled again for the second.
    stream.eventAnswers = {{10}, {10}, {10}};
    loop.Process(kBase + 200, input.data(), 200, false, false);
    std::vector<bool> marks;
    for (const Call& call : stream.CallsOf(Call::Event)) {
        marks.push_back(call.discontinuity);
    }
    // The mark belongs to the first event after the jump; repeated on later events it would report
    // jumps that did not happen.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, false, false}));
}

TEST(ParserProcessorTest, DiscontinuityWithoutEventsMarksNothingLater) {
    Loop loop;
    const auto empty = Input(100);
    const auto frames = Input(100, {{10, Toy::Kind_Fixed}});
    loop.Process(kBase, empty.data(), 100, true, false);
    // 100 bytes without a sync leave the last 8 untested, so the next input begins at kBase + 92.
    loop.Process(kBase + 92, frames.data(), 100, false, false);
    const auto events = loop.GetStream().CallsOf(Call::Event);
    ASSERT_EQ(events.size(), 1u);
    // The flag lasts for one call: it is not stored for an event that comes with a later,
    // continuous input.
    EXPECT_FALSE(events[0].discontinuity);
}

TEST(ParserProcessorTest, DiscontinuityReachesThePendingConsumerAndTheFirstEvent) {
    Loop loop;
    AnnouncePending(loop, 19, 30, &loop.GetStream());
    // Takes the 30 bytes still expected and ends the payload, so the same call goes on to the sync
    // at 40.
    loop.GetStream().dataAnswers.push_back({30, true, 0, nullptr});
    const auto input = Input(100, {{40, Toy::Kind_Fixed}});
    loop.Process(kBase + 100, input.data(), 100, true, false);
    const auto data = loop.GetStream().CallsOf(Call::Data);
    const auto events = loop.GetStream().CallsOf(Call::Event);
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(data[0].discontinuity);
    // Telling the pending consumer does not use up the mark; the first event has to learn of the
    // jump as well.
    EXPECT_TRUE(events[0].discontinuity);
}

TEST(ParserProcessorTest, RefusedEventsAndOddAnswersAreSurvived) {
    Loop loop;
    // The first answer makes the stream refuse its event, the second claims a negative count. Both
    // must count as nothing taken, or the loop would step backwards.
    loop.GetStream().eventAnswers = {{0, false, 0, nullptr, false}, {-5}};
    const auto input = Input(100, {{0, Toy::Kind_Fixed}, {40, Toy::Kind_Fixed}});
    loop.Process(kBase, input.data(), 100, false, false);
    EXPECT_EQ(loop.GetStream().CallsOf(Call::Event).size(), 2u);
    // The last event holds the loop at its own sync at 40; the earlier one at 0 does not, although
    // nothing was taken there either.
    EXPECT_EQ(loop.GetProcessedSize(), 40);
    EXPECT_EQ(loop.GetConsumedEnd(), 0);

    // A null pointer or a negative size is an input without bytes. The counter must go back to 0,
    // or the caller would drop bytes by the old value of 40.
    loop.Process(kBase, nullptr, 100, false, false);
    EXPECT_EQ(loop.GetProcessedSize(), 0);
    loop.Process(kBase, input.data(), -1, false, false);
    EXPECT_EQ(loop.GetProcessedSize(), 0);
}

TEST(ParserProcessorTest, EndOfInputTestsTheLastBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        bool endOfInput;
        std::vector<uint64_t> events;
    };
    // The tail of 30 bytes starts at 22, so a sync at 26 is left for later by Process. Its 4 bytes
    // are enough for a short header.
    auto lastBytes = Input(30, {{0, Toy::Kind_Short}, {26, Toy::Kind_Short}});
    // Five bytes remain from the sync at 25, too few for a payload header. The end of input lifts
    // the limit on where a sync is tested, not the need for a whole header.
    auto cutHeader = Input(30, {{0, Toy::Kind_Short}, {25, Toy::Kind_Payload}});
    const Case cases[] = {
        {"Process leaves the tail for a next input", lastBytes, false, {0}},
        {"the end of input reports it", lastBytes, true, {0, 26}},
        {"a header cut by the end is still refused", cutHeader, true, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        loop.GetStream().eventAnswers = {{4}, {4}};
        // An exact-size copy: the sync test must not read past it.
        const std::vector<uint8_t> input(c.input);
        if (c.endOfInput) {
            loop.ProcessEndOfInput(kBase, input.data(), 30, false, false);
        } else {
            loop.Process(kBase, input.data(), 30, false, false);
        }
        std::vector<uint64_t> events;
        for (const Call& call : loop.GetStream().CallsOf(Call::Event)) {
            events.push_back(call.position - kBase);
        }
        EXPECT_EQ(events, c.events);
        // The end-of-input state holds for that one call. If it stayed set, a later Process would
        // test the tail as though nothing followed.
        EXPECT_FALSE(loop.GetParser().IsEndOfInput());
    }
}

TEST(ParserProcessorTest, ResetForgetsEverythingResetParsingKeepsTheStream) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "Reset" : "ResetParsing");
        Loop loop;
        AnnouncePending(loop, 19, 500, &loop.GetStream());
        // This is 100, the end of the event from the setup. Both kinds of reset clear the other
        // two counters but leave this one, so it is noted beforehand.
        const int64_t consumedEnd = loop.GetConsumedEnd();
        if (full) {
            loop.Reset();
        } else {
            loop.ResetParsing();
        }
        EXPECT_EQ(loop.GetStream().resets, full ? 1 : 0);
        EXPECT_EQ(loop.GetProcessedSize(), 0);
        EXPECT_EQ(loop.GetSkipSize(), 0);
        EXPECT_EQ(loop.GetConsumedEnd(), consumedEnd);
        EXPECT_EQ(loop.GetConsumeInfo().remaining, 0);
        EXPECT_EQ(loop.GetConsumeInfo().payloadConsumer, nullptr);

        // No pending payload any more: the next input is scanned.
        const auto input = Input(100, {{10, Toy::Kind_Fixed}});
        loop.Process(kBase, input.data(), 100, false, false);
        // The forgotten consumer gets nothing, and the sync at 10 is found as in a new loop.
        EXPECT_TRUE(loop.GetStream().CallsOf(Call::Data).empty());
        EXPECT_EQ(loop.GetStream().CallsOf(Call::Event).size(), 1u);
    }
}

TEST(ParserProcessorTest, CloseReachesTheStream) {
    Loop loop;
    loop.Close();
    EXPECT_EQ(loop.GetStream().closes, 1);
}

TEST(ParserProcessorTest, CreateNewGivesAFreshLoopOfTheSameTypes) {
    Loop loop;
    // Gives the old loop a record and a consumer, so a copy of its state would show in the new
    // one.
    AnnouncePending(loop, 19, 500, &loop.GetStream());
    auto fresh = loop.CreateNew();
    ASSERT_NE(fresh, nullptr);
    auto* typed = dynamic_cast<Loop*>(fresh.get());
    ASSERT_NE(typed, nullptr);
    // The old record points to the old loop's stream, so carrying it over would tie the new loop
    // to an object it does not own.
    EXPECT_EQ(typed->GetConsumeInfo().payloadConsumer, nullptr);
    EXPECT_TRUE(typed->GetStream().calls.empty());
}

TEST(ParserProcessorTest, DestructorReleasesTheStreamsSubtree) {
    // Declared outside the block because the streams write to it while the loop is being
    // destroyed.
    int destroyed = 0;
    {
        Loop loop;
        auto* child = new RecordingStream(&destroyed);
        child->AddChild(new RecordingStream(&destroyed));
        // The loop's stream takes ownership of the child, and the child of its own child, so
        // nothing is deleted by hand. Both have to be gone when the block ends, which makes 2.
        loop.GetStream().AddChild(child);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(ParserProcessorTest, ListenersSeeEveryEventOfTheLoopsStream) {
    Loop loop;
    RecordingListener listener;
    loop.GetStream().AddListener(&listener);
    loop.GetStream().eventAnswers = {{10}, {10}};
    const auto input = Input(100, {{0, Toy::Kind_Fixed}, {40, Toy::Kind_Fixed}});
    loop.Process(kBase, input.data(), 100, false, false);
    // One notification for each event, including the first, as the listener was added before
    // Process.
    ASSERT_EQ(listener.notifications.size(), 2u);
    EXPECT_EQ(listener.notifications[1].state, FrameworkTest::RecordingState_Event);
    ASSERT_NE(listener.notifications[1].event, nullptr);
}

}  // namespace
