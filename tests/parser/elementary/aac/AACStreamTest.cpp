/*
 * Runs AAC and LOAS data through the parse loop and checks the frames it reports against ffprobe's
 * results or hand-computed positions. The real-file tests parse a file with several chunk sizes,
 * so a result that depended on where the input is cut would show up. The remaining tests feed
 * events or inputs by hand to look at the stream state and at the count of payload bytes still
 * pending between two calls. That count carries over from one input to the next, so the order of
 * the calls and the positions passed to them matter.
 */
#include <gtest/gtest.h>

#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/aac/LOASParser.h"
#include "parser/elementary/aac/LOASParserConsumer.h"
#include "parser/elementary/aac/LOASStream.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/RealStreams.h"

namespace {

// The parameter is a file name, used both to parse the file and to look up its ffprobe record.
class AACRealStreamTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AACRealStreamTest, FramesAndFieldsMatchFfprobe) {
    using Seen = LoopDriver::Seen<SPL_AAC::AACHdr>;
    const std::string name = GetParam();
    const std::vector<Seen> seen = RealStreams::ParseInSeveralChunkSizes<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer,
                                                                         SPL_AAC::AACStream, SPL_AAC::AACHdr>(name);
    RealStreams::ExpectFramesMatch(name, seen, [](const SPL_AAC::AACHdr& h) { return h.GetFrameDuration(); });
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const ProbeOracle::Stream* stream = probe.FindStream(0);
    // ASSERT is needed because the loop below dereferences the pointer for each frame.
    ASSERT_NE(stream, nullptr);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.header.GetSamplingFrequency(), stream->sampleRate) << name;
        EXPECT_EQ(s.header.GetChannelCount(), stream->channels) << name;
        EXPECT_EQ(stream->profile, "LC");
        // The ADTS profile field holds the MPEG-4 audio object type minus one, so LC, which is
        // type 2, reads as 1.
        EXPECT_EQ(s.header.GetProfile(), 1u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AACRealStreamTest,
                         ::testing::Values("audio.aac", "aac_44100_stereo.aac", "aac_24000_mono.aac"));

// No parse loop of the system runs over LOAS frames; this one shows the
// frame classes agree with ffprobe's LOAS packets: each whole frame, with
// the configuration kept for the frames that reuse it.
TEST(LOASRealStreamTest, FramesMatchFfprobe) {
    using Seen = LoopDriver::Seen<SPL_AAC::LOASAudioSyncStreamHdr>;
    const std::string name = "aac_latm.loas";
    const std::vector<Seen> seen =
        RealStreams::ParseInSeveralChunkSizes<SPL_AAC::LOASParser, SPL_AAC::LOASParserConsumer, SPL_AAC::LOASStream,
                                              SPL_AAC::LOASAudioSyncStreamHdr>(name, {512, 4096});
    // A fixed duration serves because the file has one rate: 1024 samples / 48000 Hz = 21.3333 ms,
    // which is 213333 in units of 100 ns, cut to a whole number.
    RealStreams::ExpectFramesMatch(name, seen, [](const SPL_AAC::LOASAudioSyncStreamHdr&) { return 213333; });
    int withConfig = 0;
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.header.IsValid());
        // The comparison adds 1 for a frame that brings its own configuration and 0 for one that
        // reuses an earlier one.
        withConfig += s.header.GetUseSameStreamMux() == 0;
        // This is checked on reusing frames too, so the configuration has to be carried over into
        // their headers.
        EXPECT_EQ(s.header.GetStreamMuxConfig().GetConfig(0).GetSamplingFrequency(), 48000u);
        EXPECT_EQ(s.header.GetStreamMuxConfig().GetConfig(0).GetChannelConfiguration(), 1);
        // One subframe whose payload fills the frame after its length bytes.
        ASSERT_EQ(s.header.GetSubFrameCount(), 1);
        EXPECT_LT(s.header.GetPayloadLengthInfo(0).GetMuxSlotLengthBytes(0), s.header.GetFrameBytes());
    }
    EXPECT_GE(withConfig, 1);
    // Together with the check above this proves that the file contains both kinds of frame;
    // otherwise the carry-over would go untested.
    EXPECT_LT(withConfig, static_cast<int>(seen.size()));
}

TEST(AACStreamTest, LoasStreamReportsTheLoasState) {
    SPL_AAC::LOASStream stream;
    auto header = std::make_unique<SPL_AAC::LOASAudioSyncStreamHdr>();
    const std::vector<uint8_t> frame = AudioFixtures::LoasFrame(AudioFixtures::Loas{});
    // The header has to be parsed before it is wrapped in an event, as the stream reads its fields
    // from there.
    ASSERT_TRUE(header->Parse(frame.data(), static_cast<int32_t>(frame.size())));
    // The event gets a plain pointer while the unique_ptr keeps ownership, so the header has to
    // outlive the event.
    SPL::BaseEventParser<SPL_AAC::LOASAudioSyncStreamHdr> event(header.get());
    event.Set(0, frame.data(), static_cast<uint32_t>(frame.size()), false, false);
    SPL::ConsumeInfo info;
    ASSERT_TRUE(stream.OnEvent(&event, &info));
    EXPECT_EQ(stream.GetState(), SPL_AAC::AACStreamState_LOASFrame);
    EXPECT_EQ(info.consumed, static_cast<int32_t>(frame.size()));
    SPL_AAC::AACStream adts;
    // The same event is refused by the ADTS stream, so the two stream classes do not accept each
    // other's frames.
    EXPECT_FALSE(adts.OnEvent(&event, &info));
}

// A frame that runs past the loop's input is announced as pending payload,
// so its rest is taken unseen from the next input.
TEST(AACStreamTest, FrameRunningPastTheInputIsSkippedInTheNext) {
    AudioFixtures::Adts f;
    f.frameLength = 300;
    std::vector<uint8_t> frame = AudioFixtures::AdtsFrame(f);
    // A header-like pattern in the body, right after the first input.
    const std::vector<uint8_t> fake = AudioFixtures::AdtsHeader(f);
    // Offset 120 is 20 bytes into the second input. A loop that searched there instead of skipping
    // would report a frame at position 120.
    std::copy(fake.begin(), fake.end(), frame.begin() + 120);
    const std::vector<uint8_t> source = AudioFixtures::Repeat(frame, 3);
    SPL::ParserProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream> loop;
    LoopDriver::HeaderRecorder<SPL_AAC::AACStream, SPL_AAC::AACHdr> recorder;
    loop.GetStream().AddListener(&recorder);
    // The first input holds the header and 100 of the frame's 300 bytes, which leaves 200 pending.
    loop.Process(0, source.data(), 100, false, false);
    EXPECT_EQ(loop.GetProcessedSize(), 100);
    EXPECT_EQ(loop.GetConsumeInfo().remaining, 200);
    // The position continues at 100 without a jump, so the pending count still applies: 100 + 200
    // = 300 is where the next header is expected.
    loop.ProcessEndOfInput(100, source.data() + 100, static_cast<int32_t>(source.size() - 100), false, false);
    ASSERT_EQ(recorder.seen.size(), 3u);
    // Were the false header taken, this would be 120 instead.
    EXPECT_EQ(recorder.seen[1].position, 300u);
    EXPECT_EQ(recorder.seen[2].position, 600u);
}

TEST(AACStreamTest, ADiscontinuousInputEndsThePendingFrame) {
    AudioFixtures::Adts f;
    f.frameLength = 300;
    const std::vector<uint8_t> frame = AudioFixtures::AdtsFrame(f);
    const std::vector<uint8_t> source = AudioFixtures::Repeat(frame, 3);
    SPL::ParserProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream> loop;
    LoopDriver::HeaderRecorder<SPL_AAC::AACStream, SPL_AAC::AACHdr> recorder;
    loop.GetStream().AddListener(&recorder);
    loop.Process(0, source.data(), 100, false, false);
    // The premise of the test: without pending bytes there would be nothing for the jump to
    // cancel.
    ASSERT_EQ(loop.GetConsumeInfo().remaining, 200);
    // After a jump the input starts with a whole frame: it is found, not skipped.
    loop.ProcessEndOfInput(600, source.data() + 600, 300, true, false);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[1].position, 600u);
}

}  // namespace
