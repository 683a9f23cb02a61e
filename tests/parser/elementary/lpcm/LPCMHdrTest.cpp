/*
 * Tests the parsing of the six-byte LPCM header used on DVD and the checks built on it. Parse
 * refuses short input and codes without a meaning, IsPlausible judges whether the parsed values
 * can occur together, and IsSameFormat compares two headers. Most headers are built from a DvdLpcm
 * field set and go through the Parse helper, which also checks whether parsing was accepted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/lpcm/LPCMHdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::DvdLpcm;
using AudioFixtures::DvdLpcmHeader;

// The header is returned even when a refusal is expected, so such callers can ignore it.
SPL_LPCM::LPCMHdr Parse(const DvdLpcm& f, bool expected = true) {
    const std::vector<uint8_t> bytes = DvdLpcmHeader(f);
    SPL_LPCM::LPCMHdr h;
    EXPECT_EQ(h.Parse(bytes.data(), 6), expected);
    return h;
}

TEST(LPCMHdrTest, MonoSixteenBitAt48k) {
    const uint8_t bytes[] = {0x07, 0x00, 0x04, 0x00, 0x00, 0x80};
    SPL_LPCM::LPCMHdr h;
    ASSERT_TRUE(h.Parse(bytes, 6));
    EXPECT_EQ(h.GetFrameHeaderCount(), 7);
    EXPECT_EQ(h.GetFirstAccessUnitPointer(), 4);
    EXPECT_EQ(h.GetBitsPerSample(), 16);
    EXPECT_EQ(h.GetSamplingFrequency(), 48000u);
    EXPECT_EQ(h.GetChannelCount(), 1);
    EXPECT_EQ(h.GetDynamicRange(), 0x80);
    // A frame of 80 samples at 48 kHz lasts 16666 units of 100 ns after truncation, and 7 x 16666
    // = 116662. Rounding after the multiplication would give another value.
    EXPECT_EQ(h.GetDuration(), 116662u);
    EXPECT_TRUE(h.IsPlausible());
}

TEST(LPCMHdrTest, CodesAndRefusals) {
    DvdLpcm f;
    f.quantization = 2;
    f.samplingCode = 1;
    // The channel code is one less than the channel count.
    f.channelsCode = 1;
    SPL_LPCM::LPCMHdr h = Parse(f);
    EXPECT_EQ(h.GetBitsPerSample(), 24);
    EXPECT_EQ(h.GetSamplingFrequency(), 96000u);
    EXPECT_EQ(h.GetChannelCount(), 2);
    f = DvdLpcm{};
    f.quantization = 1;
    EXPECT_EQ(Parse(f).GetBitsPerSample(), 20);
    // The fields are set back to their defaults before a new case, so that a refusal has a single
    // cause.
    f = DvdLpcm{};
    f.quantization = 3;
    Parse(f, false);
    f = DvdLpcm{};
    f.samplingCode = 2;
    Parse(f, false);
    f = DvdLpcm{};
    f.reserved = 1;
    Parse(f, false);
}

TEST(LPCMHdrTest, CutHeaderFails) {
    const uint8_t bytes[] = {0x07, 0x00, 0x04, 0x00, 0x00, 0x80};
    for (int32_t size = 0; size < 6; ++size) {
        const std::vector<uint8_t> cut(bytes, bytes + size);
        SPL_LPCM::LPCMHdr h;
        // Size 0 is combined with a null pointer, so Parse must check the size before it reads.
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
}

TEST(LPCMHdrTest, Plausibility) {
    struct Case {
        const char* name;
        DvdLpcm fields;
        bool plausible;
    };
    auto make = [](uint32_t frames, uint32_t pointer, uint32_t quantization, uint32_t sampling, uint32_t channels) {
        DvdLpcm f;
        f.frameHeaders = frames;
        f.firstAccessUnit = pointer;
        f.quantization = quantization;
        f.samplingCode = sampling;
        f.channelsCode = channels;
        return f;
    };
    // Two accepted cases sit at 6.144 Mbit/s: 96000 x 4 x 16 and 48000 x 8 x 16. The refused
    // format with the lowest rate, 96000 x 3 x 24, needs 6.912. In the pointer cases channel code
    // 0 means mono, so 1004 samples of 2 bytes make 2008 bytes: 2007 is accepted and 2008 is not.
    // For the frame headers, 1004 / 80 is 12.55, rounded up to 13.
    const Case cases[] = {
        {"96k 24-bit 3 channels", make(1, 4, 2, 1, 2), false},
        {"96k 4 channels 20-bit", make(1, 4, 1, 1, 3), false},
        {"96k 4 channels 16-bit", make(1, 4, 0, 1, 3), true},
        {"96k 5 channels", make(1, 4, 0, 1, 4), false},
        {"48k 8 channels 16-bit", make(1, 4, 0, 0, 7), true},
        {"pointer 3", make(7, 3, 0, 0, 0), false},
        // Stereo 16-bit: 1004 sample frames, 4016 bytes of audio.
        {"pointer inside the audio", make(7, 2007, 0, 0, 0), true},
        {"pointer at its end", make(7, 2008, 0, 0, 0), false},
        // Mono 16-bit at 48k: 1004 samples start at most 13 frames of 80.
        {"13 frame headers", make(13, 4, 0, 0, 0), true},
        {"14 frame headers", make(14, 4, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.fields).IsPlausible(), c.plausible) << c.name;
    }
    EXPECT_FALSE(SPL_LPCM::LPCMHdr{}.IsPlausible());
}

TEST(LPCMHdrTest, SameFormat) {
    DvdLpcm f;
    const SPL_LPCM::LPCMHdr a = Parse(f);
    // Frame count, pointer and dynamic range vary from packet to packet within one stream, so they
    // must not count as a change of format.
    f.frameHeaders = 3;
    f.firstAccessUnit = 200;
    f.dynamicRange = 0;
    EXPECT_TRUE(a.IsSameFormat(Parse(f)));
    f.channelsCode = 1;
    EXPECT_FALSE(a.IsSameFormat(Parse(f)));
    EXPECT_FALSE(a.IsSameFormat(SPL_LPCM::LPCMHdr{}));
}

}  // namespace
