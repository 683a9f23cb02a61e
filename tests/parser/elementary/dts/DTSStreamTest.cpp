/*
 * These tests run the DTS and DTS-HD parsers over whole streams and look at the position and
 * header of each frame delivered. Real core files are parsed in several chunk sizes and compared
 * with what ffprobe reported for them. The extension streams are built in memory, so their frame
 * positions follow from the chosen substream sizes.
 */
#include <gtest/gtest.h>

#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/DTSHDParserConsumer.h"
#include "parser/elementary/dts/DTSHDStream.h"
#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/DTSParserConsumer.h"
#include "parser/elementary/dts/DTSStream.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/RealStreams.h"

namespace {

class DTSRealStreamTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DTSRealStreamTest, FramesAndFieldsMatchFfprobe) {
    using Seen = LoopDriver::Seen<SPL_DTS::DTSHdr>;
    const std::string name = GetParam();
    const std::vector<Seen> seen = RealStreams::ParseInSeveralChunkSizes<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer,
                                                                         SPL_DTS::DTSStream, SPL_DTS::DTSHdr>(name);
    // The lambda hands the shared comparison the frame duration, so that helper need not know the
    // header type.
    RealStreams::ExpectFramesMatch(name, seen, [](const SPL_DTS::DTSHdr& h) { return h.GetFrameDuration(); });
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const ProbeOracle::Stream* stream = probe.FindStream(0);
    // The loop below dereferences the stream, so the test has to stop here if there is none.
    ASSERT_NE(stream, nullptr);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.header.GetSamplingFrequency(), stream->sampleRate) << name;
        EXPECT_EQ(s.header.GetChannelCount(), stream->channels) << name;
        EXPECT_EQ(s.header.GetBitrate(), static_cast<uint32_t>(stream->bitRate)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DTSRealStreamTest, ::testing::Values("dts_48000_768k.dts", "dts_44100_768k.dts"));

// ffmpeg writes no DTS-HD: a run of hand-built extension substreams with
// their header CRCs, one without static fields among them.
TEST(DTSHDStreamTest, SubstreamsFollowTheirSizes) {
    using Seen = LoopDriver::Seen<SPL_DTS::DTSHDHdr>;
    std::vector<uint8_t> source;
    AudioFixtures::DtsHd a;
    AudioFixtures::DtsHd b;
    // Without static fields this substream has no clock or duration of its own and must take them
    // from the one before.
    b.staticFields = 0;
    b.headerSize = 12;
    b.substreamSize = 700;
    AudioFixtures::DtsHd c;
    c.longSizes = 1;
    c.headerSize = 40;
    c.substreamSize = 5000;
    // Code 0 means 512 ticks, which sets this duration apart from the 2048 ticks of the others.
    c.durationCode = 0;
    for (const auto* f : {&a, &b, &c, &a}) {
        AudioFixtures::Append(source, AudioFixtures::DtsHdSubstream(*f));
    }
    const std::vector<Seen> seen = RealStreams::ParseAll<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer,
                                                         SPL_DTS::DTSHDStream, SPL_DTS::DTSHDHdr>(source, 1000);
    ASSERT_EQ(seen.size(), 4u);
    // Each position is the sum of the sizes before it: 2048, then 2048 + 700 = 2748, then 2748 +
    // 5000 = 7748.
    EXPECT_EQ(seen[0].position, 0u);
    EXPECT_EQ(seen[1].position, 2048u);
    EXPECT_EQ(seen[2].position, 2748u);
    EXPECT_EQ(seen[3].position, 7748u);
    EXPECT_EQ(seen[1].header.GetFrameDuration(), 426667u);  // kept from the one before
    EXPECT_EQ(seen[2].header.GetFrameDuration(), 106667u);
}

TEST(DTSHDStreamTest, BrokenCrcIsPassedOver) {
    using Seen = LoopDriver::Seen<SPL_DTS::DTSHDHdr>;
    AudioFixtures::DtsHd broken;
    broken.breakCrc = true;
    std::vector<uint8_t> source = AudioFixtures::DtsHdSubstream(broken);
    AudioFixtures::Append(source, AudioFixtures::DtsHdSubstream(AudioFixtures::DtsHd{}));
    const std::vector<Seen> seen =
        RealStreams::ParseAll<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream,
                              SPL_DTS::DTSHDHdr>(source, source.size());
    ASSERT_EQ(seen.size(), 1u);
    // Positions count from the start of the source, so the 2048 bytes of the refused substream are
    // included.
    EXPECT_EQ(seen[0].position, 2048u);
}

}  // namespace
