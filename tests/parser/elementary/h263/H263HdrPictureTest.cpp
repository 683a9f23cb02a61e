/*
 * These tests check the H.263 picture header parser, from the start code to the derived picture
 * size, picture type and frame duration. H263Fixture packs a Picture into bits, Parsed runs the
 * parser over them, and the tests compare the raw fields and the derived values. Baseline headers
 * and the longer PLUSPTYPE form are both covered; the latter starts from Custom640x480 with single
 * fields changed. The last tests cut headers short and reuse one header object to show that
 * nothing is left over from an earlier parse.
 */
#include "parser/elementary/h263/H263HdrPicture.h"

#include "tests/parser/elementary/h263/H263Builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using H263Fixture::Picture;
using SPL_H263::H263HdrPicture;
using StreamFixture::Size;

// Checks on every call that the result of Parse and IsValid agree. Success itself is reported
// through ok, since some callers expect a failure. The header is returned after the bytes are
// gone, so it must hold its own values.
H263HdrPicture Parsed(const Picture& p, bool* ok = nullptr) {
    const std::vector<uint8_t> bytes = H263Fixture::Coded(p);
    H263HdrPicture header;
    const bool parsed = header.Parse(bytes.data(), Size(bytes));
    if (ok != nullptr) *ok = parsed;
    EXPECT_EQ(parsed, header.IsValid());
    return header;
}

TEST(H263HdrPictureTest, StartCodeIsTheTwentyTwoBitPsc) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool expected;
    };
    // The code ends six bits into the third byte; the low two bits belong to the next field. So
    // 0x80 and 0x83 both match, while 0x84 changes the last bit of the code.
    const Case cases[] = {
        {{0x00, 0x00, 0x80}, true},  {{0x00, 0x00, 0x83}, true},  {{0x00, 0x00, 0x84}, false},
        {{0x00, 0x00, 0xFC}, false}, {{0x00, 0x01, 0x80}, false}, {{0x01, 0x00, 0x80}, false},
        {{0x00, 0x00, 0x7F}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(H263HdrPicture::IsStartCode(c.bytes.data()), c.expected) << int(c.bytes[2]);
    }
}

TEST(H263HdrPictureTest, BaselineFormatsGiveTheirSizes) {
    struct Case {
        uint8_t format;
        uint32_t width;
        uint32_t height;
    };
    const Case cases[] = {{1, 128, 96}, {2, 176, 144}, {3, 352, 288}, {4, 704, 576}, {5, 1408, 1152}};
    for (const Case& c : cases) {
        // An inter picture is used, so the size is shown to come from the format for these too.
        Picture p = H263Fixture::Cif(7, 1);
        p.format = c.format;
        bool ok = false;
        const H263HdrPicture header = Parsed(p, &ok);
        ASSERT_TRUE(ok) << int(c.format);
        EXPECT_EQ(header.source_format, c.format);
        EXPECT_EQ(header.GetWidth(), c.width);
        EXPECT_EQ(header.GetHeight(), c.height);
    }
}

TEST(H263HdrPictureTest, CifPictureTypeComesFromTheCodingBit) {
    for (uint8_t coding : {0, 1}) {
        bool ok = false;
        const H263HdrPicture header = Parsed(H263Fixture::Cif(42, coding), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(header.TR, 42);
        EXPECT_EQ(header.picture_coding_type, coding);
        EXPECT_EQ(header.pictureType, coding == 0 ? H263HdrPicture::kPictureI : H263HdrPicture::kPictureP);
        EXPECT_EQ(header.GetWidth(), 352u);
        EXPECT_EQ(header.GetHeight(), 288u);
        // The default is 30000/1001 Hz: 10000000 * 1001 / 30000 = 333666.7 units of 100 ns, cut to
        // 333666.
        EXPECT_EQ(header.GetAvgTimePerFrame(), 333666u);
    }
}

TEST(H263HdrPictureTest, PtypeFlagsAreRead) {
    Picture p = H263Fixture::Cif(0, 1);
    // The builder writes the neighbouring mode bits as 0, so a flag read from the wrong bit would
    // show in the checks below.
    p.pbFrames = 1;
    bool ok = false;
    const H263HdrPicture header = Parsed(p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.pb_frames_mode, 1);
    EXPECT_EQ(header.split_screen_indicator, 0);
    EXPECT_EQ(header.advanced_prediction_mode, 0);
}

TEST(H263HdrPictureTest, CustomFormatGivesItsSize) {
    bool ok = false;
    const H263HdrPicture header = Parsed(H263Fixture::Custom640x480(3, 0), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.source_format, H263HdrPicture::kExtendedPType);
    EXPECT_EQ(header.UFEP, 1);
    EXPECT_EQ(header.extended_source_format, H263HdrPicture::kCustomFormat);
    EXPECT_EQ(header.picture_width_indication, 159);
    EXPECT_EQ(header.picture_height_indication, 120);
    // Width is (159 + 1) * 4 = 640, while height is 120 * 4 = 480 without the added one.
    EXPECT_EQ(header.GetWidth(), 640u);
    EXPECT_EQ(header.GetHeight(), 480u);
}

TEST(H263HdrPictureTest, HeightIndication288IsTheLargest) {
    Picture p = H263Fixture::Custom640x480(0, 0);
    // 288 * 4 = 1152 lines, the same height as baseline format 5.
    p.heightIndication = 288;
    bool ok = false;
    EXPECT_EQ(Parsed(p, &ok).GetHeight(), 1152u);
    EXPECT_TRUE(ok);
}

TEST(H263HdrPictureTest, ExtendedStandardFormatGivesItsSize) {
    Picture p = H263Fixture::Custom640x480(0, 0);
    // The builder writes the width and height indications only for format 6, so the 640 x 480
    // values never reach the bytes and the size must come from the format code.
    p.extendedFormat = 2;
    bool ok = false;
    const H263HdrPicture header = Parsed(p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.GetWidth(), 176u);
    EXPECT_EQ(header.GetHeight(), 144u);
}

TEST(H263HdrPictureTest, PlusPtypeWithoutOpptypeHasNoSize) {
    Picture p = H263Fixture::Custom640x480(0, 1);
    // With ufep 0 the builder leaves out the format, the custom size and the clock. The header is
    // still valid, so a size of 0 means that this picture does not state one, and the duration
    // falls back to the default.
    p.ufep = 0;
    bool ok = false;
    const H263HdrPicture header = Parsed(p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.pictureType, H263HdrPicture::kPictureP);
    EXPECT_EQ(header.GetWidth(), 0u);
    EXPECT_EQ(header.GetHeight(), 0u);
    EXPECT_EQ(header.GetAvgTimePerFrame(), 333666u);
}

TEST(H263HdrPictureTest, PictureTypeCodes) {
    // Codes 0 to 5 map to the code plus one; 6 and 7 have no type and give 0, but do not make the
    // header fail.
    const uint32_t expected[] = {1, 2, 3, 4, 5, 6, 0, 0};
    for (uint8_t code = 0; code < 8; ++code) {
        bool ok = false;
        const H263HdrPicture header = Parsed(H263Fixture::Custom640x480(0, code), &ok);
        ASSERT_TRUE(ok) << int(code);
        EXPECT_EQ(header.picture_type_code, code);
        EXPECT_EQ(header.pictureType, expected[code]) << int(code);
    }
}

TEST(H263HdrPictureTest, ExtendedPixelAspectRatio) {
    Picture p = H263Fixture::Custom640x480(0, 0);
    // Code 15 puts two more bytes, the ratio itself, between the picture size and the clock.
    p.parCode = 15;
    p.parWidth = 12;
    p.parHeight = 11;
    p.conversionCode = 1;
    p.divisor = 60;
    bool ok = false;
    const H263HdrPicture header = Parsed(p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(header.PAR_width, 12);
    EXPECT_EQ(header.PAR_height, 11);
    // The clock after EPAR is read from the right place.
    EXPECT_EQ(header.clock_conversion_code, 1);
    EXPECT_EQ(header.clock_divisor, 60);
}

TEST(H263HdrPictureTest, FrameDurationFromTheCustomClock) {
    struct Case {
        uint8_t customPcf;
        uint8_t conversionCode;
        uint8_t divisor;
        uint32_t expected;
    };
    // The duration is divisor * (1000 + conversion code) / 1800000 s, cut to whole units of 100
    // ns. For code 1 and divisor 127 that is 127 * 1001 / 1800000 s = 706261 units.
    const Case cases[] = {
        {1, 0, 60, 333333},   // a 30 Hz clock
        {1, 0, 72, 400000},   // 25 Hz, as ffmpeg writes it
        {1, 1, 60, 333666},   // 29.97 Hz, kept exact rather than as 29 Hz
        {1, 0, 1, 5555},      // 1800 Hz
        {1, 1, 127, 706261},  // the slowest clock
        {1, 0, 0, 333666},    // divisor 0: the default
        {0, 0, 60, 333666},   // no custom clock: the default
    };
    for (const Case& c : cases) {
        Picture p = H263Fixture::Custom640x480(0, 0);
        // With customPcf 0 the builder writes no clock bits at all, so the divisor of that case is
        // never in the header.
        p.customPcf = c.customPcf;
        p.conversionCode = c.conversionCode;
        p.divisor = c.divisor;
        bool ok = false;
        const H263HdrPicture header = Parsed(p, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(header.GetAvgTimePerFrame(), c.expected) << int(c.conversionCode) << " " << int(c.divisor);
    }
}

TEST(H263HdrPictureTest, BrokenHeadersFail) {
    struct Case {
        const char* what;
        Picture picture;
    };
    std::vector<Case> cases;
    // Each case starts from a picture that parses and changes one field, so that field alone must
    // cause the failure.
    auto add = [&](const char* what, auto change) {
        Picture p = H263Fixture::Custom640x480(0, 0);
        change(p);
        cases.push_back({what, p});
    };
    add("PTYPE bit 1 clear", [](Picture& p) { p.ptypeBit1 = 0; });
    add("PTYPE bit 2 set", [](Picture& p) { p.ptypeBit2 = 1; });
    // Any format other than 7 makes the builder write a baseline header, so this case and the next
    // test the short form.
    add("source format 0", [](Picture& p) { p.format = 0; });
    add("source format 6", [](Picture& p) { p.format = 6; });
    add("OPPTYPE marker 0", [](Picture& p) { p.oppTypeMarker = 0x0; });
    // 0x9 is 1 001: the marker bit is right, but one of the three bits after it that must be zero
    // is set. The 0x5 of MPPTYPE, 10 1, does the same for the bits ahead of its marker.
    add("OPPTYPE zeros not zero", [](Picture& p) { p.oppTypeMarker = 0x9; });
    add("MPPTYPE marker 0", [](Picture& p) { p.mppTypeMarker = 0x0; });
    add("MPPTYPE zeros not zero", [](Picture& p) { p.mppTypeMarker = 0x5; });
    add("CPFMT marker 0", [](Picture& p) { p.cpfmtMarker = 0; });
    for (const Case& c : cases) {
        // Starting from true makes sure that the false checked below was written by Parsed.
        bool ok = true;
        Parsed(c.picture, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

TEST(H263HdrPictureTest, TruncatedHeadersFail) {
    Picture longest = H263Fixture::Custom640x480(0, 0);
    longest.parCode = 15;
    // CPM adds two bits, which brings this header to 118 bits, or 15 bytes with padding. The
    // baseline header has 49 bits, or 7 bytes.
    longest.cpm = 1;
    const std::vector<Picture> pictures = {H263Fixture::Cif(0, 0), longest};
    for (const Picture& p : pictures) {
        const std::vector<uint8_t> header = H263Fixture::Header(p);
        H263HdrPicture parsed;
        EXPECT_TRUE(parsed.Parse(header.data(), Size(header)));
        // Padding is always less than a byte, so even the longest cut loses real header bits. The
        // same object has just parsed successfully, so each failure must also clear its validity.
        for (size_t n = 0; n < header.size(); ++n) {
            EXPECT_FALSE(parsed.Parse(header.data(), static_cast<int32_t>(n))) << n;
            EXPECT_FALSE(parsed.IsValid());
        }
    }
    // The longest header fills 15 bytes, which the parser's minimum covers.
    EXPECT_EQ(H263Fixture::Header(longest).size(), 15u);
}

// A baseline header has none of the PLUSPTYPE fields, so Parse must reset them; otherwise the old
// clock or custom size would seem to belong to the new picture.
TEST(H263HdrPictureTest, NoFieldSurvivesTheNextParse) {
    H263HdrPicture header;
    std::vector<uint8_t> bytes = H263Fixture::Coded(H263Fixture::Custom640x480(0, 0));
    ASSERT_TRUE(header.Parse(bytes.data(), Size(bytes)));
    EXPECT_EQ(header.clock_divisor, 72);
    bytes = H263Fixture::Coded(H263Fixture::Cif(1, 1));
    ASSERT_TRUE(header.Parse(bytes.data(), Size(bytes)));
    EXPECT_EQ(header.UFEP, 0);
    EXPECT_EQ(header.extended_source_format, 0);
    EXPECT_EQ(header.clock_divisor, 0);
    EXPECT_EQ(header.picture_width_indication, 0);
}

TEST(H263HdrPictureTest, NewAndFailedRecordsAreEmpty) {
    const H263HdrPicture fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.GetWidth(), 0u);
    EXPECT_EQ(fresh.pictureType, H263HdrPicture::kPictureOther);
    H263HdrPicture header;
    const std::vector<uint8_t> good = H263Fixture::Coded(H263Fixture::Cif(0, 0));
    ASSERT_TRUE(header.Parse(good.data(), Size(good)));
    // The size claims 100 bytes, so the null pointer has to be caught by itself.
    EXPECT_FALSE(header.Parse(nullptr, 100));
    EXPECT_FALSE(header.IsValid());
    // The third byte, 0x01, lacks the top bit that the H.263 start code has there.
    const std::vector<uint8_t> other = {0x00, 0x00, 0x01, 0xB3, 0x00, 0x00};
    EXPECT_FALSE(header.Parse(other.data(), Size(other)));
}

}  // namespace
