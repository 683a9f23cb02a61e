/*
 * Checks the 7-byte ADTS header parser, first on a literal header and then on headers built from
 * the Adts fixture with single fields changed. The tests cover the decoded fields and derived
 * values such as the duration, the limits beyond which a header is refused, and the comparison of
 * two headers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/aac/AACHdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::Adts;
using AudioFixtures::AdtsHeader;

TEST(AACHdrTest, Mpeg4LcStereoAt44100) {
    const uint8_t bytes[] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC};
    SPL_AAC::AACHdr h;
    ASSERT_TRUE(h.Parse(bytes, 7));
    EXPECT_EQ(h.GetId(), 0u);
    EXPECT_EQ(h.GetProfile(), 1u);
    EXPECT_EQ(h.GetSamplingFrequencyIndex(), 4);
    EXPECT_EQ(h.GetSamplingFrequency(), 44100u);
    EXPECT_EQ(h.GetChannelConfiguration(), 2);
    EXPECT_EQ(h.GetChannelCount(), 2);
    // The 13-bit length spans three bytes: 0x2E gives 46 x 8 = 368, and the top three bits of 0x7F
    // add 3.
    EXPECT_EQ(h.GetFrameLength(), 371);
    EXPECT_EQ(h.GetBufferFullness(), 0x7FF);
    EXPECT_EQ(h.GetRawDataBlockCount(), 0);
    // In units of 100 ns: 1024 samples at 44100 Hz last 232199.5, rounded down.
    EXPECT_EQ(h.GetFrameDuration(), 232199);
}

TEST(AACHdrTest, SamplingFrequencyTable) {
    const uint32_t expected[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                   16000, 12000, 11025, 8000,  0,     0,     0,     0};
    for (uint32_t index = 0; index < 16; ++index) {
        EXPECT_EQ(SPL_AAC::AACHdr::SamplingFrequencyFromIndex(index), expected[index]);
        Adts f;
        f.samplingIndex = index;
        const std::vector<uint8_t> bytes = AdtsHeader(f);
        SPL_AAC::AACHdr h;
        // Indexes 12 to 15 have no rate, and a header that uses one must be refused.
        EXPECT_EQ(h.Parse(bytes.data(), 7), expected[index] != 0) << index;
    }
}

TEST(AACHdrTest, DurationCountsRawDataBlocks) {
    Adts f;
    f.samplingIndex = 3;
    f.rawDataBlocks = 3;
    f.frameLength = 1000;
    const std::vector<uint8_t> bytes = AdtsHeader(f);
    SPL_AAC::AACHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), 7));
    // The field holds the number of blocks minus one, so 3 means four. One block at 48000 Hz is
    // rounded down to 213333 before multiplying, which gives 853332 and not 853333.
    EXPECT_EQ(h.GetFrameDuration(), 4 * 213333);
}

// The limit is 768 bytes (6144 bits) per channel. Configuration 7 stands for 8 channels, hence
// 6144 bytes. Configuration 0 gives no channel count, so even 8191, the largest 13-bit length,
// passes.
TEST(AACHdrTest, FrameLengthLimitPerChannel) {
    const struct {
        uint32_t configuration;
        uint32_t length;
        bool ok;
        uint8_t channels;
    } cases[] = {
        {1, 768, true, 1},  {1, 769, false, 1},  {2, 1536, true, 2}, {2, 1537, false, 2},
        {7, 6144, true, 8}, {7, 6145, false, 8}, {0, 8191, true, 0}, {6, 4608, true, 6},
    };
    for (const auto& c : cases) {
        Adts f;
        f.channelConfiguration = c.configuration;
        f.frameLength = c.length;
        const std::vector<uint8_t> bytes = AdtsHeader(f);
        SPL_AAC::AACHdr h;
        EXPECT_EQ(h.Parse(bytes.data(), 7), c.ok) << c.configuration << " " << c.length;
        if (c.ok) {
            EXPECT_EQ(h.GetChannelCount(), c.channels);
        }
    }
}

TEST(AACHdrTest, RefusedHeaders) {
    Adts layer;
    layer.layer = 1;
    Adts empty;
    empty.frameLength = 0;
    const std::vector<uint8_t> cases[] = {AdtsHeader(layer), AdtsHeader(empty)};
    for (const auto& bytes : cases) {
        SPL_AAC::AACHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), 7));
        EXPECT_FALSE(h.IsValid());
    }
    const std::vector<uint8_t> good = AdtsHeader(Adts{});
    for (int32_t size = 0; size < 7; ++size) {
        // The copy holds exactly `size` bytes, and size 0 is passed as a null pointer.
        const std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        SPL_AAC::AACHdr h;
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
    // 0xE1 lacks the last of the twelve sync bits.
    const uint8_t noSync[] = {0xFF, 0xE1, 0x50, 0x80, 0x2E, 0x7F, 0xFC};
    SPL_AAC::AACHdr h;
    EXPECT_FALSE(h.Parse(noSync, 7));
    EXPECT_FALSE(SPL_AAC::AACHdr::IsSync(noSync));
}

TEST(AACHdrTest, DiffersFromComparesFrequencyAndChannels) {
    auto parse = [](const Adts& f) {
        const std::vector<uint8_t> bytes = AdtsHeader(f);
        SPL_AAC::AACHdr h;
        EXPECT_TRUE(h.Parse(bytes.data(), 7));
        return h;
    };
    const SPL_AAC::AACHdr a = parse(Adts{});
    // Frame length and profile may change without the headers counting as different.
    Adts other;
    other.frameLength = 400;
    other.profile = 0;
    EXPECT_FALSE(a.DiffersFrom(parse(other)));
    other = Adts{};
    other.samplingIndex = 3;
    EXPECT_TRUE(a.DiffersFrom(parse(other)));
    other = Adts{};
    other.channelConfiguration = 1;
    EXPECT_TRUE(a.DiffersFrom(parse(other)));
    EXPECT_TRUE(a.DiffersFrom(SPL_AAC::AACHdr{}));
}

}  // namespace
