/*
 * Checks when AC-3 data counts as detected and where the caller should go on reading. Each test
 * lays out frames in a vector, sometimes with stray bytes or format changes between them, and
 * calls the detector in strict or non-strict mode. Strict mode wants neighbouring frames of one
 * format without gaps, while the other mode passes over both disturbances. Resume positions are
 * pointers into the tested vector, so the vector has to outlive their use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::Ac3;

const std::vector<uint8_t> kFrame = AudioFixtures::Ac3Frame(Ac3{}, 1536);

bool Detect(SPL_AC3::AC3StreamDescriptor& d, const std::vector<uint8_t>& bytes, uint8_t strict) {
    return d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), strict);
}

TEST(AC3StreamDescriptorTest, SixMatchingSuccessorsDetect) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 10);
    SPL_AC3::AC3StreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes, 1));
    EXPECT_TRUE(d.IsDetected());
    EXPECT_EQ(d.GetReferenceHeader().GetFrameSize(), 1536);
    // Unlike the ADTS detector, which stays at the start, this one resumes at the sixth successor,
    // byte 9216.
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 6 * 1536);
}

TEST(AC3StreamDescriptorTest, NearTheDataEndOneSuccessorIsEnough) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 2);
    // 3072 + 100 bytes have no room for six successors, so one match decides and the resume
    // position is that successor.
    bytes.resize(bytes.size() + 100, 0);
    SPL_AC3::AC3StreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes, 0));
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 1536);
}

TEST(AC3StreamDescriptorTest, OneFrameAloneIsNotDetected) {
    std::vector<uint8_t> bytes = kFrame;
    // The zeros leave enough space for a second frame, so the failure is due to its absence and
    // not to a short input.
    bytes.resize(3000, 0);
    SPL_AC3::AC3StreamDescriptor d;
    EXPECT_FALSE(Detect(d, bytes, 0));
    // The search stops 100 bytes before the end, 3000 - 100 = 2900, so a header that begins in the
    // tail can be completed by later data.
    EXPECT_EQ(d.GetResumePosition(), bytes.data() + 2900);
    const std::vector<uint8_t> tiny(50, 0);
    EXPECT_FALSE(Detect(d, tiny, 0));
    // An input shorter than that tail is kept whole.
    EXPECT_EQ(d.GetResumePosition(), tiny.data());
}

TEST(AC3StreamDescriptorTest, GapsAreToleratedOnlyWhenNotStrict) {
    std::vector<uint8_t> bytes = kFrame;
    bytes.push_back(0x55);  // one stray byte
    AudioFixtures::Append(bytes, AudioFixtures::Repeat(kFrame, 8));
    SPL_AC3::AC3StreamDescriptor strict;
    // The next header is at 1537 instead of 1536, which strict mode takes as a failure even with
    // eight good frames after it.
    EXPECT_FALSE(Detect(strict, bytes, 1));
    SPL_AC3::AC3StreamDescriptor loose;
    EXPECT_TRUE(Detect(loose, bytes, 0));
}

TEST(AC3StreamDescriptorTest, PaddedFramesAt44100AreOneFormat) {
    // 44.1 kHz frames of one bit rate switch between the two codes of a
    // pair, 2 bytes apart, as the encoder pads them: strict detection too
    // takes them as one format.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 10; ++i) {
        Ac3 f;
        f.fscod = 1;
        // Frames 0, 3, 6 and 9 use code 20 and the others code 21, so sizes change in both
        // directions.
        f.frmsizecod = 20 + (i % 3 == 0 ? 0 : 1);
        AudioFixtures::Append(bytes, AudioFixtures::Ac3Frame(f, f.frmsizecod == 20 ? 834 : 836));
    }
    SPL_AC3::AC3StreamDescriptor strict;
    EXPECT_TRUE(Detect(strict, bytes, 1));
    SPL_AC3::AC3StreamDescriptor loose;
    EXPECT_TRUE(Detect(loose, bytes, 0));
}

TEST(AC3StreamDescriptorTest, RateChangesFailOnlyStrictDetection) {
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 2);
    Ac3 other;
    other.frmsizecod = 30;
    AudioFixtures::Append(bytes, AudioFixtures::Repeat(AudioFixtures::Ac3Frame(other, 1792), 8));
    SPL_AC3::AC3StreamDescriptor strict;
    EXPECT_FALSE(Detect(strict, bytes, 1));
    // Points at the first frame of the new rate, byte 3072, so a new attempt can begin with the
    // new format.
    EXPECT_EQ(strict.GetResumePosition(), bytes.data() + 2 * 1536);
    SPL_AC3::AC3StreamDescriptor loose;
    EXPECT_TRUE(Detect(loose, bytes, 0));
    // The reference header is replaced on the change and ends up describing the later format.
    EXPECT_EQ(loose.GetReferenceHeader().GetFrameSize(), 1792);
}

TEST(AC3StreamDescriptorTest, SubstreamHeadersBetweenFramesInNonStrictMode) {
    // As a private-stream-1 substream detector sees them: 4 header bytes per
    // packet between frames.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i) {
        // The next header is then 1540 bytes after the previous one, not 1536, so the four bytes
        // have to be passed over each time.
        AudioFixtures::Append(bytes, {0x80, 0x01, 0x00, 0x01});
        AudioFixtures::Append(bytes, kFrame);
    }
    SPL_AC3::AC3StreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes, 0));
}

TEST(AC3StreamDescriptorTest, Eac3FramesOfOneBlockAreDetected) {
    AudioFixtures::Eac3 f;
    f.numblkscod = 0;
    f.frmsiz = 127;
    // Nine frames of (127 + 1) * 2 = 256 bytes are enough for the first frame and six successors.
    const std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::Eac3Frame(f), 9);
    SPL_AC3::AC3StreamDescriptor d;
    EXPECT_TRUE(Detect(d, bytes, 1));
    EXPECT_EQ(d.GetReferenceHeader().GetFrameDuration(), 53333);
}

TEST(AC3StreamDescriptorTest, CopiesKeepTheHeaderButNoResumePosition) {
    const std::vector<uint8_t> bytes = AudioFixtures::Repeat(kFrame, 8);
    SPL_AC3::AC3StreamDescriptor d;
    ASSERT_TRUE(Detect(d, bytes, 1));
    SPL_AC3::AC3StreamDescriptor copy(d);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_TRUE(copy.GetReferenceHeader().IsValid());
    // The position points into a buffer the descriptor does not own, so a copy starts without one.
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
}

}  // namespace
