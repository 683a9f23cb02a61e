/*
 * Checks how a detector recognises an MPEG-1/2 video elementary stream in one buffer, and what it
 * hands back afterwards. The input is a sample file or a sequence of headers put together by small
 * builders, with filler around them. After Detect the tests read the getters, which answer for the
 * latest call: the header records, the kept header bytes and the place where parsing should
 * resume. That place is a pointer into the caller's buffer, so an input vector has to live until
 * the pointer has been compared.
 */
#include "parser/elementary/ves/VESStreamDetector.h"

#include "tests/parser/elementary/BitBuilder.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_VES::VESPictureHdr;
using SPL_VES::VESStreamDetector;
using VideoTest::Concat;
using VideoTest::StartCodeWith;
using VideoTest::Size;
using VideoTest::Slice;

// The fields add up to 64 bits, so with the four start code bytes the header is 12 bytes long.
// Both matrix flags are among the last three zero bits, so no quantiser matrix follows. The width
// of 720 differs from the 176 of mpeg2.m2v, which shows whose record a getter returns.
std::vector<uint8_t> SeqHdr() {
    return StartCodeWith(0xB3, {{720, 12}, {576, 12}, {2, 4}, {3, 4}, {20000, 18}, {1, 1}, {112, 10}, {0, 3}});
}

// The five bits for the hours can also carry 24 to 31, which no time of day has; the test of the
// strict flag relies on that.
std::vector<uint8_t> Gop(uint32_t hours = 0) {
    return StartCodeWith(0xB8, {{0, 1}, {hours, 5}, {0, 6}, {1, 1}, {0, 12}, {1, 1}, {0, 1}});
}

// The type is the coding type of the standard: 1 for I, 2 for P, 3 for B and 4 for D.
std::vector<uint8_t> Picture(uint32_t type) {
    return StartCodeWith(0x00, {{0, 10}, {type, 3}, {0xFFFF, 16}, {0, 1}, {1, 3}, {0, 1}, {1, 3}});
}

// Bytes that hold no start code, so that the header before them has room.
std::vector<uint8_t> Filler(size_t n = 16) { return std::vector<uint8_t>(n, 0x77); }

// The offsets follow from the header sizes: 12 bytes of sequence header and 10 of extension end at
// 22, then 8 bytes of GOP header and 8 of picture header lead to 38.
TEST(VESStreamDetectorTest, DetectsABareMpeg2Stream) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), true));
    EXPECT_TRUE(detector.IsDetected());
    EXPECT_EQ(detector.GetSeqHdr().width, 176);
    EXPECT_TRUE(detector.GetSeqExt().IsValid());
    EXPECT_EQ(detector.GetPictureHdr().pictureType, VESPictureHdr::kPictureI);
    EXPECT_TRUE(detector.GetPictureCodingExt().IsValid());
    // The kept bytes: the sequence header and its extension, up to the GOP at 22.
    ASSERT_EQ(detector.GetDataSize(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(detector.GetData(), detector.GetData() + 22), Slice(bytes, 0, 22));
    // The picture coding extension after the I picture.
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + 38);
}

TEST(VESStreamDetectorTest, DetectsFromTheMiddleOfASequence) {
    const std::vector<uint8_t> whole = TestData::ReadFile("mpeg2.m2v");
    // The cut removes the first sequence header, so the pictures up to the next one cannot count.
    // The kept bytes end at 14998 in the file, and 16 bytes of GOP and picture header lead to
    // 15014, which is offset 14914 in the shortened copy.
    const std::vector<uint8_t> bytes = Slice(whole, 100, whole.size());
    VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), true));
    // The second sequence header, at 14976 in the file.
    ASSERT_EQ(detector.GetDataSize(), 22u);
    EXPECT_EQ(std::vector<uint8_t>(detector.GetData(), detector.GetData() + 22), Slice(whole, 14976, 14998));
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + (15014 - 100));
}

TEST(VESStreamDetectorTest, DetectsMpeg1WithoutAnyExtension) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg1.m1v");
    VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), true));
    EXPECT_FALSE(detector.GetSeqExt().IsValid());
    EXPECT_EQ(detector.GetDataSize(), 12u);
    // No picture coding extension in the whole buffer.
    EXPECT_EQ(detector.GetResumePosition(), nullptr);
}

TEST(VESStreamDetectorTest, FirstPictureDecides) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool detected;
    };
    const Case cases[] = {
        {"I picture", Concat({SeqHdr(), Gop(), Picture(1), Filler()}), true},
        {"P picture", Concat({SeqHdr(), Gop(), Picture(2), Filler()}), true},
        {"B picture", Concat({SeqHdr(), Gop(), Picture(3), Filler()}), false},
        {"D picture", Concat({SeqHdr(), Gop(), Picture(4), Filler()}), false},
        {"B picture, then a second sequence with an I picture",
         Concat({SeqHdr(), Gop(), Picture(3), Filler(), SeqHdr(), Picture(1), Filler()}), true},
        {"I picture without a sequence header", Concat({Gop(), Picture(1), Filler()}), false},
        {"sequence header without a picture", Concat({SeqHdr(), Gop(), Filler()}), false},
        {"I picture right after the sequence header", Concat({SeqHdr(), Picture(1), Filler()}), true},
    };
    for (const Case& c : cases) {
        // A new detector for each row keeps the records of one case from helping the next.
        VESStreamDetector detector;
        EXPECT_EQ(detector.Detect(c.bytes.data(), Size(c.bytes), true), c.detected) << c.name;
        EXPECT_EQ(detector.IsDetected(), c.detected) << c.name;
    }
}

TEST(VESStreamDetectorTest, PassesOverUserDataAndDisplayExtension) {
    const std::vector<uint8_t> whole = TestData::ReadFile("mpeg2.m2v");
    const std::vector<uint8_t> userData = Concat({StartCodeWith(0xB2, {}), {'h', 'e', 'l', 'l', 'o'}});
    const std::vector<uint8_t> display =
        StartCodeWith(0xB5, {{2, 4}, {2, 3}, {1, 1}, {1, 8}, {1, 8}, {1, 8}, {176, 14}, {1, 1}, {144, 14}});
    // The extra units stand between the sequence extension and the GOP. The kept size must stay
    // 22, so they are neither appended to the kept bytes nor taken as the end of the search.
    const std::vector<uint8_t> bytes =
        Concat({Slice(whole, 0, 22), userData, display, userData, Slice(whole, 22, 4000)});
    VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), true));
    EXPECT_EQ(detector.GetDataSize(), 22u);
    EXPECT_EQ(detector.GetPictureHdr().pictureType, VESPictureHdr::kPictureI);
}

TEST(VESStreamDetectorTest, StrictFlagGoesToTheGopOnly) {
    // Hour 24 is out of range, so the strict call refuses the GOP and with it the whole detection.
    // The second call uses the same object and the same bytes, so it also shows that a failed call
    // does not block the next one.
    const std::vector<uint8_t> bytes = Concat({SeqHdr(), Gop(24), Picture(1), Filler()});
    VESStreamDetector detector;
    EXPECT_FALSE(detector.Detect(bytes.data(), Size(bytes), true));
    EXPECT_TRUE(detector.Detect(bytes.data(), Size(bytes), false));
}

TEST(VESStreamDetectorTest, ResumePosition) {
    // Without a header the last 100 bytes stay to be searched again: 100 bytes give offset 0 and
    // 101 bytes give offset 1.
    const std::vector<uint8_t> hundred(100, 0x33);
    const std::vector<uint8_t> more(101, 0x33);
    VESStreamDetector detector;
    EXPECT_FALSE(detector.Detect(hundred.data(), Size(hundred), true));
    EXPECT_EQ(detector.GetResumePosition(), hundred.data());
    EXPECT_FALSE(detector.Detect(more.data(), Size(more), true));
    EXPECT_EQ(detector.GetResumePosition(), more.data() + 1);

    // A sequence header whose picture has not arrived yet: start again there.
    const std::vector<uint8_t> waiting = Concat({Filler(200), SeqHdr(), Gop(), Filler(200)});
    EXPECT_FALSE(detector.Detect(waiting.data(), Size(waiting), true));
    // Keeping just the last 100 bytes would resume well past the sequence header at 200 and lose
    // it.
    EXPECT_EQ(detector.GetResumePosition(), waiting.data() + 200);

    // An I picture at the very end with no coding extension after it.
    const std::vector<uint8_t> atEnd = Concat({Filler(150), SeqHdr(), Gop(), Picture(1), Filler(11)});
    ASSERT_TRUE(detector.Detect(atEnd.data(), Size(atEnd), true));
    EXPECT_EQ(detector.GetResumePosition(), nullptr);

    EXPECT_FALSE(detector.Detect(nullptr, 0, true));
    EXPECT_EQ(detector.GetResumePosition(), nullptr);
}

TEST(VESStreamDetectorTest, CopiesTakeRecordsButNoResumePosition) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), true));
    const VESStreamDetector copy(detector);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(copy.GetDataSize(), 22u);
    // The same size at another address means that the kept bytes are duplicated, not shared.
    EXPECT_NE(copy.GetData(), detector.GetData());
    EXPECT_EQ(copy.GetSeqHdr().width, 176);
    EXPECT_TRUE(copy.GetSeqExt().IsValid());
    EXPECT_TRUE(copy.GetPictureCodingExt().IsValid());
    EXPECT_EQ(copy.GetResumePosition(), nullptr);

    VESStreamDetector assigned;
    // These bytes have no picture coding extension, while the position in the source detector is
    // 38 bytes into the file. A position taken over by the assignment would therefore differ from
    // the one saved here.
    const std::vector<uint8_t> other = Concat({SeqHdr(), Picture(1), Filler()});
    ASSERT_TRUE(assigned.Detect(other.data(), Size(other), true));
    const uint8_t* resume = assigned.GetResumePosition();
    assigned = detector;
    EXPECT_EQ(assigned.GetSeqHdr().width, 176);
    EXPECT_EQ(assigned.GetDataSize(), 22u);
    EXPECT_EQ(assigned.GetResumePosition(), resume);

    VESStreamDetector undetected;
    // Bytes given through SetData do not make a detector detected, and a copy of an undetected one
    // holds no bytes.
    undetected.SetData(bytes.data(), 10);
    const VESStreamDetector copyOfUndetected(undetected);
    EXPECT_FALSE(copyOfUndetected.IsDetected());
    EXPECT_EQ(copyOfUndetected.GetDataSize(), 0u);
}

}  // namespace
