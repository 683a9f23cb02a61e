/*
 * Checks the header records of an MPEG-2 video stream: sequence header, GOP, picture header, their
 * extensions and user data. Small builders write fields bit by bit behind a start code, and each
 * test parses the bytes and compares the raw fields and the values derived from them. Some Parse
 * methods take a strict flag, which decides whether a bad marker bit or time code is refused. A
 * parse that fails clears the valid flag, but fields that a header does not code can keep the
 * value of an earlier parse, so the order of parses into one record matters.
 */
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESHdrSeqDisplayExt.h"
#include "parser/elementary/ves/VESHdrUserData.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "tests/parser/elementary/BitBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using SPL_VES::VESGop;
using SPL_VES::VESHdrSeqDisplayExt;
using SPL_VES::VESHdrUserData;
using SPL_VES::VESPictureCodingExt;
using SPL_VES::VESPictureHdr;
using SPL_VES::VESSeqExt;
using SPL_VES::VESSeqHdr;
using VideoTest::Size;
using VideoTest::StartCodeWith;

// Coded values for one sequence header. The defaults make a valid one, 720 by 576 at 25 fps and 6
// Mbit/s, so a test sets only the field it is about.
struct SeqFields {
    uint32_t width = 720;
    uint32_t height = 576;
    uint32_t aspect = 2;
    uint32_t rateCode = 3;
    uint32_t bitRate = 15000;
    uint32_t marker = 1;
    uint32_t vbv = 112;
    uint32_t constrained = 0;
    bool intraMatrix = false;
    uint32_t nonIntra = 1;
};

// A sequence header exactly as long as its fields (12 bytes, 76 with the
// intra matrix).
std::vector<uint8_t> SeqHdrBytes(const SeqFields& f) {
    // The fields up to the intra matrix flag take 63 bits. With the non-intra flag that makes 64
    // bits, 8 bytes behind the 4-byte start code.
    std::vector<VideoTest::Field> fields = {{f.width, 12}, {f.height, 12},       {f.aspect, 4}, {f.rateCode, 4},
                                            {f.bitRate, 18}, {f.marker, 1},      {f.vbv, 10},   {f.constrained, 1},
                                            {f.intraMatrix ? 1u : 0u, 1}};
    if (f.intraMatrix) {
        // The matrix has 64 entries of one byte and pushes the non-intra flag back by 512 bits.
        // The value 16 begins with a zero bit, which shows up a parser that looks for the flag
        // without skipping the matrix.
        for (int i = 0; i < 64; ++i) fields.push_back({16, 8});
    }
    fields.push_back({f.nonIntra, 1});
    return StartCodeWith(0xB3, fields);
}

std::vector<uint8_t> SeqExtBytes(uint32_t pl, uint32_t chroma, uint32_t marker = 1) {
    // The first four bits are the extension number, 1 for the sequence extension. All the fields
    // together take 48 bits, so the extension fills exactly 10 bytes with its start code.
    return StartCodeWith(0xB5, {{1, 4}, {pl, 8}, {1, 1}, {chroma, 2}, {1, 2}, {2, 2}, {0x123, 12}, {marker, 1},
                                {0x45, 8}, {1, 1}, {2, 2}, {17, 5}});
}

std::vector<uint8_t> GopBytes(uint32_t drop, uint32_t h, uint32_t m, uint32_t marker, uint32_t s, uint32_t p,
                              uint32_t closed = 1, uint32_t broken = 0) {
    // Hours have 5 bits and the other time fields 6, so values past the legal range, such as 24
    // hours or 60 seconds, can be coded and reach the parser.
    return StartCodeWith(0xB8, {{drop, 1}, {h, 5}, {m, 6}, {marker, 1}, {s, 6}, {p, 6}, {closed, 1}, {broken, 1}},
                         1);
}

TEST(VESHeadersTest, FreshRecordsAreZeroAndInvalid) {
    const VESSeqHdr seq;
    EXPECT_FALSE(seq.IsValid());
    EXPECT_EQ(seq.horizontal_size_value, 0);
    EXPECT_EQ(seq.load_non_intra_quantiser_matrix, 0);
    EXPECT_EQ(seq.frameRate, 0.0);
    // The derived values start at zero too. A period of 0 is one that VESGop::GetTimeFromTimeCode
    // accepts, as TimeFromTimeCode shows.
    EXPECT_EQ(seq.framePeriod, 0);
    EXPECT_EQ(seq.bitRate, 0u);
    const VESSeqExt ext;
    EXPECT_FALSE(ext.IsValid());
    EXPECT_EQ(ext.profile, 0u);
    EXPECT_EQ(ext.chromaFormat, 0u);
    const VESGop gop;
    EXPECT_FALSE(gop.IsValid());
    EXPECT_EQ(gop.time_code_pictures, 0);
    const VESPictureHdr picture;
    EXPECT_FALSE(picture.IsValid());
    EXPECT_EQ(picture.pictureType, 0u);
    EXPECT_EQ(picture.backward_f_code, 0);
    const VESPictureCodingExt coding;
    EXPECT_EQ(coding.f_code[1][1], 0);
    EXPECT_EQ(coding.sub_carrier_phase, 0);
    const VESHdrSeqDisplayExt display;
    EXPECT_EQ(display.matrix_coefficients, 0);
    EXPECT_EQ(display.display_vertical_size, 0);
}

TEST(VESHeadersTest, SequenceHeaderFieldsAndDerivedValues) {
    SeqFields f;
    f.constrained = 1;
    const std::vector<uint8_t> bytes = SeqHdrBytes(f);
    // Later checks depend on this exact length, because one byte less has to be refused.
    ASSERT_EQ(bytes.size(), 12u);
    VESSeqHdr seq;
    ASSERT_TRUE(seq.Parse(bytes.data(), Size(bytes), true));
    EXPECT_TRUE(seq.IsValid());
    EXPECT_EQ(seq.horizontal_size_value, 720);
    EXPECT_EQ(seq.vertical_size_value, 576);
    EXPECT_EQ(seq.width, 720);
    EXPECT_EQ(seq.height, 576);
    EXPECT_EQ(seq.aspect_ratio_information, 2);
    EXPECT_EQ(seq.frame_rate_code, 3);
    EXPECT_EQ(seq.bit_rate_value, 15000u);
    // The bit rate is coded in units of 400 bit/s: 15000 * 400 = 6,000,000.
    EXPECT_EQ(seq.bitRate, 6000000u);
    EXPECT_EQ(seq.marker_bit, 1);
    EXPECT_EQ(seq.vbv_buffer_size_value, 112);
    EXPECT_EQ(seq.constrained_parameters_flag, 1);
    EXPECT_EQ(seq.load_intra_quantiser_matrix, 0);
    EXPECT_EQ(seq.load_non_intra_quantiser_matrix, 1);
    EXPECT_EQ(seq.GetFrameRate(), 25.0);
    // 10,000,000 / 25 = 400000, in units of 100 ns.
    EXPECT_EQ(seq.framePeriod, 400000);
    // aspectRatio is the table value for code 2, while the X and Y getters give the display shape
    // for the same code, 4:3.
    EXPECT_DOUBLE_EQ(seq.aspectRatio, 0.6735);
    EXPECT_EQ(seq.GetAspectRatioX(), 4u);
    EXPECT_EQ(seq.GetAspectRatioY(), 3u);
}

TEST(VESHeadersTest, SequenceHeaderAcceptsAndRefuses) {
    // The buffer always holds the whole header; sizeChange alters only the length reported to
    // Parse, so a case one byte short tests the size check and nothing else.
    struct Case {
        const char* name;
        SeqFields fields;
        int32_t sizeChange;  // added to the exact length
        bool valid;
    };
    SeqFields marker0;
    marker0.marker = 0;
    SeqFields aspect0;
    aspect0.aspect = 0;
    SeqFields aspect15;
    aspect15.aspect = 15;
    SeqFields aspect14;
    aspect14.aspect = 14;
    SeqFields matrix;
    matrix.intraMatrix = true;
    // Codes 1 to 14 are accepted for the aspect ratio, and 0 and 15 are refused. With the matrix,
    // the non-intra flag is the last bit of byte 76, so 75 bytes cannot hold it.
    const Case cases[] = {
        {"exactly 12 bytes", {}, 0, true},
        {"11 bytes", {}, -1, false},
        {"zero marker bit", marker0, 0, false},
        {"aspect_ratio_information 0", aspect0, 0, false},
        {"aspect_ratio_information 15", aspect15, 0, false},
        {"aspect_ratio_information 14", aspect14, 0, true},
        {"intra matrix in 76 bytes", matrix, 0, true},
        {"intra matrix in 75 bytes", matrix, -1, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = SeqHdrBytes(c.fields);
        VESSeqHdr seq;
        EXPECT_EQ(seq.Parse(bytes.data(), Size(bytes) + c.sizeChange, true), c.valid) << c.name;
        EXPECT_EQ(seq.IsValid(), c.valid) << c.name;
    }
}

TEST(VESHeadersTest, NonIntraFlagFollowsTheIntraMatrix) {
    SeqFields f;
    f.intraMatrix = true;
    f.nonIntra = 1;
    std::vector<uint8_t> bytes = SeqHdrBytes(f);
    ASSERT_EQ(bytes.size(), 76u);
    VESSeqHdr seq;
    ASSERT_TRUE(seq.Parse(bytes.data(), Size(bytes), true));
    EXPECT_EQ(seq.load_intra_quantiser_matrix, 1);
    EXPECT_EQ(seq.load_non_intra_quantiser_matrix, 1);
    f.nonIntra = 0;
    bytes = SeqHdrBytes(f);
    // The same record is parsed again with the flag off, so the 1 from the first parse must not
    // survive.
    ASSERT_TRUE(seq.Parse(bytes.data(), Size(bytes), true));
    EXPECT_EQ(seq.load_non_intra_quantiser_matrix, 0);
}

TEST(VESHeadersTest, FrameRateTable) {
    struct Case {
        uint32_t code;
        double rate;
        int64_t period;
    };
    // 0 is forbidden and 9 to 15 reserved: all of them count as 25.
    const Case cases[] = {{0, 25.0, 400000},     {1, 23.976, 417084}, {2, 24.0, 416667},  {3, 25.0, 400000},
                          {4, 29.97, 333667},    {5, 30.0, 333333},   {6, 50.0, 200000},  {7, 59.94, 166834},
                          {8, 60.0, 166667},     {9, 25.0, 400000},   {12, 25.0, 400000}, {15, 25.0, 400000}};
    for (const Case& c : cases) {
        SeqFields f;
        f.rateCode = c.code;
        const std::vector<uint8_t> bytes = SeqHdrBytes(f);
        VESSeqHdr seq;
        // A forbidden or reserved code does not make the header invalid; it only selects 25 fps.
        ASSERT_TRUE(seq.Parse(bytes.data(), Size(bytes), true)) << c.code;
        EXPECT_EQ(seq.GetFrameRate(), c.rate) << c.code;
        EXPECT_EQ(seq.framePeriod, c.period) << c.code;
    }
}

TEST(VESHeadersTest, AspectRatioTables) {
    // The three tables start at code 1, hence the index code - 1. Codes from 5 upwards have a
    // pixel ratio of their own but a plain 1:1 from the X and Y getters.
    const double pel[] = {1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                          0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015};
    const uint32_t x[] = {1, 4, 16, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint32_t y[] = {1, 3, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (uint32_t code = 1; code <= 14; ++code) {
        SeqFields f;
        f.aspect = code;
        const std::vector<uint8_t> bytes = SeqHdrBytes(f);
        VESSeqHdr seq;
        ASSERT_TRUE(seq.Parse(bytes.data(), Size(bytes), true)) << code;
        EXPECT_DOUBLE_EQ(seq.aspectRatio, pel[code - 1]) << code;
        EXPECT_EQ(seq.GetAspectRatioX(), x[code - 1]) << code;
        EXPECT_EQ(seq.GetAspectRatioY(), y[code - 1]) << code;
    }
}

TEST(VESHeadersTest, SequenceExtensionFields) {
    // 0x48 combines 4 for the Main profile in the upper half with 8 for the Main level in the
    // lower half.
    const std::vector<uint8_t> bytes = SeqExtBytes(0x48, 2);
    VESSeqExt ext;
    ASSERT_TRUE(ext.Parse(bytes.data(), Size(bytes), true));
    EXPECT_EQ(ext.profile_and_level_indication, 0x48);
    EXPECT_EQ(ext.progressive_sequence, 1);
    EXPECT_EQ(ext.chroma_format, 2);
    EXPECT_EQ(ext.chromaFormat, 2u);
    EXPECT_EQ(ext.horizontal_size_extension, 1);
    EXPECT_EQ(ext.vertical_size_extension, 2);
    EXPECT_EQ(ext.bit_rate_extension, 0x123);
    EXPECT_EQ(ext.marker_bit, 1);
    EXPECT_EQ(ext.vbv_buffer_size_extension, 0x45);
    EXPECT_EQ(ext.low_delay, 1);
    EXPECT_EQ(ext.frame_rate_extension_n, 2);
    EXPECT_EQ(ext.frame_rate_extension_d, 17);
    EXPECT_EQ(ext.profile, VESSeqExt::kProfileMain);
    EXPECT_EQ(ext.level, VESSeqExt::kLevelMain);

    // A coded chroma_format of 0 leaves the derived format as it was.
    const std::vector<uint8_t> zeroChroma = SeqExtBytes(0x48, 0);
    ASSERT_TRUE(ext.Parse(zeroChroma.data(), Size(zeroChroma), true));
    EXPECT_EQ(ext.chroma_format, 0);
    // The 2 comes from the parse above, so this check works only on the same record.
    EXPECT_EQ(ext.chromaFormat, 2u);

    const std::vector<uint8_t> marker0 = SeqExtBytes(0x48, 1, 0);
    // A zero marker bit is refused in strict mode, and the valid flag left by the last good parse
    // goes with it.
    EXPECT_FALSE(ext.Parse(marker0.data(), Size(marker0), true));
    EXPECT_FALSE(ext.IsValid());
    EXPECT_FALSE(ext.Parse(bytes.data(), Size(bytes) - 1, true)) << "one byte short";
}

TEST(VESHeadersTest, ProfileAndLevelTable) {
    struct Case {
        uint8_t pl;
        uint32_t profile;
        uint32_t level;
    };
    // With the top bit clear, bits 4 to 6 give the profile and the lower four the level, each
    // looked up alone: in 0x4F the profile is known and the level is 0, in 0x08 it is the other
    // way round. With the top bit set, the byte is looked up as a whole, so a low half of 0xA
    // means level 4 in 0x8A but level 1 in 0x3A. 0x55 is a case of its own and gives the same pair
    // as 0x45.
    const Case cases[] = {
        {0x48, 2, 2}, {0x85, 6, 2}, {0x45, 2, 5}, {0x14, 5, 4}, {0x26, 4, 3}, {0x3A, 3, 1}, {0x58, 1, 2},
        {0x08, 0, 2}, {0x68, 0, 2}, {0x78, 0, 2}, {0x44, 2, 4}, {0x4F, 2, 0}, {0x82, 6, 4}, {0x8A, 7, 4},
        {0x8B, 7, 3}, {0x8D, 7, 2}, {0x8E, 7, 1}, {0x81, 0, 0}, {0xFF, 0, 0}, {0x55, 2, 5},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = SeqExtBytes(c.pl, 1);
        VESSeqExt ext;
        ASSERT_TRUE(ext.Parse(bytes.data(), Size(bytes), true)) << int(c.pl);
        EXPECT_EQ(ext.profile, c.profile) << std::hex << int(c.pl);
        EXPECT_EQ(ext.level, c.level) << std::hex << int(c.pl);
    }
}

TEST(VESHeadersTest, GopStrictAndLenient) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool strict;
        bool lenient;
    };
    // The first case has the largest value allowed in each field, and the next four go one past
    // it, one field at a time. Lenient parsing takes them all, even the zero marker bit.
    const Case cases[] = {
        {"23:59:59 with 59 pictures", GopBytes(0, 23, 59, 1, 59, 59), true, true},
        {"hours 24", GopBytes(0, 24, 0, 1, 0, 0), false, true},
        {"minutes 60", GopBytes(0, 0, 60, 1, 0, 0), false, true},
        {"seconds 60", GopBytes(0, 0, 0, 1, 60, 0), false, true},
        {"pictures 60", GopBytes(0, 0, 0, 1, 0, 60), false, true},
        {"zero marker bit", GopBytes(0, 1, 2, 0, 3, 4), false, true},
    };
    for (const Case& c : cases) {
        VESGop gop;
        EXPECT_EQ(gop.Parse(c.bytes.data(), Size(c.bytes), true), c.strict) << c.name;
        EXPECT_EQ(gop.Parse(c.bytes.data(), Size(c.bytes), false), c.lenient) << c.name;
    }
    // Each time field has a different value, and the flags differ from the builder's defaults, so
    // swapped fields would be noticed.
    const std::vector<uint8_t> bytes = GopBytes(1, 10, 20, 1, 30, 40, 0, 1);
    VESGop gop;
    ASSERT_TRUE(gop.Parse(bytes.data(), Size(bytes), true));
    EXPECT_EQ(gop.drop_frame_flag, 1);
    EXPECT_EQ(gop.time_code_hours, 10);
    EXPECT_EQ(gop.time_code_minutes, 20);
    EXPECT_EQ(gop.time_code_seconds, 30);
    EXPECT_EQ(gop.time_code_pictures, 40);
    EXPECT_EQ(gop.closed_gop, 0);
    EXPECT_EQ(gop.broken_link, 1);
    EXPECT_FALSE(gop.Parse(bytes.data(), 6, true)) << "below 7 bytes";
}

TEST(VESHeadersTest, TimeFromTimeCode) {
    struct Case {
        const char* name;
        // The period is not part of the GOP header. The caller supplies it, normally from the
        // sequence header's framePeriod.
        uint32_t drop, h, m, s, p;
        uint32_t period;
        int64_t expected;
    };
    // With drop-frame the hour is counted at the real rate: 3600 * 29.97 comes to just over 107892
    // and is rounded up to 107893 frames, against 108000 without it.
    const int64_t dropHourFrames = static_cast<int64_t>(std::ceil(3600 * (10000000.0 / 333667)));
    // The time is a number of frames times the period. Ten seconds and 5 pictures at 25 fps are 10
    // * 25 + 5 = 255 frames; one minute and 3 pictures at 60 fps are 60 * 60 + 3 = 3603. A period
    // of 0 gives the largest int64_t in place of a division by zero.
    const Case cases[] = {
        {"00:00:10 and 5 pictures at 25 fps", 0, 0, 0, 10, 5, 400000, 255LL * 400000},
        {"one hour at 29.97 without drop-frame counts 30 fps", 0, 1, 0, 0, 0, 333667, 3600LL * 30 * 333667},
        {"one hour at 29.97 with drop-frame", 1, 1, 0, 0, 0, 333667, dropHourFrames * 333667},
        // 30 fps has a period of 333333, 30.00003 fps back: still 30 a second.
        {"one second at 30 fps", 0, 0, 0, 1, 0, 333333, 30LL * 333333},
        {"one minute and 3 pictures at 60 fps", 0, 0, 1, 0, 3, 166667, 3603LL * 166667},
        {"10:00:00 at 25 fps", 0, 10, 0, 0, 0, 400000, 36000LL * 10000000},
        {"frame period 0", 0, 1, 2, 3, 4, 0, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = GopBytes(c.drop, c.h, c.m, 1, c.s, c.p);
        VESGop gop;
        ASSERT_TRUE(gop.Parse(bytes.data(), Size(bytes), true)) << c.name;
        EXPECT_EQ(gop.GetTimeFromTimeCode(c.period), c.expected) << c.name;
    }
    // Guards the expected value itself: it must lie between 29 and 30 frames a second, or the
    // drop-frame case would not differ from the plain one.
    EXPECT_GT(dropHourFrames, 3600LL * 29);
    EXPECT_LT(dropHourFrames, 3600LL * 30);
}

TEST(VESHeadersTest, PictureHeaderTypes) {
    struct Case {
        uint32_t codingType;
        bool valid;
    };
    // Of the eight values that three bits can hold, only 1 to 4 are picture types.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, false}, {7, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes =
            StartCodeWith(0x00, {{77, 10}, {c.codingType, 3}, {0xFFFF, 16}, {1, 1}, {5, 3}, {0, 1}, {6, 3}}, 2);
        VESPictureHdr picture;
        EXPECT_EQ(picture.Parse(bytes.data(), Size(bytes)), c.valid) << c.codingType;
        // A refused type leaves pictureType at 0, not at the coded number.
        EXPECT_EQ(picture.pictureType, c.valid ? c.codingType : 0u) << c.codingType;
    }
}

TEST(VESHeadersTest, PictureHeaderMotionFieldsByType) {
    VESPictureHdr picture;
    const std::vector<uint8_t> b =
        StartCodeWith(0x00, {{9, 10}, {3, 3}, {0x1234, 16}, {1, 1}, {5, 3}, {1, 1}, {6, 3}}, 2);
    ASSERT_TRUE(picture.Parse(b.data(), Size(b)));
    EXPECT_EQ(picture.pictureType, VESPictureHdr::kPictureB);
    EXPECT_EQ(picture.temporal_reference, 9);
    EXPECT_EQ(picture.vbv_delay, 0x1234);
    EXPECT_EQ(picture.full_pel_forward_vector, 1);
    EXPECT_EQ(picture.forward_f_code, 5);
    EXPECT_EQ(picture.full_pel_backward_vector, 1);
    EXPECT_EQ(picture.backward_f_code, 6);

    // A P picture codes no backward fields: they keep the B picture's values.
    const std::vector<uint8_t> p = StartCodeWith(0x00, {{10, 10}, {2, 3}, {0, 16}, {0, 1}, {2, 3}}, 2);
    ASSERT_TRUE(picture.Parse(p.data(), Size(p)));
    EXPECT_EQ(picture.pictureType, VESPictureHdr::kPictureP);
    EXPECT_EQ(picture.full_pel_forward_vector, 0);
    EXPECT_EQ(picture.forward_f_code, 2);
    EXPECT_EQ(picture.backward_f_code, 6);

    // An I picture codes neither.
    const std::vector<uint8_t> i = StartCodeWith(0x00, {{0, 10}, {1, 3}, {0, 16}}, 2);
    ASSERT_TRUE(picture.Parse(i.data(), Size(i)));
    // Still the 2 of the P picture.
    EXPECT_EQ(picture.forward_f_code, 2);

    // The B picture's fields run past 8 bytes.
    EXPECT_FALSE(picture.Parse(b.data(), 8));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_FALSE(picture.Parse(i.data(), 6)) << "below 7 bytes";
    EXPECT_EQ(picture.pictureType, 0u);
}

TEST(VESHeadersTest, PictureCodingExtensionFields) {
    // The four f_codes all differ and the single-bit flags alternate between 1 and 0, so a field
    // read one bit too early or too late gives a wrong value.
    const std::vector<uint8_t> plain =
        StartCodeWith(0xB5, {{8, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {2, 2}, {1, 2}, {1, 1}, {0, 1}, {1, 1}, {0, 1},
                             {1, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}, {0, 1}});
    VESPictureCodingExt ext;
    ASSERT_TRUE(ext.Parse(plain.data(), Size(plain)));
    EXPECT_EQ(ext.f_code[0][0], 1);
    EXPECT_EQ(ext.f_code[0][1], 2);
    EXPECT_EQ(ext.f_code[1][0], 3);
    EXPECT_EQ(ext.f_code[1][1], 4);
    EXPECT_EQ(ext.intra_dc_precision, 2);
    EXPECT_EQ(ext.picture_structure, VESPictureCodingExt::kTopField);
    EXPECT_EQ(ext.top_field_first, 1);
    EXPECT_EQ(ext.frame_pred_frame_dct, 0);
    EXPECT_EQ(ext.concealment_motion_vectors, 1);
    EXPECT_EQ(ext.q_scale_type, 0);
    EXPECT_EQ(ext.intra_vlc_format, 1);
    EXPECT_EQ(ext.alternate_scan, 0);
    EXPECT_EQ(ext.repeat_first_field, 1);
    EXPECT_EQ(ext.chroma_420_type, 0);
    EXPECT_EQ(ext.progressive_frame, 1);
    EXPECT_EQ(ext.composite_display_flag, 0);

    const std::vector<uint8_t> composite =
        StartCodeWith(0xB5, {{8, 4}, {15, 16}, {0, 2}, {3, 2}, {0, 9}, {1, 1}, {1, 1}, {5, 3}, {1, 1}, {100, 7},
                             {200, 8}});
    ASSERT_TRUE(ext.Parse(composite.data(), Size(composite)));
    EXPECT_EQ(ext.composite_display_flag, 1);
    EXPECT_EQ(ext.v_axis, 1);
    EXPECT_EQ(ext.field_sequence, 5);
    EXPECT_EQ(ext.sub_carrier, 1);
    EXPECT_EQ(ext.burst_amplitude, 100);
    EXPECT_EQ(ext.sub_carrier_phase, 200);

    // The composite group runs past the available bytes.
    EXPECT_FALSE(ext.Parse(composite.data(), Size(composite) - 1));
    EXPECT_FALSE(ext.IsValid());
    EXPECT_FALSE(ext.Parse(plain.data(), 7)) << "below 8 bytes";
    // A sequence extension is not a picture coding extension.
    const std::vector<uint8_t> seqExt = SeqExtBytes(0x48, 1);
    // Both use start code 0xB5; the four bits behind it decide, 8 for this extension and 1 for the
    // sequence extension.
    EXPECT_FALSE(ext.Parse(seqExt.data(), Size(seqExt)));
}

TEST(VESHeadersTest, SequenceDisplayExtension) {
    // With the colour fields the extension takes 61 bits, which makes 12 bytes with the start
    // code.
    const std::vector<uint8_t> colour =
        StartCodeWith(0xB5, {{2, 4}, {5, 3}, {1, 1}, {1, 8}, {6, 8}, {7, 8}, {1920, 14}, {1, 1}, {1080, 14}}, 2);
    VESHdrSeqDisplayExt ext;
    ASSERT_TRUE(ext.Parse(colour.data(), Size(colour), true));
    EXPECT_EQ(ext.video_format, 5);
    EXPECT_EQ(ext.colour_description, 1);
    EXPECT_EQ(ext.colour_primaries, 1);
    EXPECT_EQ(ext.transfer_characteristics, 6);
    EXPECT_EQ(ext.matrix_coefficients, 7);
    EXPECT_EQ(ext.display_horizontal_size, 1920);
    EXPECT_EQ(ext.marker_bit, 1);
    EXPECT_EQ(ext.display_vertical_size, 1080);

    // Without colour the coded fields need only 37 bits, but the parser still asks for 12 bytes,
    // as the last check shows.
    const std::vector<uint8_t> plain = StartCodeWith(0xB5, {{2, 4}, {1, 3}, {0, 1}, {704, 14}, {0, 1}, {576, 14}}, 4);
    EXPECT_FALSE(ext.Parse(plain.data(), Size(plain), true)) << "zero marker bit, strict";
    // The lenient flag lets the zero marker bit pass. The colour values seen afterwards date from
    // the first header and have outlived the refused parse as well.
    ASSERT_TRUE(ext.Parse(plain.data(), Size(plain), false));
    EXPECT_EQ(ext.colour_description, 0);
    EXPECT_EQ(ext.colour_primaries, 1) << "not coded: kept";
    EXPECT_EQ(ext.display_horizontal_size, 704);
    EXPECT_EQ(ext.display_vertical_size, 576);
    EXPECT_FALSE(ext.Parse(plain.data(), 11, false)) << "below 12 bytes";
}

TEST(VESHeadersTest, UserDataNeedsOnlyItsStartCode) {
    const uint8_t userData[] = {0, 0, 1, 0xB2};
    const uint8_t other[] = {0, 0, 1, 0xB3};
    VESHdrUserData ud;
    EXPECT_TRUE(ud.Parse(userData, 4));
    EXPECT_TRUE(ud.IsValid());
    EXPECT_FALSE(ud.Parse(other, 4));
    EXPECT_FALSE(ud.IsValid());
    // Four bytes are enough, since nothing behind the start code is looked at, but three cannot
    // hold it.
    EXPECT_FALSE(ud.Parse(userData, 3));
    EXPECT_FALSE(ud.Parse(nullptr, 4));
}

TEST(VESHeadersTest, StartCodeTests) {
    const uint8_t seq[] = {0, 0, 1, 0xB3, 0};
    const uint8_t gop[] = {0, 0, 1, 0xB8, 0};
    const uint8_t pic[] = {0, 0, 1, 0x00, 0};
    const uint8_t ud[] = {0, 0, 1, 0xB2, 0};
    // The extensions share 0xB5 and are told apart by the upper half of the fifth byte: 1, 2, 8,
    // and 3 for one that none of these records accepts. The lower half is not part of the test, so
    // it is F in three of them. IsStartCode is given no size, so a caller must have all five bytes
    // in place.
    const uint8_t seqExt[] = {0, 0, 1, 0xB5, 0x14};
    const uint8_t dispExt[] = {0, 0, 1, 0xB5, 0x2F};
    const uint8_t codingExt[] = {0, 0, 1, 0xB5, 0x8F};
    const uint8_t quantExt[] = {0, 0, 1, 0xB5, 0x3F};
    const uint8_t noPrefix[] = {0, 1, 1, 0xB3, 0};
    EXPECT_TRUE(VESSeqHdr::IsStartCode(seq));
    EXPECT_FALSE(VESSeqHdr::IsStartCode(noPrefix));
    EXPECT_TRUE(VESGop::IsStartCode(gop));
    EXPECT_TRUE(VESPictureHdr::IsStartCode(pic));
    EXPECT_TRUE(VESHdrUserData::IsStartCode(ud));
    EXPECT_TRUE(VESSeqExt::IsStartCode(seqExt));
    EXPECT_FALSE(VESSeqExt::IsStartCode(dispExt));
    EXPECT_TRUE(VESHdrSeqDisplayExt::IsStartCode(dispExt));
    EXPECT_TRUE(VESPictureCodingExt::IsStartCode(codingExt));
    for (const uint8_t* p : {seqExt, dispExt, codingExt}) EXPECT_FALSE(VESSeqHdr::IsStartCode(p));
    EXPECT_FALSE(VESSeqExt::IsStartCode(quantExt));
    EXPECT_FALSE(VESHdrSeqDisplayExt::IsStartCode(quantExt));
    EXPECT_FALSE(VESPictureCodingExt::IsStartCode(quantExt));
}

TEST(VESHeadersTest, FailedParseClearsTheValidFlag) {
    const std::vector<uint8_t> good = SeqHdrBytes({});
    SeqFields bad;
    bad.marker = 0;
    const std::vector<uint8_t> broken = SeqHdrBytes(bad);
    VESSeqHdr seq;
    ASSERT_TRUE(seq.Parse(good.data(), Size(good), true));
    // The record was valid a moment ago, so the flag has to be withdrawn by the failing parse
    // itself.
    EXPECT_FALSE(seq.Parse(broken.data(), Size(broken), true));
    EXPECT_FALSE(seq.IsValid());
    ASSERT_TRUE(seq.Parse(good.data(), Size(good), true));
    // Reset makes a record invalid without another parse.
    seq.Reset();
    EXPECT_FALSE(seq.IsValid());
    // Copies take the flag with the fields.
    ASSERT_TRUE(seq.Parse(good.data(), Size(good), true));
    VESSeqHdr copy;
    copy = seq;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.width, 720);
    EXPECT_EQ(copy.framePeriod, 400000);
}

}  // namespace
