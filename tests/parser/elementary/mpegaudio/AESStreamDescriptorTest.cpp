/*
 * Feeds runs of hand-built MPEG audio frames to an AESStreamDescriptor and checks what Detect
 * leaves behind: the verdict, the reference header and the resume position. Frames builds the
 * runs, and the tests vary what stands before, between and behind them. A resume position points
 * into the buffer passed to Detect, so that buffer has to outlive the checks on it. Detect's last
 * argument selects a mode, 1 except in one contrasting call with 2.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::MpegAudio;

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz: 417-byte frames.
const std::vector<uint8_t> kFrame = AudioFixtures::MpegAudioFrame(MpegAudio{}, 417);

// The filler 0x11 contains no 0xFF byte, so it cannot pass for the start of another frame.
// Frames(7, 50) gives 7 x 417 + 50 = 2969 bytes.
std::vector<uint8_t> Frames(int count, size_t trailing = 0) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, count);
    bytes.resize(bytes.size() + trailing, 0x11);
    return bytes;
}

TEST(AESStreamDescriptorTest, SevenFramesWithMoreBehindAreDetected) {
    const std::vector<uint8_t> bytes = Frames(7, 50);
    SPL_AES::AESStreamDescriptor d;
    EXPECT_TRUE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_TRUE(d.GetReferenceHeader().IsValid());
    EXPECT_EQ(d.GetReferenceHeader().GetBitrate(), 128000u);
    EXPECT_EQ(d.GetDataSize(), 0u);  // no copy of the data is kept
}

// 6 x 417 = 2502 bytes with nothing behind them. Resuming at the first byte keeps the whole run,
// so a caller can append more data and try again.
TEST(AESStreamDescriptorTest, SixFramesEndingAtTheDataEndAreNotEnough) {
    const std::vector<uint8_t> bytes = Frames(6);
    SPL_AES::AESStreamDescriptor d;
    EXPECT_FALSE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    EXPECT_FALSE(d.IsDetected());
    EXPECT_EQ(d.GetResumePosition(), bytes.data());
}

TEST(AESStreamDescriptorTest, BytesWithoutSyncAfterTheLastFrameResumeAtTheStart) {
    const std::vector<uint8_t> bytes = Frames(3, 10);
    SPL_AES::AESStreamDescriptor d;
    EXPECT_FALSE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    EXPECT_EQ(d.GetResumePosition(), bytes.data());
}

TEST(AESStreamDescriptorTest, ResumePositionOfShortAndLongData) {
    // Shorter than 100 bytes: the first header's position once it parses.
    std::vector<uint8_t> small(20, 0x11);
    const std::vector<uint8_t> header = AudioFixtures::MpegAudioHeader(MpegAudio{});
    std::copy(header.begin(), header.end(), small.begin() + 5);
    SPL_AES::AESStreamDescriptor d;
    EXPECT_FALSE(d.Detect(small.data(), static_cast<uint32_t>(small.size()), 1));
    EXPECT_EQ(d.GetResumePosition(), small.data() + 5);
    // Without any frame: 100 bytes before the end.
    const std::vector<uint8_t> noise(1000, 0x22);
    EXPECT_FALSE(d.Detect(noise.data(), 1000, 1));
    EXPECT_EQ(d.GetResumePosition(), noise.data() + 900);
    // The same descriptor served both calls, so this also demands that no valid reference header
    // remains from the first one.
    EXPECT_FALSE(d.GetReferenceHeader().IsValid());
}

// There are eight frames in total, but the zero byte at offset 834 splits them into runs of two
// and six, both below the seven that pass above.
TEST(AESStreamDescriptorTest, AGapBetweenFramesFails) {
    std::vector<uint8_t> bytes = Frames(2);
    bytes.push_back(0);
    AudioFixtures::Append(bytes, Frames(6));
    SPL_AES::AESStreamDescriptor d;
    EXPECT_FALSE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
}

TEST(AESStreamDescriptorTest, LeadingGarbageIsPassedOver) {
    std::vector<uint8_t> bytes(37, 0x00);
    AudioFixtures::Append(bytes, Frames(8));
    SPL_AES::AESStreamDescriptor d;
    EXPECT_TRUE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    // Other modes need the first frame at the start of the data.
    SPL_AES::AESStreamDescriptor strict;
    EXPECT_FALSE(strict.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 2));
}

TEST(AESStreamDescriptorTest, RateAndPaddingMayChangeButTheLayerMayNot) {
    MpegAudio other;
    other.bitrateIndex = 11;  // 192 kbit/s: 626 bytes
    std::vector<uint8_t> bytes = Frames(3);
    // 144 x 192000 / 44100 is 626.9, cut to 626. The length has to agree with the header, because
    // the next frame is expected directly behind this one.
    AudioFixtures::Append(bytes, AudioFixtures::MpegAudioFrame(other, 626));
    AudioFixtures::Append(bytes, Frames(4, 20));
    SPL_AES::AESStreamDescriptor d;
    EXPECT_TRUE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));

    MpegAudio layer2;
    layer2.layer = 2;
    std::vector<uint8_t> mixed = Frames(3);
    AudioFixtures::Append(mixed, AudioFixtures::MpegAudioFrame(layer2, 417));
    AudioFixtures::Append(mixed, Frames(5, 20));
    SPL_AES::AESStreamDescriptor m;
    EXPECT_FALSE(m.Detect(mixed.data(), static_cast<uint32_t>(mixed.size()), 1));
}

// The resume position refers to the input buffer of the original, so copy construction and
// assignment must both leave it null while the verdict and header carry over.
TEST(AESStreamDescriptorTest, CopiesKeepTheHeaderButNoResumePosition) {
    const std::vector<uint8_t> bytes = Frames(8);
    SPL_AES::AESStreamDescriptor d;
    ASSERT_TRUE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    SPL_AES::AESStreamDescriptor copy(d);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(copy.GetReferenceHeader().GetFrameSize(), 417u);
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
    SPL_AES::AESStreamDescriptor assigned;
    assigned = d;
    EXPECT_TRUE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetResumePosition(), nullptr);
}

}  // namespace
