/*
 * Feeds whole files and built-up pictures to Detect and checks three results: the header, the kept
 * bytes of one picture, and the resume position inside the caller's buffer. The last argument of
 * Detect selects the mode. With 1 the stream may begin anywhere but three agreeing pictures are
 * needed, while with 0 a picture must open the buffer and one is enough. The getters describe the
 * latest Detect call, including a failed one.
 */
#include "parser/elementary/h263/H263StreamDescriptor.h"

#include "tests/parser/elementary/h263/H263Builder.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SPL_H263::H263HdrPicture;
using SPL_H263::H263StreamDescriptor;
using StreamFixture::Bytes;
using StreamFixture::Size;

TEST(H263StreamDescriptorTest, DetectsTheRealStreams) {
    struct Case {
        const char* name;
        uint8_t format;
        uint32_t width;
        uint32_t height;
        uint32_t firstPictureSize;  // pkt_size of frame 0 in frames.csv
    };
    const Case cases[] = {
        {"h263_cif.h263", 3, 352, 288, 13286},
        {"h263_qcif.h263", 2, 176, 144, 7965},
        {"h263p.h263", 7, 320, 240, 9604},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
        H263StreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1)) << c.name;
        EXPECT_TRUE(detector.IsDetected());
        const H263HdrPicture& h = detector.GetPicture();
        EXPECT_EQ(h.source_format, c.format) << c.name;
        EXPECT_EQ(h.GetWidth(), c.width) << c.name;
        EXPECT_EQ(h.GetHeight(), c.height) << c.name;
        EXPECT_EQ(h.pictureType, H263HdrPicture::kPictureI) << c.name;
        // The kept bytes are the first picture.
        EXPECT_EQ(Bytes(detector), StreamFixture::Prefix(bytes, c.firstPictureSize)) << c.name;
        // These files open with a picture, so the resume position is the very start of the buffer.
        EXPECT_EQ(detector.GetResumePosition(), bytes.data()) << c.name;
    }
}

TEST(H263StreamDescriptorTest, BareModeFindsAStreamThatStartsLater) {
    const std::vector<uint8_t> whole = TestData::ReadFile("h263_qcif.h263");
    // Cutting 100 bytes removes the start code of the first picture and leaves its tail as leading
    // data that Detect has to skip.
    const std::vector<uint8_t> bytes(whole.begin() + 100, whole.end());
    H263StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1));
    // The second picture, at 7965 in the file.
    EXPECT_EQ(detector.GetResumePosition(), bytes.data() + (7965 - 100));
    EXPECT_EQ(detector.GetPicture().pictureType, H263HdrPicture::kPictureP);
    // Another mode wants the stream to start the buffer.
    H263StreamDescriptor strict;
    EXPECT_FALSE(strict.Detect(bytes.data(), Size(bytes), 0));
    EXPECT_FALSE(strict.IsDetected());
    EXPECT_TRUE(strict.Detect(whole.data(), Size(whole), 0));
}

// The size of the kept picture is known only once the next picture start is found. One picture in
// mode 0 is therefore detected with size 0, and two pictures in mode 1 report a size although
// detection fails.
TEST(H263StreamDescriptorTest, HowManyPicturesEachModeNeeds) {
    struct Case {
        int pictures;
        int32_t mode;
        bool detected;
        size_t dataSize;
    };
    const size_t picture = H263Fixture::Coded(H263Fixture::Cif(0, 0)).size();
    const Case cases[] = {
        {1, 1, false, 0}, {2, 1, false, picture}, {3, 1, true, picture},
        {1, 0, true, 0},  {2, 0, true, picture},  {3, 0, true, picture},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = H263Fixture::Stream(H263Fixture::Cif(0, 0), c.pictures);
        H263StreamDescriptor detector;
        EXPECT_EQ(detector.Detect(bytes.data(), Size(bytes), c.mode), c.detected) << c.pictures << " " << c.mode;
        EXPECT_EQ(detector.IsDetected(), c.detected);
        EXPECT_EQ(detector.GetDataSize(), c.dataSize) << c.pictures << " " << c.mode;
    }
}

TEST(H263StreamDescriptorTest, TheThirdPictureMustShareTheFormat) {
    H263Fixture::Picture qcif = H263Fixture::Cif(2, 1);
    // The first two pictures are CIF and agree, so only the differing format of the third can make
    // detection fail.
    qcif.format = 2;
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({H263Fixture::Coded(H263Fixture::Cif(0, 0)), H263Fixture::Coded(H263Fixture::Cif(1, 1)),
                               H263Fixture::Coded(qcif)});
    H263StreamDescriptor detector;
    EXPECT_FALSE(detector.Detect(bytes.data(), Size(bytes), 1));
    H263Fixture::Picture broken = qcif;
    broken.format = 0;
    const std::vector<uint8_t> brokenThird =
        StreamFixture::Concat({H263Fixture::Coded(H263Fixture::Cif(0, 0)), H263Fixture::Coded(H263Fixture::Cif(1, 1)),
                               H263Fixture::Coded(broken)});
    // The detector is reused after a failure. Here the third header carries format 0, which must
    // not count as a third picture either.
    EXPECT_FALSE(detector.Detect(brokenThird.data(), Size(brokenThird), 1));
}

TEST(H263StreamDescriptorTest, ResumePositionWithoutAnyPicture) {
    const std::vector<uint8_t> small = StreamFixture::Filler(100);
    const std::vector<uint8_t> large = StreamFixture::Filler(1000);
    H263StreamDescriptor detector;
    EXPECT_FALSE(detector.Detect(small.data(), Size(small), 1));
    EXPECT_EQ(detector.GetResumePosition(), small.data());
    EXPECT_FALSE(detector.Detect(large.data(), Size(large), 1));
    // Without a picture the last 100 bytes are held back, as a header could begin there: 1000 -
    // 100 = 900. An input of 100 bytes is held back whole.
    EXPECT_EQ(detector.GetResumePosition(), large.data() + 900);
    EXPECT_FALSE(detector.Detect(nullptr, 1000, 1));
    EXPECT_EQ(detector.GetResumePosition(), nullptr);
    EXPECT_FALSE(detector.Detect(large.data(), -5, 1));
    EXPECT_EQ(detector.GetResumePosition(), large.data());
}

TEST(H263StreamDescriptorTest, CopiesTakeDataAndHeaderButNoResumePosition) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h263p.h263");
    H263StreamDescriptor detector;
    ASSERT_TRUE(detector.Detect(bytes.data(), Size(bytes), 1));
    const H263StreamDescriptor copy(detector);
    EXPECT_TRUE(copy.IsDetected());
    // The resume position points into the buffer given to Detect, which a copy has no tie to, so
    // it becomes null. The kept bytes are duplicated into separate storage instead.
    EXPECT_EQ(copy.GetResumePosition(), nullptr);
    EXPECT_EQ(Bytes(copy), Bytes(detector));
    EXPECT_NE(copy.GetData(), detector.GetData());
    EXPECT_EQ(copy.GetPicture().GetWidth(), 320u);
    H263StreamDescriptor assigned;
    assigned = detector;
    EXPECT_TRUE(assigned.IsDetected());
    EXPECT_EQ(assigned.GetPicture().GetHeight(), 240u);
    EXPECT_EQ(assigned.GetResumePosition(), nullptr);
    // Self-assignment must leave the kept bytes intact. An assignment that released its storage
    // before copying would fail the comparison below.
    const H263StreamDescriptor& self = assigned;
    assigned = self;
    EXPECT_EQ(Bytes(assigned), Bytes(detector));
}

}  // namespace
