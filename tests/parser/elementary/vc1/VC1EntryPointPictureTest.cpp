/*
 * Checks how the VC-1 entry point and picture layer parsers read headers made by the fixture
 * builder. Neither header can be read alone, because the sequence layer decides which fields are
 * present, so the tests first parse a sequence and hand it to ParseWithSequenceLayer. The helpers
 * do this and also check that the returned result agrees with IsValid. The tests then compare
 * parsed members with the values put into the builder structs, and try cut input, an unparsed
 * sequence and wrong start codes. Some parse twice into one object to fix which values survive.
 */
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

#include "tests/parser/elementary/vc1/VC1Builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_VC1::VC1HdrEntryPoint;
using SPL_VC1::VC1HdrPictureLayer;
using SPL_VC1::VC1HdrSequenceLayer;
using StreamFixture::Size;
using VC1Fixture::EntryPoint;
using VC1Fixture::Picture;
using VC1Fixture::Sequence;
using VC1Fixture::SimpleMain;
using VC1Fixture::SimplePicture;

// Builds a parsed sequence layer from either profile's struct. Filler follows the header, so the
// parser does not meet the end of its input right behind it. A failed parse is reported but does
// not stop the test, and the layer is still returned.
template <typename S>
VC1HdrSequenceLayer SequenceOf(const S& s) {
    const std::vector<uint8_t> bytes =
        StreamFixture::Concat({VC1Fixture::SequenceHeader(s), StreamFixture::Filler(40)});
    VC1HdrSequenceLayer h;
    EXPECT_TRUE(h.Parse(bytes.data(), Size(bytes)));
    return h;
}

// The caller owns the entry point object, so a test can parse into it again and see what the
// earlier header left behind.
bool ParseEntry(VC1HdrEntryPoint& e, const EntryPoint& fields, const VC1HdrSequenceLayer& sequence) {
    const std::vector<uint8_t> bytes = VC1Fixture::EntryPointHeader(fields);
    const bool ok = e.ParseWithSequenceLayer(bytes.data(), Size(bytes), sequence);
    EXPECT_EQ(ok, e.IsValid());
    return ok;
}

// Every optional part is switched on: 13 fixed bits, 16 for two buckets, 25 for the coded size, 1
// for EXTENDED_DMV and 8 for both range maps, 63 bits in all. A wrong width early in the header
// would show in the later members.
TEST(VC1EntryPointTest, ReadsEveryFieldAgainstAnHrdSequence) {
    const VC1HdrSequenceLayer sequence = SequenceOf(VC1Fixture::FullSequence());
    EntryPoint fields = VC1Fixture::EntryFor(VC1Fixture::FullSequence());
    fields.brokenLink = 1;
    fields.panscan = 1;
    // Needed for the next line to count: the builder writes extendedDmv only when extendedMv is
    // set.
    fields.extendedMv = 1;
    fields.extendedDmv = 1;
    // Must stay at two values, the bucket count of FullSequence. They differ from each other so
    // that swapped buckets are noticed.
    fields.hrdFull = {0x12, 0x34};
    fields.codedSizeFlag = 1;
    fields.codedWidth = 639;
    fields.codedHeight = 359;
    fields.rangeMapYFlag = 1;
    fields.rangeMapY = 5;
    fields.rangeMapUVFlag = 1;
    fields.rangeMapUV = 6;
    VC1HdrEntryPoint e;
    ASSERT_TRUE(ParseEntry(e, fields, sequence));
    EXPECT_EQ(e.BROKEN_LINK, 1);
    EXPECT_EQ(e.CLOSED_ENTRY, 1);
    EXPECT_EQ(e.PANSCAN_FLAG, 1);
    EXPECT_EQ(e.REFDIST_FLAG, 1);
    EXPECT_EQ(e.LOOPFILTER, 1);
    EXPECT_EQ(e.FASTUVMC, 0);
    EXPECT_EQ(e.EXTENDED_MV, 1);
    EXPECT_EQ(e.DQUANT, 2);
    EXPECT_EQ(e.VSTRANSFORM, 1);
    EXPECT_EQ(e.OVERLAP, 1);
    EXPECT_EQ(e.QUANTIZER, 1);
    EXPECT_EQ(e.HRD_FULL[0], 0x12);
    EXPECT_EQ(e.HRD_FULL[1], 0x34);
    EXPECT_EQ(e.CODED_SIZE_FLAG, 1);
    EXPECT_EQ(e.CODED_WIDTH, 639);
    EXPECT_EQ(e.CODED_HEIGHT, 359);
    EXPECT_EQ(e.EXTENDED_DMV, 1);
    EXPECT_EQ(e.RANGE_MAPY_FLAG, 1);
    EXPECT_EQ(e.RANGE_MAPY, 5);
    EXPECT_EQ(e.RANGE_MAPUV_FLAG, 1);
    EXPECT_EQ(e.RANGE_MAPUV, 6);
}

// The two range map flags are independent. With the Y flag at 0 its 3-bit value is absent, and the
// UV flag is the very next bit.
TEST(VC1EntryPointTest, RangeMapUVWithoutRangeMapY) {
    const VC1HdrSequenceLayer sequence = SequenceOf(Sequence());
    EntryPoint fields;
    fields.rangeMapUVFlag = 1;
    fields.rangeMapUV = 3;
    VC1HdrEntryPoint e;
    ASSERT_TRUE(ParseEntry(e, fields, sequence));
    EXPECT_EQ(e.RANGE_MAPY_FLAG, 0);
    EXPECT_EQ(e.RANGE_MAPUV_FLAG, 1);
    EXPECT_EQ(e.RANGE_MAPUV, 3);
}

// One object is parsed twice. The second header has no coded size, so its flag drops to 0 while
// the width and height of the first, 100 and 50, must remain. Resetting the object at the start of
// a parse would break this.
TEST(VC1EntryPointTest, FieldsTheHeaderDoesNotCarryKeepTheirValues) {
    const VC1HdrSequenceLayer sequence = SequenceOf(Sequence());
    EntryPoint sized;
    sized.codedSizeFlag = 1;
    sized.codedWidth = 100;
    sized.codedHeight = 50;
    VC1HdrEntryPoint e;
    ASSERT_TRUE(ParseEntry(e, sized, sequence));
    ASSERT_TRUE(ParseEntry(e, EntryPoint(), sequence));
    EXPECT_EQ(e.CODED_SIZE_FLAG, 0);
    EXPECT_EQ(e.CODED_WIDTH, 100);
    EXPECT_EQ(e.CODED_HEIGHT, 50);
}

TEST(VC1EntryPointTest, NeedsAValidSequenceAndAllItsBytes) {
    const VC1HdrSequenceLayer sequence = SequenceOf(VC1Fixture::FullSequence());
    EntryPoint fields = VC1Fixture::EntryFor(VC1Fixture::FullSequence());
    // With the coded size and two buckets the fields take 56 bits, seven whole bytes, so taking
    // off even the last byte cuts into a field.
    fields.codedSizeFlag = 1;
    const std::vector<uint8_t> bytes = VC1Fixture::EntryPointHeader(fields);
    VC1HdrEntryPoint e;
    EXPECT_TRUE(e.ParseWithSequenceLayer(bytes.data(), Size(bytes), sequence));
    // Tries each shorter length, from no bytes at all to one byte short.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(e.ParseWithSequenceLayer(bytes.data(), static_cast<int32_t>(n), sequence)) << n;
    }
    // A default-constructed sequence layer is not valid and must be refused, and so must Parse,
    // which is given no sequence. After these failures the object is invalid although its first
    // parse succeeded.
    EXPECT_FALSE(e.ParseWithSequenceLayer(bytes.data(), Size(bytes), VC1HdrSequenceLayer()));
    EXPECT_FALSE(e.Parse(bytes.data(), Size(bytes)));
    EXPECT_FALSE(e.IsValid());
    // A complete unit with the picture start code must not be taken for an entry point.
    const std::vector<uint8_t> picture = VC1Fixture::Coded(Picture(), Sequence());
    EXPECT_FALSE(e.ParseWithSequenceLayer(picture.data(), Size(picture), sequence));
}

// Builds the picture and parses the sequence from the same struct, so the flags the picture was
// written with are the ones it is read with.
bool ParsePicture(VC1HdrPictureLayer& p, const Picture& fields, const Sequence& s) {
    const std::vector<uint8_t> bytes = VC1Fixture::Coded(fields, s);
    const bool ok = p.ParseWithSequenceLayer(bytes.data(), Size(bytes), SequenceOf(s));
    EXPECT_EQ(ok, p.IsValid());
    return ok;
}

TEST(VC1PictureLayerTest, ProgressivePictureTypes) {
    for (auto type : {VC1Fixture::kI, VC1Fixture::kP, VC1Fixture::kB, VC1Fixture::kBI, VC1Fixture::kSkipped}) {
        Picture fields;
        fields.type = type;
        VC1HdrPictureLayer p;
        ASSERT_TRUE(ParsePicture(p, fields, Sequence())) << type;
        EXPECT_EQ(p.pictureType, static_cast<uint32_t>(type));
        EXPECT_EQ(p.FCM, VC1HdrPictureLayer::kProgressive);
        // I, P and skipped pictures count as reference pictures; B and BI do not.
        EXPECT_EQ(p.IsReferencePicture(), type != VC1Fixture::kB && type != VC1Fixture::kBI) << type;
    }
}

TEST(VC1PictureLayerTest, InterlacedFrameCodingModes) {
    Sequence s;
    s.interlace = 1;
    // The mode is one bit for 0 and two bits for 2, so the type starts at a different bit: B gives
    // 010 in the first case and 1010 in the second.
    for (uint32_t fcm : {0u, 2u}) {
        Picture fields;
        fields.fcm = fcm;
        fields.type = VC1Fixture::kB;
        VC1HdrPictureLayer p;
        ASSERT_TRUE(ParsePicture(p, fields, s));
        EXPECT_EQ(p.FCM, fcm);
        EXPECT_EQ(p.pictureType, VC1HdrPictureLayer::kPictureB);
    }
}

TEST(VC1PictureLayerTest, FieldPairTypesTakeTheFirstField) {
    Sequence s;
    s.interlace = 1;
    // Field pair codes go in twos, fptype / 2 + 1: code 5 gives 3, a B picture. fields.type stays
    // at kI and is not written, so the result can come only from fptype.
    const uint32_t expected[8] = {1, 1, 2, 2, 3, 3, 4, 4};
    for (uint8_t fptype = 0; fptype < 8; ++fptype) {
        Picture fields;
        fields.fcm = 3;
        fields.fptype = fptype;
        VC1HdrPictureLayer p;
        ASSERT_TRUE(ParsePicture(p, fields, s));
        EXPECT_EQ(p.FCM, VC1HdrPictureLayer::kFieldInterlace);
        EXPECT_EQ(p.pictureType, expected[fptype]) << int(fptype);
    }
}

TEST(VC1PictureLayerTest, CounterAndPulldownFields) {
    struct Case {
        uint8_t interlace;
        uint8_t psf;
        uint8_t rptfrm;
        uint8_t tff;
        uint8_t rff;
    };
    // The first two rows, progressive and interlaced with psf, carry RPTFRM; the last two carry
    // TFF and RFF. The last row sets only RFF, which would expose the two flags being swapped.
    // Members a row does not carry are expected to be 0.
    const Case cases[] = {{0, 0, 2, 0, 0}, {1, 1, 3, 0, 0}, {1, 0, 0, 1, 1}, {1, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        Sequence s;
        s.interlace = c.interlace;
        s.psf = c.psf;
        s.pulldown = 1;
        s.tfcntrflag = 1;
        Picture fields;
        fields.type = VC1Fixture::kP;
        fields.tfcntr = 0xA7;
        fields.rptfrm = c.rptfrm;
        fields.tff = c.tff;
        fields.rff = c.rff;
        VC1HdrPictureLayer p;
        ASSERT_TRUE(ParsePicture(p, fields, s));
        EXPECT_EQ(p.pictureType, VC1HdrPictureLayer::kPictureP);
        EXPECT_EQ(p.TFCNTR, 0xA7);
        EXPECT_EQ(p.RPTFRM, c.rptfrm);
        EXPECT_EQ(p.TFF, c.tff);
        EXPECT_EQ(p.RFF, c.rff);
    }
}

// Unlike the coded size of an entry point, pulldown values must not survive from the picture
// before. The second sequence has no pulldown, so a parser that left the members alone would still
// show the 1 from the first parse.
TEST(VC1PictureLayerTest, PulldownFieldsStartAtZero) {
    Sequence pulldown;
    pulldown.pulldown = 1;
    pulldown.interlace = 1;
    Picture fields;
    fields.tff = 1;
    fields.rff = 1;
    VC1HdrPictureLayer p;
    ASSERT_TRUE(ParsePicture(p, fields, pulldown));
    EXPECT_EQ(p.RFF, 1);
    ASSERT_TRUE(ParsePicture(p, Picture(), Sequence()));
    EXPECT_EQ(p.TFF, 0);
    EXPECT_EQ(p.RFF, 0);
    EXPECT_EQ(p.RPTFRM, 0);
}

TEST(VC1PictureLayerTest, SimpleAndMainProfilePictures) {
    struct Case {
        uint8_t maxbframes;
        VC1Fixture::Type type;
    };
    const Case cases[] = {
        {0, VC1Fixture::kI}, {0, VC1Fixture::kP}, {2, VC1Fixture::kI}, {2, VC1Fixture::kP}, {2, VC1Fixture::kB}};
    for (const Case& c : cases) {
        // Switches both optional bits on or off together. The builder's defaults for them are 1,
        // so the parsed value equals optional: 1 when the bit is carried, 0 when it is absent.
        for (uint8_t optional : {0, 1}) {
            SimpleMain s;
            s.maxbframes = c.maxbframes;
            s.finterp = optional;
            s.rangered = optional;
            SimplePicture fields;
            fields.type = c.type;
            fields.frmcnt = 3;
            const std::vector<uint8_t> bytes = VC1Fixture::Coded(fields, s);
            VC1HdrPictureLayer p;
            ASSERT_TRUE(p.ParseWithSequenceLayer(bytes.data(), Size(bytes), SequenceOf(s)));
            EXPECT_EQ(p.pictureType, static_cast<uint32_t>(c.type)) << int(c.maxbframes) << " " << int(optional);
            EXPECT_EQ(p.FRMCNT, 3);
            EXPECT_EQ(p.INTERPFRM, optional);
            EXPECT_EQ(p.RANGEREDFRM, optional);
        }
    }
}

TEST(VC1PictureLayerTest, NeedsAValidSequenceAndItsBits) {
    Sequence s;
    s.interlace = 1;
    s.tfcntrflag = 1;
    Picture fields;
    fields.fcm = 2;
    fields.type = VC1Fixture::kBI;
    // The header is built without the picture data that Coded would add, since those bytes would
    // make up for a cut header. It holds 2 bits of coding mode, 4 of type and 8 of TFCNTR, so the
    // 14 bits reach into a second byte and losing that byte must fail.
    const std::vector<uint8_t> header = StreamFixture::StartCodeWith(0x0D, VC1Fixture::Fields(fields, s));
    const VC1HdrSequenceLayer sequence = SequenceOf(s);
    VC1HdrPictureLayer p;
    EXPECT_TRUE(p.ParseWithSequenceLayer(header.data(), Size(header), sequence));
    for (size_t n = 0; n < header.size(); ++n) {
        EXPECT_FALSE(p.ParseWithSequenceLayer(header.data(), static_cast<int32_t>(n), sequence)) << n;
    }
    EXPECT_FALSE(p.ParseWithSequenceLayer(header.data(), Size(header), VC1HdrSequenceLayer()));
    EXPECT_FALSE(p.Parse(header.data(), Size(header)));
    // An entry point has another start code and must be refused even with a valid sequence; the
    // picture then reports itself invalid.
    const std::vector<uint8_t> entry = VC1Fixture::EntryPointHeader(EntryPoint());
    EXPECT_FALSE(p.ParseWithSequenceLayer(entry.data(), Size(entry), sequence));
    EXPECT_FALSE(p.IsValid());
}

}  // namespace
