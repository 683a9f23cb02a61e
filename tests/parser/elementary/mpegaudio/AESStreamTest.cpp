/*
 * Parses real MPEG audio files and two hand-made inputs with the AES parser, consumer and stream,
 * and checks the headers the stream announces. For a file, Parse collects one Seen record per
 * announced header, and the tests compare these with the probe data stored for the same name. The
 * synthetic tests need no file: one checks frame positions, the other calls the stream's handlers
 * directly.
 */
#include <gtest/gtest.h>

#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/RealStreams.h"

namespace {

using Seen = LoopDriver::Seen<SPL_AES::AESHdr>;

// Binds the parser, consumer, stream and header types so that a test names just a file. A Seen
// holds the position of a frame and a copy of its header, so it stays usable after the parse is
// over.
std::vector<Seen> Parse(const std::string& name) {
    return RealStreams::ParseInSeveralChunkSizes<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream,
                                                 SPL_AES::AESHdr>(name);
}

class AESRealStreamTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AESRealStreamTest, FramesAndFieldsMatchFfprobe) {
    const std::string name = GetParam();
    const std::vector<Seen> seen = Parse(name);
    RealStreams::ExpectFramesMatch(name, seen, [](const SPL_AES::AESHdr& h) { return h.GetFrameDuration(); });
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const ProbeOracle::Stream* stream = probe.FindStream(0);
    // ASSERT_NE leaves the test on null, which the reads through stream below depend on.
    ASSERT_NE(stream, nullptr);
    const uint32_t layer = stream->codecName == "mp3" ? SPL_AES::AESHdr::kLayer3 : SPL_AES::AESHdr::kLayer2;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.header.GetLayer(), layer) << name;
        EXPECT_EQ(s.header.GetSamplingFrequency(), stream->sampleRate) << name;
        // Every header is held against the one rate of the stream, so this works for
        // constant-bitrate files.
        EXPECT_EQ(s.header.GetBitrate(), static_cast<uint32_t>(stream->bitRate)) << name;
        // Mode 3 is single channel. Comparing the two conditions checks both directions: mono must
        // have mode 3 and stereo must not.
        EXPECT_EQ(s.header.GetMode() == 3, stream->channels == 1) << name;
        // The sampling rate alone settles the version, as the ranges do not overlap: 44100 gives
        // version 1, 24000 version 2 and 11025 version 2.5.
        const uint32_t version = stream->sampleRate >= 32000   ? SPL_AES::AESHdr::kVersion1
                                 : stream->sampleRate >= 16000 ? SPL_AES::AESHdr::kVersion2
                                                               : SPL_AES::AESHdr::kVersion25;
        EXPECT_EQ(s.header.GetVersionId(), version) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AESRealStreamTest,
                         ::testing::Values("audio.mp2", "mp2_24000_64k_mono.mp2", "mp2_32000_64k_mono.mp2",
                                           "mp2_44100_192k_stereo.mp2", "mp2_48000_384k_stereo.mp2",
                                           "mp3_22050_64k_mono.mp3", "mp3_32000_96k_mono.mp3",
                                           "mp3_44100_128k_stereo.mp3", "mp3_48000_320k_stereo.mp3",
                                           "mp3_11025_32k_mono.mp3"));

// 144 x 128000 / 44100 is 417.96, so some frames need a padding byte to hold the average rate.
// Both kinds must occur, but their order is not checked.
TEST(AESRealStreamTest, PaddedFramesOf44100Alternate) {
    const std::vector<Seen> seen = Parse("mp3_44100_128k_stereo.mp3");
    int padded = 0;
    for (const Seen& s : seen) {
        padded += s.header.GetPaddingBit();
        EXPECT_EQ(s.header.GetFrameBytes(), 417u + s.header.GetPaddingBit());
    }
    EXPECT_GT(padded, 0);
    EXPECT_LT(padded, static_cast<int>(seen.size()));
}

// The stream consumes each whole frame, so a sync pattern inside a frame's
// body is never looked at.
TEST(AESStreamTest, ConsumedFramesHideSyncPatternsInTheirBody) {
    AudioFixtures::MpegAudio f;
    std::vector<uint8_t> frame = AudioFixtures::MpegAudioFrame(f, 417);
    // FF FB 90 64 is a complete, valid header with the same version, layer, bitrate and sampling
    // rate as the real one. A search inside the body would therefore find a false frame at offset
    // 100.
    frame[100] = 0xFF;
    frame[101] = 0xFB;
    frame[102] = 0x90;
    frame[103] = 0x64;
    const std::vector<uint8_t> source = AudioFixtures::Repeat(frame, 5);
    const auto seen =
        RealStreams::ParseAll<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream, SPL_AES::AESHdr>(
            source, source.size());
    // A false frame would raise the count. The true ones start at 0, 417, 834, 1251 and 1668.
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].position, i * 417);
    }
}

TEST(AESStreamTest, OnlyItsOwnEventsAreHandled) {
    SPL_AES::AESStream stream;
    SPL::BaseEvent plain;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    // Empty data with a null pointer is accepted, unlike the plain event above.
    EXPECT_TRUE(stream.OnData(0, nullptr, 0, &info, false));
    const SPL::StreamIdentifier id;
    SPL_AES::AESStream withId(id);
    EXPECT_EQ(withId.GetDescriptor(), nullptr);
}

}  // namespace
