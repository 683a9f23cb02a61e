/*
 * These tests check how the DTS and DTS-HD stream descriptors recognise a stream from a run of
 * headers that agree, each found at the distance the one before it gives. Buffers are built from
 * repeated fixture frames with padding, gaps or deviating frames put in, and two real files are
 * scanned as well. After Detect the tests look at the result, the reference header and the
 * position from which a caller should go on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/support/TestData.h"

namespace {

using AudioFixtures::DtsCore;
using AudioFixtures::DtsHd;

// Built during static initialization, so DtsCoreFrame must not rely on globals that another source
// file initializes.
const std::vector<uint8_t> kFrame = AudioFixtures::DtsCoreFrame(DtsCore{});  // 2013 bytes

// The resume position is compared with addresses inside bytes, so the vector must stay alive and
// unchanged between this call and that check.
bool Detect(SPL_DTS::DTSStreamDescriptor& d, const std::vector<uint8_t>& bytes, bool strict = false) {
    return d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), strict);
}

TEST(DTSStreamDescriptorTest, SixAgreeingFramesDetect) {
    const std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 10);
    SPL_DTS::DTSStreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes, true));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_EQ(d.GetReferenceHeader().GetSamplingFrequency(), 48000);
    // Scanning resumes behind six whole frames, at offset 12078, not behind all ten.
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 6 * 2013);
}

TEST(DTSStreamDescriptorTest, OneFrameWithoutSuccessor) {
    // Shorter than five frames: resume at the first frame.
    std::vector<uint8_t> bytes(10, 0);
    AudioFixtures::Append(bytes, kFrame);
    bytes.resize(bytes.size() + 1000, 0);
    SPL_DTS::DTSStreamDescriptor d;
    EXPECT_FALSE(Detect(d, bytes));
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 10);
    // Longer: 100 bytes before the end.
    bytes.resize(bytes.size() + 5 * 2013, 0);
    EXPECT_FALSE(Detect(d, bytes));
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + bytes.size() - 100);
}

TEST(DTSStreamDescriptorTest, NearTheDataEndOneAgreeingFrameIsEnough) {
    // The third frame would start in the 500 bytes of padding, so only one successor can agree.
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 2);
    bytes.resize(bytes.size() + 500, 0);
    SPL_DTS::DTSStreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes));
}

TEST(DTSStreamDescriptorTest, ARateChangeReplacesTheReferenceUnlessStrict) {
    DtsCore other;
    other.sfreq = 8;  // 44100 Hz
    // The first run breaks off after three frames. Loose detection starts over with the 44100 Hz
    // header and finds eight frames; strict detection gives up at the change.
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 3);
    AudioFixtures::Append(bytes, AudioFixtures::Repeat(AudioFixtures::DtsCoreFrame(other), 8));
    SPL_DTS::DTSStreamDescriptor loose;
    EXPECT_TRUE(Detect(loose, bytes));
    SPL_DTS::DTSStreamDescriptor strict;
    EXPECT_FALSE(Detect(strict, bytes, true));
    std::vector<uint8_t> gap = kFrame;
    // One stray byte puts the next header a byte late, which strict mode refuses although eight
    // good frames follow.
    gap.push_back(0);
    AudioFixtures::Append(gap, AudioFixtures::Repeat(kFrame, 8));
    EXPECT_FALSE(Detect(strict, gap, true));
    EXPECT_TRUE(Detect(loose, gap));
}

TEST(DTSStreamDescriptorTest, LargeFramesDoNotOverflowTheLengthArithmetic) {
    // 16384-byte frames: five of them are 81920 bytes, beyond 16 bits.
    DtsCore big;
    big.fsize = 16383;
    big.rate = 29;
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::DtsCoreFrame(big), 3);
    SPL_DTS::DTSStreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes));
    EXPECT_EQ(d.GetReferenceHeader().GetFrameBytes(), 16384u);
    // In 16 bits, 81920 would wrap to 16384. The 60000 bytes would then seem longer than five
    // frames, and the resume position would be 100 bytes before the end instead of the start.
    std::vector<uint8_t> one = AudioFixtures::DtsCoreFrame(big);
    one.resize(60000, 0);
    EXPECT_FALSE(Detect(d, one));
    EXPECT_EQ(d.GetResumePosition(), one.data());  // 60000 < 5 x 16384
}

TEST(DTSStreamDescriptorTest, RealStreams) {
    for (const char* name : {"dts_48000_768k.dts", "dts_44100_768k.dts"}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        SPL_DTS::DTSStreamDescriptor d;
        EXPECT_TRUE(Detect(d, bytes, true)) << name;
        EXPECT_EQ(d.GetReferenceHeader().GetBitrate(), 768000u) << name;
        SPL_DTS::DTSStreamDescriptor copy(d);
        EXPECT_TRUE(copy.IsDetected());
        // A copy keeps the detection result but not the position, which points into the scanned
        // buffer.
        EXPECT_EQ(copy.GetResumePosition(), nullptr);
    }
}

TEST(DTSHDStreamDescriptorTest, SixSubstreamsAfterTheFirstDetect) {
    const std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::DtsHdSubstream(DtsHd{}), 7);
    SPL_DTS::DTSHDStreamDescriptor d;
    std::vector<uint8_t> more = bytes;
    more.resize(more.size() + 5000, 0);
    EXPECT_TRUE(d.Detect(more.data(), static_cast<int32_t>(more.size()), true));
    EXPECT_EQ(d.GetReferenceHeader().GetExtSSFsize(), 2048u);
    // Headers with and without static fields agree.
    DtsHd bare;
    // A header without static fields carries no clock of its own, so it must not count as a change
    // of frequency. The substream size stays 2048 in both kinds.
    bare.staticFields = 0;
    bare.headerSize = 12;
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 8; ++i) {
        AudioFixtures::Append(mixed, AudioFixtures::DtsHdSubstream(i % 2 ? bare : DtsHd{}));
    }
    SPL_DTS::DTSHDStreamDescriptor m;
    EXPECT_TRUE(m.Detect(mixed.data(), static_cast<int32_t>(mixed.size()), true));
}

TEST(DTSHDStreamDescriptorTest, ABrokenCrcEndsTheRun) {
    DtsHd broken;
    broken.breakCrc = true;
    // Neither side of the broken header is long enough: two substreams before it, and six after
    // it, which are a reference and only five successors.
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::DtsHdSubstream(DtsHd{}), 2);
    AudioFixtures::Append(bytes, AudioFixtures::DtsHdSubstream(broken));
    AudioFixtures::Append(bytes, AudioFixtures::Repeat(AudioFixtures::DtsHdSubstream(DtsHd{}), 6));
    SPL_DTS::DTSHDStreamDescriptor d;
    EXPECT_FALSE(d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), false));
    EXPECT_FALSE(d.IsDetected());
}

}  // namespace
