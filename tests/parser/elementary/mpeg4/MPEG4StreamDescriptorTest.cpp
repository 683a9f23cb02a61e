/*
 * Exercises the detector that looks in a buffer for an MPEG-4 video object layer followed by an
 * intra picture, using ranges cut from one real stream. Detect does the search and its result is
 * repeated by IsDetected; the getters then give the kept header bytes, the parsed layer and
 * sequence records, and the address from which a caller can go on. The tests cover streams with
 * and without a sequence start, input that must be refused, the resume position when the search
 * fails, and what a copy or an assignment carries over.
 */
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"

#include "tests/parser/elementary/BitBuilder.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_MPEG4::MPEG4StreamDescriptor;
using VideoTest::Concat;
using VideoTest::Size;
using VideoTest::Slice;

// mpeg4.m4v starts with VOS (0), visual object (5), VO (11), VOL (15), GOV
// (31) and the I-VOP (38); the P-VOP after it is at 6676, a B-VOP at 8357.
class MPEG4StreamDescriptorTest : public ::testing::Test {
protected:
    const std::vector<uint8_t> file = TestData::ReadFile("mpeg4.m4v");
};

TEST_F(MPEG4StreamDescriptorTest, DetectsABareStream) {
    MPEG4StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(file.data(), Size(file)));
    EXPECT_TRUE(detector.IsDetected());
    EXPECT_TRUE(detector.GetVidObjLayer().IsValid());
    EXPECT_EQ(detector.GetVidObjLayer().video_object_layer_width, 176u);
    EXPECT_TRUE(detector.GetVisObjSeqStart().IsValid());
    // From the VOS to the start code after the layer, the GOV.
    ASSERT_EQ(detector.GetDataSize(), 31u);
    EXPECT_EQ(std::vector<uint8_t>(detector.GetData(), detector.GetData() + 31), Slice(file, 0, 31));
    // Resuming starts at the layer at 15, although the kept bytes run from 0 to 31.
    EXPECT_EQ(detector.GetResumePosition(), file.data() + 15);
}

TEST_F(MPEG4StreamDescriptorTest, WithoutVisualObjectSequenceKeepsFromTheLayer) {
    // The slice begins at the VO, so the layer is at 4 and the GOV at 20. With no VOS to start
    // from, the kept data begins at the layer: 20 - 4 = 16 bytes, without the VO start code.
    const std::vector<uint8_t> bytes = Slice(file, 11, 20000);
    MPEG4StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes)));
    EXPECT_FALSE(detector.GetVisObjSeqStart().IsValid());
    ASSERT_EQ(detector.GetDataSize(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(detector.GetData(), detector.GetData() + 16), Slice(file, 15, 31));
}

TEST_F(MPEG4StreamDescriptorTest, NeedsAnIntraPlane) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool detected;
    };
    const std::vector<uint8_t> headers = Slice(file, 0, 38);
    const std::vector<uint8_t> intra = Slice(file, 38, 6676);
    const std::vector<uint8_t> predicted = Slice(file, 6676, 8357);
    const std::vector<uint8_t> bidirectional = Slice(file, 8357, 8673);
    // An I-VOP whose marker after modulo_time_base is 0.
    const std::vector<uint8_t> broken = Concat({VideoTest::StartCodeWith(0xB6, {{0, 2}, {0, 1}, {0, 1}}),
                                                std::vector<uint8_t>(40, 0x44)});
    const std::vector<uint8_t> userData = Concat({VideoTest::StartCodeWith(0xB2, {}), {'x', 'y', 'z'}});
    // Detection needs a layer and, somewhere after it, an I-VOP that parses. P-VOPs, a broken VOP
    // or user data in between do not end the search.
    const Case cases[] = {
        {"layer, then P- and B-VOPs only", Concat({headers, predicted, bidirectional}), false},
        {"layer, P-VOP, then an I-VOP", Concat({headers, predicted, intra}), true},
        {"first VOP broken, the next I-VOP parses", Concat({headers, broken, intra}), true},
        {"user data before the I-VOP", Concat({Slice(file, 0, 31), userData, Slice(file, 31, 6676)}), true},
        {"I-VOP without a layer", Concat({Slice(file, 0, 15), Slice(file, 31, 6676)}), false},
        {"layer at the very end", Slice(file, 0, 31), false},
    };
    for (const Case& c : cases) {
        MPEG4StreamDescriptor detector;
        EXPECT_EQ(detector.Detect(c.bytes.data(), Size(c.bytes)), c.detected) << c.name;
        EXPECT_EQ(detector.IsDetected(), c.detected) << c.name;
    }
}

TEST_F(MPEG4StreamDescriptorTest, ResumePosition) {
    const std::vector<uint8_t> hundred(100, 0x12);
    const std::vector<uint8_t> more(150, 0x12);
    MPEG4StreamDescriptor detector;
    // Without a start code the last 100 bytes are offered again, so a header cut by the end of the
    // buffer can be seen whole next time. 100 bytes therefore resume at the start, and 150 at 50.
    EXPECT_FALSE(detector.Detect(hundred.data(), Size(hundred)));
    EXPECT_EQ(detector.GetResumePosition(), hundred.data());
    EXPECT_FALSE(detector.Detect(more.data(), Size(more)));
    EXPECT_EQ(detector.GetResumePosition(), more.data() + 50);
    // A layer whose I-VOP has not arrived yet: start again at the layer.
    const std::vector<uint8_t> waiting = Concat({std::vector<uint8_t>(300, 0x12), Slice(file, 0, 38)});
    EXPECT_FALSE(detector.Detect(waiting.data(), Size(waiting)));
    // The layer is at 300 + 15 = 315. The 100-byte rule alone would give 338 - 100 = 238, so a
    // layer that was found takes priority.
    EXPECT_EQ(detector.GetResumePosition(), waiting.data() + 315);
    EXPECT_FALSE(detector.Detect(nullptr, 0));
    EXPECT_EQ(detector.GetResumePosition(), nullptr);
}

TEST_F(MPEG4StreamDescriptorTest, CopiesTakeTheLayer) {
    MPEG4StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(file.data(), Size(file)));
    // A copy has its own buffer and the parsed layer. The VOS record and the resume position,
    // which points into the caller's input, are not taken over.
    const MPEG4StreamDescriptor copy(detector);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(copy.GetDataSize(), 31u);
    EXPECT_NE(copy.GetData(), detector.GetData());
    EXPECT_TRUE(copy.GetVidObjLayer().IsValid());
    EXPECT_EQ(copy.GetVidObjLayer().video_object_layer_height, 144u);
    EXPECT_FALSE(copy.GetVisObjSeqStart().IsValid());
    EXPECT_EQ(copy.GetResumePosition(), nullptr);

    // Assignment leaves the target's VOS record and resume position.
    const std::vector<uint8_t> noSequence = Slice(file, 11, 20000);
    // The target detects a stream of its own first, so it holds 16 bytes and a resume position
    // that is not null before the assignment.
    MPEG4StreamDescriptor target;
    ASSERT_TRUE(target.Detect(noSequence.data(), Size(noSequence)));
    const uint8_t* resume = target.GetResumePosition();
    target = detector;
    EXPECT_EQ(target.GetDataSize(), 31u);
    EXPECT_FALSE(target.GetVisObjSeqStart().IsValid());
    EXPECT_EQ(target.GetResumePosition(), resume);
}

}  // namespace
