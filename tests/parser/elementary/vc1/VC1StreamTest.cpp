/*
 * Runs complete VC-1 streams through the parser loop and checks the events that come out.
 * VC1Parser finds start codes, VC1ParserConsumer parses the header behind each one and returns an
 * event, and VC1Stream turns the event into a state and tells its listeners. The consumer keeps
 * the last good sequence layer, because entry points and pictures cannot be read without it. The
 * results must not depend on how the input is cut up, so the same bytes are fed in several chunk
 * sizes, and the input has to be closed with ProcessEndOfInput.
 */
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include "tests/parser/elementary/vc1/VC1Builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_VC1::E_VC1StreamState;
using SPL_VC1::VC1HdrPictureLayer;
using SPL_VC1::VC1Parser;
using SPL_VC1::VC1ParserConsumer;
using SPL_VC1::VC1Stream;
using StreamFixture::Size;
using VC1Fixture::Sequence;

constexpr E_VC1StreamState kSeq = SPL_VC1::VC1StateSequenceLayer;
constexpr E_VC1StreamState kEntry = SPL_VC1::VC1StateEntryPoint;
constexpr E_VC1StreamState kPicture = SPL_VC1::VC1StatePictureLayer;

// Keeps the picture types and the sequence layers it is handed.
class RecordingVC1Stream : public VC1Stream {
public:
    // Both overrides note a value and then call the base handler, which still has to set the state
    // and the consumed byte count.
    bool OnPictureLayer(SPL_VC1::VC1PictureLayerEvent* event, SPL::ConsumeInfo* info) override {
        types.push_back(event->GetHeader()->pictureType);
        return VC1Stream::OnPictureLayer(event, info);
    }
    bool OnSequenceLayer(SPL_VC1::VC1SequenceLayerEvent* event, SPL::ConsumeInfo* info) override {
        // The event points at a record that the consumer fills again for the next sequence layer,
        // so the duration is copied out at once.
        durations.push_back(event->GetHeader()->GetAvgTimePerFrame());
        return VC1Stream::OnSequenceLayer(event, info);
    }

    std::vector<uint32_t> types;
    std::vector<uint32_t> durations;
};

using Loop = SPL::ParserProcessor<VC1Parser, VC1ParserConsumer, RecordingVC1Stream>;

// Two sequences, the second with the longest sequence layer there is.
std::vector<uint8_t> TwoSequences() {
    Sequence second = VC1Fixture::FullSequence();
    second.aspect = 15;
    second.aspectHoriz = 4;
    second.aspectVert = 3;
    second.frameRateInd = 1;
    // (767 + 1) / 32 = 24 fps gives 416666, which differs from the 417083 of the first sequence
    // and so tells the two apart.
    second.frameRateExp = 767;
    second.hrdRates.assign(31, 0x4321);
    second.hrdBuffers.assign(31, 0x1234);
    return StreamFixture::Concat({VC1Fixture::Stream(VC1Fixture::FullSequence()), VC1Fixture::Stream(second)});
}

TEST(VC1StreamTest, EveryHeaderInEveryChunking) {
    const std::vector<uint8_t> bytes = TwoSequences();
    // One stream gives a sequence layer, an entry point and six pictures; the expected list is
    // this twice over.
    const std::vector<E_VC1StreamState> sequence = {kSeq,     kEntry,   kPicture, kPicture,
                                                    kPicture, kPicture, kPicture, kPicture};
    std::vector<E_VC1StreamState> expected = sequence;
    expected.insert(expected.end(), sequence.begin(), sequence.end());
    const std::vector<uint32_t> types = {1, 2, 3, 5, 4, 2};
    std::vector<uint32_t> expectedTypes = types;
    expectedTypes.insert(expectedTypes.end(), types.begin(), types.end());
    // The sizes run from everything in one go down to single bytes, where each start code is
    // split. 149 is one byte more than the longest sequence layer.
    for (size_t chunk : {bytes.size(), size_t{1000}, size_t{200}, size_t{149}, size_t{13}, size_t{1}}) {
        Loop loop;
        StreamFixture::StateRecorder<RecordingVC1Stream> recorder;
        loop.GetStream().AddListener(&recorder);
        StreamFixture::Feed(loop, bytes, chunk);
        EXPECT_EQ(recorder.States(), expected) << chunk;
        EXPECT_EQ(loop.GetStream().types, expectedTypes) << chunk;
        EXPECT_EQ(loop.GetStream().durations, (std::vector<uint32_t>{417083, 416666})) << chunk;
        EXPECT_EQ(recorder.Positions().front(), 0u);
    }
}

TEST(VC1StreamTest, InPlaceLoopOverPackets) {
    const std::vector<uint8_t> bytes = TwoSequences();
    SPL::ParserProcessorInPlace<VC1Parser, VC1ParserConsumer, RecordingVC1Stream> loop;
    for (size_t at = 0; at < bytes.size(); at += 184) {
        const size_t n = std::min<size_t>(184, bytes.size() - at);
        // The last packet has to go through ProcessEndOfInput, since headers near the end would
        // otherwise be held back to wait for more input. The positions start at 1000 and run on
        // without a gap.
        if (at + n == bytes.size()) {
            loop.ProcessEndOfInput(1000 + at, bytes.data() + at, static_cast<int32_t>(n), false, false);
        } else {
            loop.Process(1000 + at, bytes.data() + at, static_cast<int32_t>(n), false, false);
        }
    }
    // Two streams of six pictures each.
    EXPECT_EQ(loop.GetStream().types.size(), 12u);
    EXPECT_EQ(loop.GetStream().durations.size(), 2u);
}

TEST(VC1StreamTest, TheLongestSequenceLayerCutAtAnInputEndComesBackWhole) {
    // 148 bytes of sequence layer, its first 140 at the end of an input in
    // which nothing parses: the loop must keep them for the next input.
    const std::vector<uint8_t> tail = TwoSequences();
    // The length of the first stream is the offset of the second, so the copy below starts exactly
    // at the long sequence layer.
    const size_t second = VC1Fixture::Stream(VC1Fixture::FullSequence()).size();
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({StreamFixture::Filler(500),
                               std::vector<uint8_t>(tail.begin() + static_cast<std::ptrdiff_t>(second), tail.end())});
    Loop loop;
    // 500 bytes of filler and 140 of the header make 640.
    loop.Process(0, bytes.data(), 640, false, false);
    EXPECT_TRUE(loop.GetStream().durations.empty());
    const auto processed = static_cast<int32_t>(loop.GetProcessedSize());
    // At most 500 bytes may count as processed. One more and the start code would be missing from
    // the next input, and the header lost with it.
    EXPECT_LE(processed, 500);
    // Carries on as a caller would: position, pointer and size all move by the amount processed,
    // so the kept bytes are offered again.
    loop.ProcessEndOfInput(processed, bytes.data() + processed, Size(bytes) - processed, false, false);
    EXPECT_EQ(loop.GetStream().durations, (std::vector<uint32_t>{416666}));
    EXPECT_EQ(loop.GetStream().types.size(), 6u);
}

TEST(VC1StreamTest, NothingBeforeTheFirstSequenceLayer) {
    const Sequence s;
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({VC1Fixture::EntryPointHeader(VC1Fixture::EntryPoint()),
                               VC1Fixture::Coded(VC1Fixture::Picture(), s), VC1Fixture::Stream(s)});
    Loop loop;
    StreamFixture::StateRecorder<RecordingVC1Stream> recorder;
    loop.GetStream().AddListener(&recorder);
    loop.ProcessEndOfInput(0, bytes.data(), Size(bytes), false, false);
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_EQ(recorder.States().front(), kSeq);
    // The leading entry point and picture give no event, which leaves one sequence layer, one
    // entry point and six pictures.
    EXPECT_EQ(recorder.entries.size(), 8u);
}

TEST(VC1StreamTest, ARefusedSequenceLayerKeepsTheLastGoodOne) {
    VC1ParserConsumer consumer;
    Sequence interlaced;
    interlaced.interlace = 1;
    Sequence broken = interlaced;
    broken.level = 6;
    const std::vector<uint8_t> good =
        StreamFixture::Concat({VC1Fixture::SequenceHeader(interlaced), StreamFixture::Filler(40)});
    const std::vector<uint8_t> bad =
        StreamFixture::Concat({VC1Fixture::SequenceHeader(broken), StreamFixture::Filler(40)});
    // The frame coding mode of this picture is coded only in interlaced sequences. It can be read
    // correctly after the refused header only if the interlaced sequence layer is still in force.
    VC1Fixture::Picture field;
    field.fcm = 3;
    field.fptype = 5;
    const std::vector<uint8_t> picture = VC1Fixture::Coded(field, interlaced);
    const std::vector<uint8_t> entry = VC1Fixture::EntryPointHeader(VC1Fixture::EntryPoint());

    // Before a sequence layer has been accepted, the consumer gives no event for an entry point.
    EXPECT_EQ(consumer.OnHeader(0, entry.data(), Size(entry)), nullptr);
    SPL::BaseEvent* event = consumer.OnHeader(5, good.data(), Size(good));
    auto* seq = dynamic_cast<SPL_VC1::VC1SequenceLayerEvent*>(event);
    ASSERT_NE(seq, nullptr);
    // The event refers to the consumer's own record and holds no copy, so the next accepted header
    // changes what it shows.
    EXPECT_EQ(seq->GetHeader(), &consumer.GetSequenceLayer());
    EXPECT_EQ(seq->GetPosition(), 5u);
    // The size is that of the data offered, filler included, not the length of the header.
    EXPECT_EQ(seq->GetSize(), good.size());
    EXPECT_EQ(consumer.OnHeader(0, bad.data(), Size(bad)), nullptr);
    EXPECT_EQ(consumer.GetSequenceLayer().INTERLACE, 1);
    event = consumer.OnHeader(9, picture.data(), Size(picture));
    auto* pic = dynamic_cast<SPL_VC1::VC1PictureLayerEvent*>(event);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetHeader()->pictureType, VC1HdrPictureLayer::kPictureB);
    event = consumer.OnHeader(12, entry.data(), Size(entry));
    ASSERT_NE(dynamic_cast<SPL_VC1::VC1EntryPointEvent*>(event), nullptr);
    EXPECT_EQ(dynamic_cast<SPL_VC1::VC1EntryPointEvent*>(event)->GetHeader(), &consumer.GetEntryPoint());
}

TEST(VC1StreamTest, HandlersTakeOneByteAndRefuseOtherEvents) {
    VC1Stream stream;
    SPL::ConsumeInfo info;
    SPL_VC1::VC1EntryPointEvent entry;
    SPL_VC1::VC1PictureLayerEvent picture;
    SPL_VC1::VC1SequenceLayerEvent sequence;
    const std::pair<SPL::BaseEvent*, E_VC1StreamState> cases[] = {
        {&entry, kEntry}, {&picture, kPicture}, {&sequence, kSeq}};
    for (const auto& [event, state] : cases) {
        info.consumed = 0;
        EXPECT_TRUE(stream.OnEvent(event, &info));
        // A handler takes a single byte whatever the header's length, so the scan goes on right
        // behind the start of this header and cannot jump over the next start code.
        EXPECT_EQ(info.consumed, 1);
        EXPECT_EQ(stream.GetState(), state);
        EXPECT_EQ(stream.GetEvent(), event);
    }
    SPL::BaseEvent plain;
    info.consumed = 0;
    // An event of no VC-1 type is refused and consumes nothing.
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_EQ(info.consumed, 0);
    const uint8_t byte = 0;
    EXPECT_TRUE(stream.OnData(0, &byte, 1, &info, false));
}

TEST(VC1StreamTest, ParserIsTheStartCodeScannerWithRoomForTheLongestHeader) {
    VC1Parser parser;
    EXPECT_EQ(parser.GetStep(), 1u);
    // The longest sequence layer has 148 bytes, so a start code with fewer than 147 bytes after
    // its first may belong to a header that is not complete yet.
    EXPECT_EQ(parser.GetMinimumRemaining(), 147u);
    const uint8_t sync[] = {0x00, 0x00, 0x01, 0x0F};
    EXPECT_TRUE(parser.IsSync(sync));
}

}  // namespace
