/*
 * Drives AVS bytes through the parser, consumer and stream joined by ParserProcessor, and also
 * tests each part alone. The parser finds start codes, the consumer turns sequence headers and
 * pictures into events, and the stream sets its state from each event and consumes the start code.
 * The consumer remembers the last good sequence header, and until it has one, pictures produce no
 * events. The results must not depend on how the input is cut into chunks.
 */
#include "parser/elementary/avs/AVSParser.h"
#include "parser/elementary/avs/AVSParserConsumer.h"
#include "parser/elementary/avs/AVSStream.h"
#include "parser/framework/ParserProcessor.h"

#include "tests/parser/elementary/avs/AVSBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_AVS::AVSParser;
using SPL_AVS::AVSParserConsumer;
using SPL_AVS::AVSStream;
using SPL_AVS::E_AVSStreamState;
using StreamFixture::Size;

using Loop = SPL::ParserProcessor<AVSParser, AVSParserConsumer, AVSStream>;

constexpr E_AVSStreamState kSeq = SPL_AVS::AVSStateSeqHdr;
constexpr E_AVSStreamState kSlice = SPL_AVS::AVSStateSlice;

// Runs bytes through a loop in chunks and records the states.
StreamFixture::StateRecorder<AVSStream> RunLoop(const std::vector<uint8_t>& bytes, size_t chunk) {
    Loop loop;
    StreamFixture::StateRecorder<AVSStream> recorder;
    // The listener has to be in place before feeding, as states are recorded while the bytes pass
    // through.
    loop.GetStream().AddListener(&recorder);
    StreamFixture::Feed(loop, bytes, chunk);
    // The stream holds a pointer to this local recorder, so it is taken off before the recorder is
    // returned.
    loop.GetStream().RemoveListener(&recorder);
    return recorder;
}

TEST(AVSStreamTest, SequenceHeaderAndPicturesInEveryChunking) {
    const std::vector<uint8_t> seq = AVSFixture::SequenceHeader(AVSFixture::Sequence());
    const std::vector<uint8_t> picture = AVSFixture::Picture(0xB3);
    const std::vector<uint8_t> bytes = StreamFixture::Concat(
        {AVSFixture::Stream(AVSFixture::Sequence(), 3), AVSFixture::Stream(AVSFixture::Sequence(), 2)});
    // With an 18-byte header and 52-byte pictures, the second header starts at 18 + 3 x 52 = 174,
    // and the expected positions are 0, 18, 70, 122, 174, 192 and 244.
    const uint64_t second = seq.size() + 3 * picture.size();
    const std::vector<uint64_t> positions = {
        0,      seq.size(),          seq.size() + picture.size(),         seq.size() + 2 * picture.size(),
        second, second + seq.size(), second + seq.size() + picture.size()};
    // The small chunks cut through start codes and headers, and 5 and 1 are also below the
    // parser's minimum of 32 remaining bytes, so input has to be gathered across calls.
    for (size_t chunk : {bytes.size(), size_t{64}, size_t{33}, size_t{5}, size_t{1}}) {
        const auto recorder = RunLoop(bytes, chunk);
        EXPECT_EQ(recorder.States(),
                  (std::vector<E_AVSStreamState>{kSeq, kSlice, kSlice, kSlice, kSeq, kSlice, kSlice}))
            << chunk;
        EXPECT_EQ(recorder.Positions(), positions) << chunk;
    }
}

TEST(AVSStreamTest, PicturesBeforeTheFirstSequenceHeaderYieldNoEvent) {
    const std::vector<uint8_t> bytes = StreamFixture::Concat(
        {AVSFixture::Picture(0xB3), AVSFixture::Picture(0xB6), AVSFixture::Stream(AVSFixture::Sequence(), 1)});
    // The two leading pictures leave no trace; the first state comes from the sequence header.
    EXPECT_EQ(RunLoop(bytes, bytes.size()).States(), (std::vector<E_AVSStreamState>{kSeq, kSlice}));
}

TEST(AVSStreamTest, ARefusedSequenceHeaderKeepsTheLastGoodOne) {
    AVSFixture::Sequence wide;
    // Fits the 14-bit field but exceeds the accepted width of 1920, so the header is complete and
    // refused for its value.
    wide.width = 4096;
    AVSParserConsumer consumer;
    const std::vector<uint8_t> good = AVSFixture::SequenceHeader(AVSFixture::Sequence());
    const std::vector<uint8_t> bad = AVSFixture::SequenceHeader(wide);
    const std::vector<uint8_t> picture = AVSFixture::Picture(0xB6);
    // A picture before any sequence header gives null instead of an event.
    EXPECT_EQ(consumer.OnHeader(0, picture.data(), Size(picture)), nullptr);
    SPL::BaseEvent* event = consumer.OnHeader(10, good.data(), Size(good));
    auto* seqEvent = dynamic_cast<SPL_AVS::AVSSeqHdrEvent*>(event);
    ASSERT_NE(seqEvent, nullptr);
    // The event points at the consumer's own header rather than a copy, so what it shows can
    // change with the next accepted header.
    EXPECT_EQ(seqEvent->GetHeader(), &consumer.GetSeqHdr());
    EXPECT_EQ(seqEvent->GetPosition(), 10u);
    EXPECT_EQ(seqEvent->GetSize(), good.size());
    EXPECT_EQ(consumer.OnHeader(0, bad.data(), Size(bad)), nullptr);
    // The refused header must not overwrite the stored one, or the picture that follows would lose
    // its sequence header and yield no event.
    EXPECT_EQ(consumer.GetSeqHdr().horizontal_size, 1920);
    event = consumer.OnHeader(20, picture.data(), Size(picture));
    auto* sliceEvent = dynamic_cast<SPL_AVS::AVSSliceEvent*>(event);
    ASSERT_NE(sliceEvent, nullptr);
    EXPECT_EQ(sliceEvent->GetHeader(), &consumer.GetSlice());
    EXPECT_EQ(sliceEvent->GetPosition(), 20u);
}

TEST(AVSStreamTest, HandlersTakeTheStartCode) {
    AVSStream stream;
    SPL::ConsumeInfo info;
    SPL_AVS::AVSSeqHdr seq;
    // The handler consumes what the header's length says, so it is set by hand here in place of a
    // parse.
    seq.header_length = 4;
    SPL_AVS::AVSSeqHdrEvent seqEvent(&seq);
    EXPECT_TRUE(stream.OnEvent(&seqEvent, &info));
    EXPECT_EQ(info.consumed, 4);
    EXPECT_EQ(stream.GetState(), kSeq);
    EXPECT_EQ(stream.GetEvent(), &seqEvent);
    SPL_AVS::AVSHdrSlice slice;
    slice.header_length = 4;
    SPL_AVS::AVSSliceEvent sliceEvent(&slice);
    // Cleared so that the next check sees what this handler writes and not the 4 left by the
    // previous event.
    info.consumed = 0;
    EXPECT_TRUE(stream.OnEvent(&sliceEvent, &info));
    EXPECT_EQ(info.consumed, 4);
    EXPECT_EQ(stream.GetState(), kSlice);
    // An event without its header still takes the start code.
    SPL_AVS::AVSSliceEvent empty;
    info.consumed = 0;
    EXPECT_TRUE(stream.OnEvent(&empty, &info));
    EXPECT_EQ(info.consumed, 4);
    SPL::BaseEvent plain;
    info.consumed = 0;
    // An event of the base type has no handler: it is reported as not handled and consumes
    // nothing.
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_EQ(info.consumed, 0);
    const uint8_t byte = 0;
    EXPECT_TRUE(stream.OnData(0, &byte, 1, &info, false));
}

TEST(AVSStreamTest, ParserSyncsOnSequenceAndPictureLevelStartCodes) {
    AVSParser parser;
    EXPECT_EQ(parser.GetStep(), 4u);
    EXPECT_EQ(parser.GetMinimumRemaining(), 32u);
    for (int code = 0; code < 256; ++code) {
        const uint8_t bytes[] = {0x00, 0x00, 0x01, static_cast<uint8_t>(code)};
        // Codes below 0xB0 are slices, so they stay inside the data of their picture and do not
        // start a new unit. User data (0xB2) and extensions (0xB5) are syncs, though the consumer
        // makes no picture event from them.
        EXPECT_EQ(parser.IsSync(bytes), code >= 0xB0 && code <= 0xBF) << code;
    }
    // The code itself would be a sync, so the wrong second byte is what fails.
    const uint8_t notPrefix[] = {0x00, 0x01, 0x01, 0xB0};
    EXPECT_FALSE(parser.IsSync(notPrefix));
}

}  // namespace
