/*
 * Runs AC-3 and E-AC-3 data through the parse loop and compares the reported frames with ffprobe's
 * results or with positions computed from the frame sizes. Real files cover the usual rates and
 * channel layouts, while built frames cover short E-AC-3 frames and swapped sync words. What a
 * test examines is the list of recorded headers, each with the byte position at which its frame
 * began.
 */
#include <gtest/gtest.h>

#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/RealStreams.h"

namespace {

using Seen = LoopDriver::Seen<SPL_AC3::AC3Hdr>;

// A template, so that it takes both a vector built in a test and whatever container the file
// reader returns.
template <typename Bytes>
std::vector<Seen> ParseBytes(const Bytes& bytes) {
    return RealStreams::ParseAll<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream, SPL_AC3::AC3Hdr>(
        bytes, bytes.size());
}

class AC3RealStreamTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AC3RealStreamTest, FramesAndFieldsMatchFfprobe) {
    const std::string name = GetParam();
    const std::vector<Seen> seen = RealStreams::ParseInSeveralChunkSizes<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer,
                                                                         SPL_AC3::AC3Stream, SPL_AC3::AC3Hdr>(name);
    RealStreams::ExpectFramesMatch(name, seen, [](const SPL_AC3::AC3Hdr& h) { return h.GetFrameDuration(); });
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const ProbeOracle::Stream* stream = probe.FindStream(0);
    // The loop below dereferences the stream, so a missing record has to end the test here.
    ASSERT_NE(stream, nullptr);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.header.IsEnhanced(), stream->codecName == "eac3") << name;
        EXPECT_EQ(s.header.GetSamplingFrequency(), stream->sampleRate) << name;
        EXPECT_EQ(s.header.GetChannelCount(), stream->channels) << name;
        if (stream->sampleRate == 44100) {
            // The rate of each padded or unpadded frame, around the nominal one.
            EXPECT_NEAR(s.header.GetBitrate(), stream->bitRate, stream->bitRate / 400) << name;
        } else {
            // At the other rates frames need no padding, so the bit rate has to match exactly.
            EXPECT_EQ(s.header.GetBitrate(), static_cast<uint32_t>(stream->bitRate)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AC3RealStreamTest,
                         ::testing::Values("audio.ac3", "ac3_384k_2ch.ac3", "ac3_384k_6ch.ac3", "ac3_448k_2ch.ac3",
                                           "ac3_448k_6ch.ac3", "ac3_44100_192k_mono.ac3", "eac3_192k_2ch.eac3",
                                           "eac3_384k_6ch.eac3"));

TEST(AC3RealStreamTest, FrameSizeCodesOfTheRates) {
    const struct {
        const char* name;
        uint8_t frmsizecod;
        uint16_t frameSize;
    } cases[] = {{"ac3_384k_2ch.ac3", 28, 1536}, {"ac3_448k_6ch.ac3", 30, 1792}, {"audio.ac3", 20, 768}};
    for (const auto& c : cases) {
        const std::vector<Seen> seen = ParseBytes(TestData::ReadFile(c.name));
        // An empty result would make the index below invalid.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].header.GetFrmsizecod(), c.frmsizecod) << c.name;
        EXPECT_EQ(seen[0].header.GetFrameSize(), c.frameSize) << c.name;
    }
}

// E-AC-3 frames of 1, 2 and 3 blocks (which ffmpeg does not write), in a run:
// each lasts its own 256 samples per block, and the positions follow the sizes.
TEST(AC3StreamTest, Eac3FramesOfOneTwoAndThreeBlocks) {
    std::vector<uint8_t> source;
    const struct {
        uint32_t numblkscod;
        uint32_t frmsiz;
        int64_t duration;
    } frames[] = {{0, 127, 53333}, {1, 255, 106666}, {2, 383, 160000}, {3, 767, 320000}, {0, 63, 53333}};
    for (const auto& f : frames) {
        AudioFixtures::Eac3 e;
        e.numblkscod = f.numblkscod;
        e.frmsiz = f.frmsiz;
        AudioFixtures::Append(source, AudioFixtures::Eac3Frame(e));
    }
    const std::vector<Seen> seen = ParseBytes(source);
    // The last frame has no successor to confirm it and still has to be reported.
    ASSERT_EQ(seen.size(), 5u);
    uint64_t position = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The expected starts are 0, 256, 768, 1536 and 3072. A wrong size for one frame would
        // shift the positions after it.
        EXPECT_EQ(seen[i].position, position);
        EXPECT_EQ(seen[i].header.GetFrameDuration(), frames[i].duration) << i;
        // Codes 0 to 2 mean one to three blocks, but code 3 means six, so adding one does not work
        // for it.
        EXPECT_EQ(seen[i].header.GetBlockCount(), frames[i].numblkscod == 3 ? 6u : frames[i].numblkscod + 1) << i;
        // The field is the size in words minus one, so 127 advances by 256 bytes.
        position += (frames[i].frmsiz + 1) * 2;
    }
}

TEST(AC3StreamTest, ByteSwappedSyncWordsYieldNoEvent) {
    std::vector<uint8_t> frame = AudioFixtures::Ac3Frame(AudioFixtures::Ac3{}, 1536);
    std::vector<uint8_t> swapped = frame;
    std::swap(swapped[0], swapped[1]);
    std::vector<uint8_t> source = swapped;
    // The good frame behind the swapped one shows that the loop carries on after refusing a
    // header.
    AudioFixtures::Append(source, frame);
    const std::vector<Seen> seen = ParseBytes(source);
    ASSERT_EQ(seen.size(), 1u);
    // The single event starts right after the 1536 swapped bytes, so nothing inside them was taken
    // for a frame.
    EXPECT_EQ(seen[0].position, 1536u);
}

}  // namespace
