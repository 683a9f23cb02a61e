/*
 * Searches byte buffers for an AVS stream, which counts as detected when a valid sequence header
 * is followed by a picture start with no other high-level start code between them. On success the
 * detector keeps a copy of the bytes from the sequence header up to the picture, and its resume
 * position points at that header in the caller's buffer. Without a sequence header the resume
 * position is set so that the tail of the buffer is looked at again.
 */
#include "parser/elementary/avs/AVSStreamDetector.h"

#include "tests/parser/elementary/avs/AVSBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using AVSFixture::Sequence;
using SPL_AVS::AVSStreamDetector;
using StreamFixture::Bytes;
using StreamFixture::Size;

TEST(AVSStreamDetectorTest, EveryFrameRateCodeIsDetected) {
    for (uint8_t code = 0; code < 16; ++code) {
        Sequence s;
        s.frameRateCode = code;
        const std::vector<uint8_t> bytes = AVSFixture::Stream(s, 3);
        AVSStreamDetector detector;
        // Codes with no known frame rate are detected too, since the rate plays no part in whether
        // the header is valid.
        ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1)) << int(code);
        EXPECT_TRUE(detector.IsDetected());
        EXPECT_EQ(detector.GetSeqHdr().frame_rate_code, code);
        EXPECT_EQ(detector.GetSeqHdr().horizontal_size, 1920);
        EXPECT_EQ(detector.GetSeqHdr().vertical_size, 1080);
        EXPECT_EQ(Bytes(detector), AVSFixture::SequenceHeader(s));
        // The resume position is the start of the sequence header, not the end of what was
        // examined, so parsing from there sees the header again.
        EXPECT_EQ(detector.GetResumePosition(), bytes.data());
    }
}

TEST(AVSStreamDetectorTest, KeepsWhatStandsBeforeThePicture) {
    // Slice-level start codes are no syncs, so the copy runs to the picture.
    const std::vector<uint8_t> seq = AVSFixture::SequenceHeader(Sequence());
    const std::vector<uint8_t> between = StreamFixture::StartCodeWith(0x00, {{0x77, 8}});
    const std::vector<uint8_t> bytes = StreamFixture::Concat(
        {StreamFixture::Filler(300), seq, between, AVSFixture::Picture(0xB6), StreamFixture::Filler(64)});
    AVSStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1));
    EXPECT_EQ(Bytes(detector), StreamFixture::Concat({seq, between}));
    // The 300 filler bytes are skipped, and the resume position lands on the sequence header
    // behind them.
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + 300);
}

TEST(AVSStreamDetectorTest, TheNextStartCodeMustBeAPicture) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> seq = AVSFixture::SequenceHeader(Sequence());
    // In the first two cases a picture does follow later, but the first start code after the
    // header decides. The last case shows that pictures alone never detect a stream.
    const Case cases[] = {
        {"user data", StreamFixture::Concat({seq, StreamFixture::StartCodeWith(0xB2, {{1, 8}}),
                                             AVSFixture::Picture(0xB3), StreamFixture::Filler(64)})},
        {"extension", StreamFixture::Concat({seq, StreamFixture::StartCodeWith(0xB5, {{0x20, 8}}),
                                             AVSFixture::Picture(0xB3), StreamFixture::Filler(64)})},
        {"nothing after it", StreamFixture::Concat({seq, StreamFixture::Filler(64)})},
        {"a picture without any sequence header",
         StreamFixture::Concat({AVSFixture::Picture(0xB3), AVSFixture::Picture(0xB6)})},
    };
    for (const Case& c : cases) {
        AVSStreamDetector detector;
        EXPECT_FALSE(detector.Detect(c.bytes.data(), Size(c.bytes), 1)) << c.what;
        EXPECT_FALSE(detector.IsDetected()) << c.what;
    }
}

TEST(AVSStreamDetectorTest, ARefusedSequenceHeaderIsPassedOver) {
    Sequence bad;
    bad.profile = 0x48;
    // The refused stream comes first with its own pictures, which must not be paired with any
    // header.
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({AVSFixture::Stream(bad, 2), AVSFixture::Stream(Sequence(), 2)});
    AVSStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1));
    EXPECT_EQ(detector.GetSeqHdr().profile_id, 0x20);
    // The distance to the second header is the full length of the first stream, so resuming skips
    // the refused part entirely.
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + AVSFixture::Stream(bad, 2).size());
}

TEST(AVSStreamDetectorTest, ResumePositionWithoutASequenceHeader) {
    const std::vector<uint8_t> small = StreamFixture::Filler(100);
    // One byte more than the 100 that are kept for the next search: 101 - 100 = 1, so the resume
    // position moves to offset 1. With exactly 100 bytes it stays at the start.
    const std::vector<uint8_t> large = StreamFixture::Filler(101);
    AVSStreamDetector detector;
    EXPECT_FALSE(detector.Detect(small.data(), Size(small), 1));
    EXPECT_EQ(detector.GetResumePosition(), small.data());
    EXPECT_FALSE(detector.Detect(large.data(), Size(large), 1));
    EXPECT_EQ(detector.GetResumePosition(), large.data() + 1);
    EXPECT_FALSE(detector.Detect(large.data(), -1, 1));
    // A negative size sets the position to the start of the buffer, replacing the offset of 1 left
    // by the call before.
    EXPECT_EQ(detector.GetResumePosition(), large.data());
    EXPECT_FALSE(detector.Detect(nullptr, 500, 1));
}

TEST(AVSStreamDetectorTest, CopiesTakeDataAndHeaderButNoResumePosition) {
    const std::vector<uint8_t> bytes = AVSFixture::Stream(Sequence(), 2);
    AVSStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1));
    const AVSStreamDetector copy(detector);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(Bytes(copy), Bytes(detector));
    EXPECT_EQ(copy.GetSeqHdr().frame_rate, 25.0);
    // The resume position points into the caller's buffer, which a copy may outlive, so copies
    // start with null.
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
    AVSStreamDetector assigned;
    assigned = detector;
    EXPECT_TRUE(assigned.GetSeqHdr().IsValid());
    EXPECT_EQ(assigned.GetResumePosition(), nullptr);
    AVSStreamDetector undetected;
    // Assigning an undetected detector also clears the data taken over earlier.
    assigned = undetected;
    EXPECT_FALSE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetDataSize(), 0u);
}

}  // namespace
