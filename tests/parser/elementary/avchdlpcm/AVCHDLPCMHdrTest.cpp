/*
 * Checks the four-byte Blu-ray LPCM header parser against headers built from fixture fields. A
 * header is accepted only when its channel assignment, sampling code and sample size code are
 * known and its payload size equals exactly 5 ms of audio in that layout. Tests that change the
 * layout must therefore recompute the payload size, or the parser refuses the header for that
 * reason alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::BluRayLpcm;
using AudioFixtures::BluRayLpcmHeader;

TEST(AVCHDLPCMHdrTest, StereoSixteenBitAt48k) {
    const std::vector<uint8_t> bytes = BluRayLpcmHeader(BluRayLpcm{});
    SPL_AVCHDLPCM::AVCHDLPCMHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), 4));
    // 5 ms at 48000 Hz is 240 samples, and 240 samples x 2 channels x 2 bytes is 960.
    EXPECT_EQ(h.GetPayloadSize(), 960);
    EXPECT_EQ(h.GetChannelCount(), 2);
    EXPECT_EQ(h.GetSamplingFrequency(), 48000u);
    EXPECT_EQ(h.GetBitsPerSample(), 16);
    EXPECT_EQ(h.GetChannelMask(), 0x3);
    // Durations are in units of 100 ns, so 5 ms is 50000.
    EXPECT_EQ(h.GetPacketDuration(), 50000u);
}

TEST(AVCHDLPCMHdrTest, LayoutsMasksAndPayloadSizes) {
    // The channel count is what is coded on the wire and is always even here, while the mask has
    // one bit per real speaker. Assignment 4 has three mask bits but four coded channels, and
    // assignment 10 has seven bits but eight channels. Assignment 1 is mono, coded as two channels
    // with an empty mask.
    const struct {
        uint32_t assignment;
        uint8_t channels;
        uint16_t mask;
    } layouts[] = {
        {1, 2, 0},    {3, 2, 0x3},  {4, 4, 0x7},   {5, 4, 0xB},   {6, 4, 0xF},
        {7, 4, 0x33}, {8, 6, 0x37}, {9, 6, 0x137}, {10, 8, 0xF7}, {11, 8, 0x1F7},
    };
    const struct {
        uint32_t code;
        uint32_t frequency;
    } rates[] = {{1, 48000}, {4, 96000}, {5, 192000}};
    for (const auto& layout : layouts) {
        for (const auto& rate : rates) {
            for (uint32_t sizeCode = 1; sizeCode <= 3; ++sizeCode) {
                // Size codes 1, 2 and 3 give 16, 20 and 24 bits.
                const uint32_t bits = (sizeCode + 3) * 4;
                BluRayLpcm f;
                f.assignment = layout.assignment;
                f.samplingCode = rate.code;
                f.sizeCode = sizeCode;
                // Samples take whole bytes, so 20 bits are stored in 3. Dividing by 200 turns one
                // second into 5 ms: 20-bit stereo at 96000 Hz gives 3 x 2 x 96000 / 200 = 2880.
                f.payloadSize = (bits + 7) / 8 * layout.channels * rate.frequency / 200;
                const std::vector<uint8_t> bytes = BluRayLpcmHeader(f);
                SPL_AVCHDLPCM::AVCHDLPCMHdr h;
                ASSERT_TRUE(h.Parse(bytes.data(), 4)) << layout.assignment << " " << rate.frequency << " " << bits;
                EXPECT_EQ(h.GetChannelCount(), layout.channels);
                EXPECT_EQ(h.GetChannelMask(), layout.mask) << layout.assignment;
                EXPECT_EQ(h.GetSamplingFrequency(), rate.frequency);
                EXPECT_EQ(h.GetBitsPerSample(), bits);
                // Any other payload size is not 5 ms of this layout.
                f.payloadSize += 1;
                const std::vector<uint8_t> wrong = BluRayLpcmHeader(f);
                // The same object has just parsed a good header, so this also shows that an
                // earlier success does not carry over.
                EXPECT_FALSE(h.Parse(wrong.data(), 4));
            }
        }
    }
}

TEST(AVCHDLPCMHdrTest, EightChannels24BitAt192k) {
    BluRayLpcm f;
    f.assignment = 11;
    f.samplingCode = 5;
    f.sizeCode = 3;
    // The largest payload among the layouts tested: 3 bytes x 8 channels x 960 samples = 23040.
    f.payloadSize = 23040;
    const std::vector<uint8_t> bytes = BluRayLpcmHeader(f);
    SPL_AVCHDLPCM::AVCHDLPCMHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), 4));
    EXPECT_EQ(h.GetChannelCount(), 8);
}

TEST(AVCHDLPCMHdrTest, RefusedHeaders) {
    // These values lie outside the assignments 1 and 3 to 11 that the layout test accepts.
    for (uint32_t assignment : {0u, 2u, 12u, 15u}) {
        BluRayLpcm f;
        f.assignment = assignment;
        const std::vector<uint8_t> bytes = BluRayLpcmHeader(f);
        SPL_AVCHDLPCM::AVCHDLPCMHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), 4)) << assignment;
    }
    // Only codes 1, 4 and 5 are known rates; the gaps between them are refused as well as the
    // values at both ends.
    for (uint32_t code : {0u, 2u, 3u, 6u, 15u}) {
        BluRayLpcm f;
        f.samplingCode = code;
        const std::vector<uint8_t> bytes = BluRayLpcmHeader(f);
        SPL_AVCHDLPCM::AVCHDLPCMHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), 4)) << code;
    }
    BluRayLpcm f;
    f.sizeCode = 0;
    const std::vector<uint8_t> bytes = BluRayLpcmHeader(f);
    SPL_AVCHDLPCM::AVCHDLPCMHdr h;
    EXPECT_FALSE(h.Parse(bytes.data(), 4));
    const std::vector<uint8_t> good = BluRayLpcmHeader(BluRayLpcm{});
    for (int32_t size = 0; size < 4; ++size) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
}

TEST(AVCHDLPCMHdrTest, SameFormat) {
    const std::vector<uint8_t> stereo = BluRayLpcmHeader(BluRayLpcm{});
    BluRayLpcm mono;
    // Assignment 1 also takes two coded channels, so the default payload of 960 still fits and the
    // header parses.
    mono.assignment = 1;
    mono.startFlag = 1;
    const std::vector<uint8_t> monoBytes = BluRayLpcmHeader(mono);
    SPL_AVCHDLPCM::AVCHDLPCMHdr a;
    SPL_AVCHDLPCM::AVCHDLPCMHdr b;
    ASSERT_TRUE(a.Parse(stereo.data(), 4));
    ASSERT_TRUE(b.Parse(monoBytes.data(), 4));
    // Mono is coded as two channels: the same format on the wire.
    EXPECT_TRUE(a.IsSameFormat(b));
    // An unparsed header never matches a parsed one.
    EXPECT_FALSE(a.IsSameFormat(SPL_AVCHDLPCM::AVCHDLPCMHdr{}));
}

}  // namespace
