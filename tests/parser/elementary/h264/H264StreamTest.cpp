/*
 * Tests the H.264 parsing chain from the bottom up. H264Parser finds start codes,
 * H264ParserConsumer turns the bytes at a start code into an event, and H264Stream takes the
 * event, sets its state, reports the start code length as consumed and notifies its listeners. The
 * last test runs complete parse loops over the same units cut into pieces of different sizes and
 * expects the same result whatever the cut.
 */
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"
#include "tests/parser/elementary/h264/H264Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// Records state and event at the moment of the notification, because the stream overwrites both
// with the next event. The event pointers are kept for comparing identity and are not
// dereferenced.
class StateListener : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<H264Stream*>(source);
        // A failed ASSERT returns from OnEvent, so a source of another type is not dereferenced
        // below.
        ASSERT_NE(stream, nullptr);
        states.push_back(stream->GetState());
        events.push_back(stream->GetEvent());
    }
    std::vector<E_H264StreamState> states;
    std::vector<const SPL::BaseEvent*> events;
};

}  // namespace

TEST(H264ParserTest, FindsBothStartCodeLengths) {
    // The fill value is not zero, so the start codes written below are the only ones in the
    // buffer.
    std::vector<uint8_t> bytes(64, 0x55);
    bytes[5] = 0;
    bytes[6] = 0;
    bytes[7] = 1;  // 00 00 01 at 5
    bytes[20] = 0;
    bytes[21] = 0;
    bytes[22] = 0;
    bytes[23] = 1;  // 00 00 00 01 at 20
    H264Parser parser;
    parser.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(parser.FindNext(), bytes.data() + 5);
    // The parser stands on the start code it returned, at 5, with 64 - 5 = 59 bytes left. The next
    // call still has to move on to 20 and must report the first of the three zeros there, not the
    // one at 21.
    EXPECT_EQ(parser.GetAvailable(), 59);
    EXPECT_EQ(parser.FindNext(), bytes.data() + 20);
    // Positions with 21 bytes or fewer behind them are left for the next input.
    bytes[50] = 0;
    bytes[51] = 0;
    bytes[52] = 1;
    // The start code at 50 has just 14 bytes from its beginning to the end of the buffer, so it is
    // not reported. The search stops at 43, where 21 bytes remain.
    EXPECT_EQ(parser.FindNext(), nullptr);
    EXPECT_EQ(parser.GetPosition(), 64 - 21);
}

TEST(H264StreamTest, DispatchesEveryKindAndTakesTheStartCode) {
    const SampleUnits u = MakeSampleUnits();
    H264ParserConsumer consumer;
    H264Stream stream;
    StateListener listener;
    stream.AddListener(&listener);
    struct Step {
        std::vector<uint8_t> bytes;
        E_H264StreamState state;
        int32_t consumed;
    };
    // Passing true to AnnexB writes the 3-byte start code. The stream must consume exactly the
    // start code, 3 or 4 bytes, so that the NAL header comes next as payload.
    const std::vector<Step> steps = {
        {AnnexB(u.aud), H264State_AccessUD, 4},   {AnnexB(u.sps, true), H264State_SeqParSet, 3},
        {AnnexB(u.pps), H264State_PictParSet, 4}, {AnnexB(u.sei), H264State_SEI, 4},
        {AnnexB(u.idr, true), H264State_Slice, 3}, {AnnexB(u.filler), H264State_Filler, 4},
    };
    for (const Step& step : steps) {
        SPL::BaseEvent* event = consumer.OnHeader(0, step.bytes.data(), static_cast<int32_t>(step.bytes.size()));
        ASSERT_NE(event, nullptr) << step.state;
        SPL::ConsumeInfo info;
        EXPECT_TRUE(stream.OnEvent(event, &info)) << step.state;
        EXPECT_EQ(info.consumed, step.consumed) << step.state;
        EXPECT_EQ(stream.GetState(), step.state);
        ASSERT_FALSE(listener.events.empty());
        // Listeners must see the very event the consumer returned, not a copy of it.
        EXPECT_EQ(listener.events.back(), event);
    }
    // One notification per event, in the order of the steps. A missing or doubled one would shift
    // this list.
    EXPECT_EQ(listener.states, std::vector<E_H264StreamState>({H264State_AccessUD, H264State_SeqParSet,
                                                                H264State_PictParSet, H264State_SEI,
                                                                H264State_Slice, H264State_Filler}));
    // Events of other formats are refused; payload needs nothing.
    SPL::BaseEvent plain;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_TRUE(stream.OnData(0, nullptr, 0, &info, false));
    stream.Reset();

    SPL::StreamIdentifier id;
    id.Set(1, 0xE0, 0, 0x100, true);
    H264Stream identified(id);
    EXPECT_TRUE(identified.GetStreamId().Equals(id));
}

TEST(H264StreamTest, ParseLoopsFindEveryUnitAcrossPieces) {
    const SampleUnits u = MakeSampleUnits();
    // The last unit repeats the P slice before the filler, so the three slices belong to two
    // frames.
    const auto bytes = Join({u.aud, u.sps, u.pps, u.sei, u.idr, u.aud, u.p, u.filler, u.p});
    const std::vector<uint8_t> kinds = {9, 7, 8, 6, 5, 9, 1, 12, 1};
    // Pieces of 3 bytes are shorter than a 4-byte start code, so start codes are cut apart and
    // have to be put together again across calls.
    for (size_t chunk : {size_t{3}, size_t{17}, size_t{64}, bytes.size()}) {
        H264Test::Loop loop;
        H264Test::Drive(loop, bytes, chunk);
        EXPECT_EQ(loop.GetStream().kinds, kinds) << chunk;
        EXPECT_EQ(loop.GetStream().FrameCount(), 2u) << chunk;
    }

    // The in-place loop of container payloads: pieces at scattered positions.
    SPL::ParserProcessorInPlace<H264Parser, H264ParserConsumer, H264Test::RecordingStream> inPlace;
    const size_t piece = 23;
    std::vector<uint64_t> piecePositions;
    for (size_t offset = 0; offset < bytes.size(); offset += piece) {
        const size_t n = std::min(piece, bytes.size() - offset);
        // Source positions advance ten times as fast as the data, which leaves gaps between
        // pieces: the piece at offset 23 lies at 100230. A position computed by counting bytes
        // from the first piece would be wrong.
        const uint64_t position = 100000 + offset * 10;
        piecePositions.push_back(position);
        // The last piece goes through the end-of-input call, because the parser otherwise holds
        // back start codes near the end of its data.
        if (offset + n < bytes.size()) {
            inPlace.Process(position, bytes.data() + offset, static_cast<int32_t>(n), false, true);
        } else {
            inPlace.ProcessEndOfInput(position, bytes.data() + offset, static_cast<int32_t>(n), false, true);
        }
    }
    EXPECT_EQ(inPlace.GetStream().kinds, kinds);
    // Each event's position is where its start code lies in the source.
    std::vector<uint64_t> expected;
    uint64_t offset = 0;
    for (const auto& nal : {u.aud, u.sps, u.pps, u.sei, u.idr, u.aud, u.p, u.filler, u.p}) {
        // A start code at offset 30 begins in piece 1, 7 bytes in, so its position is 100230 + 7.
        // If it is cut by a piece boundary, the piece with its first byte counts.
        expected.push_back(piecePositions[offset / piece] + offset % piece);
        offset += 4 + nal.size();
    }
    EXPECT_EQ(inPlace.GetStream().positions, expected);
}
