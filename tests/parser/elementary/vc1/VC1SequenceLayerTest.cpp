/*
 * Checks how VC1HdrSequenceLayer reads a VC-1 sequence header and what it derives from the coded
 * fields. The tests fill in a Sequence or SimpleMain description, let VC1Fixture turn it into
 * bytes, parse those and compare the record's public fields. Parsing goes through the helper
 * Parse, which pads the header, or through h.Parse directly where the size passed in is the point
 * of the test. Frame durations are in units of 100 ns and fall back to a default chosen by the
 * coded height. Some tests parse several times into one record, because a parse must leave nothing
 * of the one before it.
 */
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

#include "tests/parser/elementary/vc1/VC1Builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_VC1::VC1HdrSequenceLayer;
using StreamFixture::Size;
using VC1Fixture::Sequence;
using VC1Fixture::SimpleMain;

// The header followed by enough bytes for the size checks that look at
// what is available rather than at the header's own length.
template <typename S>
std::vector<uint8_t> InStream(const S& s) {
    return StreamFixture::Concat({VC1Fixture::SequenceHeader(s), StreamFixture::Filler(40)});
}

// Parses s with filler behind it and checks on the way that IsValid() agrees with the returned
// result, for refused headers as well. The bytes are freed on return, so callers can compare only
// what the record itself holds.
template <typename S>
bool Parse(VC1HdrSequenceLayer& h, const S& s) {
    const std::vector<uint8_t> bytes = InStream(s);
    const bool ok = h.Parse(bytes.data(), Size(bytes));
    EXPECT_EQ(ok, h.IsValid());
    return ok;
}

TEST(VC1SequenceLayerTest, AdvancedProfileWithDisplayExtensionAndHrd) {
    VC1HdrSequenceLayer h;
    ASSERT_TRUE(Parse(h, VC1Fixture::FullSequence()));
    EXPECT_EQ(h.PROFILE, 3);
    EXPECT_TRUE(h.IsAdvancedProfile());
    EXPECT_EQ(h.LEVEL, 3);
    EXPECT_EQ(h.COLORDIFF_FORMAT, 1);
    EXPECT_EQ(h.FRMRTQ_POSTPROC, 7);
    EXPECT_EQ(h.BITRTQ_POSTPROC, 31);
    EXPECT_EQ(h.MAX_CODED_WIDTH, 959);
    EXPECT_EQ(h.MAX_CODED_HEIGHT, 539);
    // The coded fields hold half the size less one: (959 + 1) * 2 = 1920 and (539 + 1) * 2 = 1080.
    EXPECT_EQ(h.GetCodedWidth(), 1920u);
    EXPECT_EQ(h.GetCodedHeight(), 1080u);
    EXPECT_EQ(h.DISPLAY_EXT, 1);
    EXPECT_EQ(h.DISP_HORIZ_SIZE, 1919);
    EXPECT_EQ(h.DISP_VERT_SIZE, 1079);
    EXPECT_EQ(h.ASPECT_RATIO_FLAG, 1);
    EXPECT_EQ(h.ASPECT_RATIO, 1);
    EXPECT_EQ(h.ASPECT_HORIZ_SIZE, 1);
    EXPECT_EQ(h.ASPECT_VERT_SIZE, 1);
    EXPECT_EQ(h.FRAMERATE_FLAG, 1);
    EXPECT_EQ(h.FRAMERATEIND, 0);
    EXPECT_EQ(h.FRAMERATENR, 1);
    EXPECT_EQ(h.FRAMERATEDR, 2);
    EXPECT_EQ(h.COLOR_FORMAT_FLAG, 1);
    EXPECT_EQ(h.COLOR_PRIM, 1);
    EXPECT_EQ(h.TRANSFER_CHAR, 1);
    EXPECT_EQ(h.MATRIX_COEF, 1);
    EXPECT_EQ(h.HRD_PARAM_FLAG, 1);
    EXPECT_EQ(h.HRD_NUM_LEAKY_BUCKETS, 2);
    EXPECT_EQ(h.BIT_RATE_EXPONENT, 4);
    EXPECT_EQ(h.BUFFER_SIZE_EXPONENT, 6);
    // Rate and buffer size alternate in the header, bucket by bucket, so the values at index 1
    // come out right only if both values of bucket 0 were read first.
    EXPECT_EQ(h.HRD_RATE[0], 0x1F40);
    EXPECT_EQ(h.HRD_BUFFER[0], 0x2710);
    EXPECT_EQ(h.HRD_RATE[1], 0x3E80);
    EXPECT_EQ(h.HRD_BUFFER[1], 0x4E20);
    // FRAMERATENR 1 with FRAMERATEDR 2 means 24000/1001 frames a second: 10,000,000 * 1001 / 24000
    // = 417083.3, cut down to 417083.
    EXPECT_EQ(h.GetAvgTimePerFrame(), 417083u);
}

TEST(VC1SequenceLayerTest, AdvancedProfileFlags) {
    Sequence s;
    s.pulldown = 1;
    s.interlace = 1;
    s.tfcntrflag = 1;
    s.finterp = 1;
    s.psf = 1;
    s.postproc = 1;
    VC1HdrSequenceLayer h;
    ASSERT_TRUE(Parse(h, s));
    EXPECT_EQ(h.PULLDOWN, 1);
    EXPECT_EQ(h.INTERLACE, 1);
    EXPECT_EQ(h.TFCNTRFLAG, 1);
    EXPECT_EQ(h.FINTERPFLAG, 1);
    EXPECT_EQ(h.PSF, 1);
    EXPECT_EQ(h.POSTPROCFLAG, 1);
    // These two were not set above, so they show that the run of one bits before them has not
    // leaked into the neighbouring fields.
    EXPECT_EQ(h.DISPLAY_EXT, 0);
    EXPECT_EQ(h.HRD_PARAM_FLAG, 0);
}

TEST(VC1SequenceLayerTest, SimpleAndMainProfiles) {
    // Both profiles share one header layout, so the same expectations hold for each; only PROFILE
    // itself differs.
    for (uint8_t profile : {0, 1}) {
        SimpleMain s;
        s.profile = profile;
        s.lowBits = 2;
        s.extendedMv = 1;
        s.rangered = 1;
        s.finterp = 1;
        VC1HdrSequenceLayer h;
        ASSERT_TRUE(Parse(h, s)) << int(profile);
        EXPECT_EQ(h.PROFILE, profile);
        EXPECT_FALSE(h.IsAdvancedProfile());
        EXPECT_EQ(h.PROFILE_LOW_BITS, 2);
        EXPECT_EQ(h.FRMRTQ_POSTPROC, 3);
        EXPECT_EQ(h.BITRTQ_POSTPROC, 17);
        EXPECT_EQ(h.LOOPFILTER, 1);
        EXPECT_EQ(h.Reserved3, 1);
        EXPECT_EQ(h.MULTIRES, 0);
        EXPECT_EQ(h.FASTUVMC, 1);
        EXPECT_EQ(h.EXTENDED_MV, 1);
        EXPECT_EQ(h.DQUANT, 1);
        EXPECT_EQ(h.VSTRANSFORM, 1);
        EXPECT_EQ(h.OVERLAP, 0);
        EXPECT_EQ(h.SYNCMARKER, 1);
        EXPECT_EQ(h.RANGERED, 1);
        EXPECT_EQ(h.MAXBFRAMES, 2);
        EXPECT_EQ(h.QUANTIZER, 2);
        EXPECT_EQ(h.FINTERPFLAG, 1);
        EXPECT_EQ(h.Reserved6, 1);
        // No frame-rate fields and no coded size: the NTSC default.
        EXPECT_EQ(h.GetAvgTimePerFrame(), 333666u);
    }
}

TEST(VC1SequenceLayerTest, FrameDurations) {
    // One set of frame-rate fields with the duration they must give. The height matters only where
    // the rate is absent or unusable, since it then picks the default.
    struct Case {
        const char* what;
        uint16_t maxCodedHeight;
        uint8_t frameRateFlag;
        uint8_t ind;
        uint8_t nr;
        uint8_t dr;
        uint16_t exp;
        uint32_t expected;
    };
    // A default is 400000 (25 fps) for 576 or 288 coded lines and 333666 (30000/1001 fps) for
    // 1080. With the explicit exponent the rate is (FRAMERATEEXP + 1) / 32: 767 gives 768 / 32 =
    // 24 fps and 416666, 65535 gives 2048 fps and 10,000,000 / 2048 = 4882. Results are cut, not
    // rounded. FRAMERATENR 0 and 8 and FRAMERATEDR 0 and 3 lie outside the tables and take the
    // default, never a division by zero.
    const Case cases[] = {
        {"1080 lines, no frame rate", 539, 0, 0, 0, 0, 0, 333666},
        {"576 lines, no frame rate", 287, 0, 0, 0, 0, 0, 400000},
        {"288 lines, no frame rate", 143, 0, 0, 0, 0, 0, 400000},
        {"24000/1001", 539, 1, 0, 1, 2, 0, 417083},
        {"25", 287, 1, 0, 2, 1, 0, 400000},
        {"30000/1001", 239, 1, 0, 3, 2, 0, 333666},
        {"72", 539, 1, 0, 7, 1, 0, 138888},
        {"FRAMERATEEXP 767: 24", 539, 1, 1, 0, 0, 767, 416666},
        {"FRAMERATEEXP 0: 1/32", 539, 1, 1, 0, 0, 0, 320000000},
        {"FRAMERATEEXP 65535: 2048", 539, 1, 1, 0, 0, 65535, 4882},
        {"FRAMERATENR 0", 287, 1, 0, 0, 1, 0, 400000},
        {"FRAMERATENR 8", 539, 1, 0, 8, 1, 0, 333666},
        {"FRAMERATEDR 0", 539, 1, 0, 1, 0, 0, 333666},
        {"FRAMERATEDR 3", 287, 1, 0, 1, 3, 0, 400000},
    };
    for (const Case& c : cases) {
        Sequence s;
        s.maxCodedHeight = c.maxCodedHeight;
        // The frame-rate fields are part of the display extension, so it has to be switched on
        // even for the cases that carry no rate.
        s.displayExt = 1;
        s.frameRateFlag = c.frameRateFlag;
        s.frameRateInd = c.ind;
        s.frameRateNr = c.nr;
        s.frameRateDr = c.dr;
        s.frameRateExp = c.exp;
        VC1HdrSequenceLayer h;
        ASSERT_TRUE(Parse(h, s)) << c.what;
        EXPECT_EQ(h.GetAvgTimePerFrame(), c.expected) << c.what;
    }
    // An invalid record falls back by its coded height too.
    VC1HdrSequenceLayer none;
    EXPECT_EQ(none.GetAvgTimePerFrame(), 333666u);
    // Height 287 stands for (287 + 1) * 2 = 576 lines, so the fallback moves to 25 fps although
    // nothing has been parsed into this record.
    none.MAX_CODED_HEIGHT = 287;
    EXPECT_EQ(none.GetAvgTimePerFrame(), 400000u);
}

TEST(VC1SequenceLayerTest, AspectRatioTable) {
    struct Case {
        uint8_t code;
        uint8_t horizontal;
        uint8_t vertical;
    };
    // Codes 0 to 13 come from a fixed table, where 0 counts as square pixels like 1. Code 14 gives
    // 0:0, and 15 takes the ratio written in the header, here 7:5.
    const Case cases[] = {{0, 1, 1},    {1, 1, 1},     {2, 12, 11}, {3, 10, 11}, {4, 16, 11},  {5, 40, 33},
                          {6, 24, 11},  {7, 20, 11},   {8, 32, 11}, {9, 80, 33}, {10, 18, 11}, {11, 15, 11},
                          {12, 64, 33}, {13, 160, 99}, {14, 0, 0},  {15, 7, 5}};
    for (const Case& c : cases) {
        Sequence s;
        s.displayExt = 1;
        s.aspectFlag = 1;
        s.aspect = c.code;
        // The explicit 7:5 is given in each case but may show up only for code 15. That code also
        // puts two more bytes into the header, which is why the field behind it is checked below.
        s.aspectHoriz = 7;
        s.aspectVert = 5;
        s.frameRateFlag = 1;
        s.frameRateInd = 1;
        s.frameRateExp = 767;
        VC1HdrSequenceLayer h;
        ASSERT_TRUE(Parse(h, s)) << int(c.code);
        EXPECT_EQ(h.ASPECT_RATIO, c.code);
        EXPECT_EQ(h.ASPECT_HORIZ_SIZE, c.horizontal) << int(c.code);
        EXPECT_EQ(h.ASPECT_VERT_SIZE, c.vertical) << int(c.code);
        // The fields after the aspect ratio are read from the right place.
        EXPECT_EQ(h.FRAMERATEEXP, 767) << int(c.code);
    }
    // Without the aspect flag the record keeps its starting ratio of 1:1.
    Sequence noFlag;
    noFlag.displayExt = 1;
    VC1HdrSequenceLayer h;
    ASSERT_TRUE(Parse(h, noFlag));
    EXPECT_EQ(h.ASPECT_RATIO, 1);
    EXPECT_EQ(h.ASPECT_HORIZ_SIZE, 1);
    EXPECT_EQ(h.ASPECT_VERT_SIZE, 1);
}

TEST(VC1SequenceLayerTest, RefusedHeaders) {
    struct Case {
        const char* what;
        Sequence s;
    };
    std::vector<Case> cases;
    // Each case begins as a header that parses and changes one field, so that field alone can be
    // the reason for the refusal.
    auto add = [&](const char* what, auto change) {
        Sequence s = VC1Fixture::FullSequence();
        change(s);
        cases.push_back({what, s});
    };
    add("PROFILE 2", [](Sequence& s) { s.profile = 2; });
    add("LEVEL 5", [](Sequence& s) { s.level = 5; });
    add("LEVEL 7", [](Sequence& s) { s.level = 7; });
    add("COLORDIFF_FORMAT 0", [](Sequence& s) { s.colordiff = 0; });
    add("COLORDIFF_FORMAT 2", [](Sequence& s) { s.colordiff = 2; });
    for (const Case& c : cases) {
        VC1HdrSequenceLayer h;
        EXPECT_FALSE(Parse(h, c.s)) << c.what;
    }
    // Level 4 is the highest level accepted; the cases above start refusing at 5.
    Sequence level4 = VC1Fixture::FullSequence();
    level4.level = 4;
    VC1HdrSequenceLayer h;
    EXPECT_TRUE(Parse(h, level4));
}

TEST(VC1SequenceLayerTest, TruncatedHeadersFail) {
    Sequence manyBuckets = VC1Fixture::FullSequence();
    // These settings choose the longer form wherever there is a choice: an explicit aspect ratio,
    // a 16-bit frame-rate exponent in place of the two table indexes, and 31 buckets of 4 bytes
    // each, the most a 5-bit count can announce.
    manyBuckets.aspect = 15;
    manyBuckets.frameRateInd = 1;
    manyBuckets.hrdRates.assign(31, 0x1234);
    manyBuckets.hrdBuffers.assign(31, 0x5678);
    const std::vector<std::vector<uint8_t>> headers = {
        VC1Fixture::SequenceHeader(SimpleMain()), VC1Fixture::SequenceHeader(Sequence()),
        VC1Fixture::SequenceHeader(VC1Fixture::FullSequence()), VC1Fixture::SequenceHeader(manyBuckets)};
    // The longest a sequence layer can be.
    EXPECT_EQ(headers.back().size(), static_cast<size_t>(VC1HdrSequenceLayer::kMaxSize));
    for (const std::vector<uint8_t>& header : headers) {
        VC1HdrSequenceLayer h;
        // Tries each length short of the whole header, starting at 0, on a record that is used
        // again and again.
        for (size_t n = 0; n < header.size(); ++n) {
            EXPECT_FALSE(h.Parse(header.data(), static_cast<int32_t>(n))) << header.size() << " " << n;
        }
        const std::vector<uint8_t> padded = StreamFixture::Concat({header, StreamFixture::Filler(33)});
        // A header with a display extension needs 33 bytes in view, so the shorter ones are
        // offered with filler up to that size. The longest must parse at exactly its own length.
        EXPECT_TRUE(h.Parse(padded.data(), static_cast<int32_t>(std::max<size_t>(header.size(), 33))));
    }
}

TEST(VC1SequenceLayerTest, HrdSizeCheckCountsTheDisplayExtension) {
    // 4 x buckets + 12 bytes hold the buckets only when no display
    // extension comes before them; with one, the header is longer.
    Sequence s = VC1Fixture::FullSequence();
    s.aspect = 15;
    s.frameRateInd = 1;
    s.hrdRates.assign(10, 0x1111);
    s.hrdBuffers.assign(10, 0x2222);
    const std::vector<uint8_t> header = VC1Fixture::SequenceHeader(s);
    // Makes sure the 52 bytes tried next really cut the header; otherwise the refusal would prove
    // nothing.
    ASSERT_GT(header.size(), 4u * 10 + 12);
    VC1HdrSequenceLayer h;
    EXPECT_FALSE(h.Parse(header.data(), 4 * 10 + 12));
    EXPECT_FALSE(h.Parse(header.data(), static_cast<int32_t>(header.size()) - 1));
    EXPECT_TRUE(h.Parse(header.data(), Size(header)));
    // Index 9 is the last of the ten buckets, so it is right only if the whole list was read.
    EXPECT_EQ(h.HRD_RATE[9], 0x1111);
    EXPECT_EQ(h.HRD_BUFFER[9], 0x2222);
}

TEST(VC1SequenceLayerTest, SizeChecksOnWhatIsAvailable) {
    // A display extension wants 33 bytes in view, however short it is.
    Sequence s;
    s.displayExt = 1;
    const std::vector<uint8_t> bytes = InStream(s);
    VC1HdrSequenceLayer h;
    EXPECT_FALSE(h.Parse(bytes.data(), 32));
    EXPECT_TRUE(h.Parse(bytes.data(), 33));
    // Fewer than 8 bytes never parse; an advanced header wants 10.
    const std::vector<uint8_t> simple = InStream(SimpleMain());
    EXPECT_FALSE(h.Parse(simple.data(), 7));
    EXPECT_TRUE(h.Parse(simple.data(), 8));
    const std::vector<uint8_t> advanced = InStream(Sequence());
    EXPECT_FALSE(h.Parse(advanced.data(), 9));
    EXPECT_TRUE(h.Parse(advanced.data(), 10));
    // A null pointer is refused even when the size passed with it is large enough.
    EXPECT_FALSE(h.Parse(nullptr, 100));
    std::vector<uint8_t> other = advanced;
    // The fourth byte ends the start code. 0x0E marks an entry point, where a sequence layer has
    // 0x0F.
    other[3] = 0x0E;
    EXPECT_FALSE(h.Parse(other.data(), Size(other)));
}

TEST(VC1SequenceLayerTest, StartingValuesAndNothingSurvivesTheNextParse) {
    const VC1HdrSequenceLayer fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.ASPECT_RATIO, 1);
    EXPECT_EQ(fresh.ASPECT_HORIZ_SIZE, 1);
    EXPECT_EQ(fresh.ASPECT_VERT_SIZE, 1);
    EXPECT_EQ(fresh.PROFILE, 0);
    EXPECT_EQ(fresh.HRD_PARAM_FLAG, 0);
    // The array has room for index 31, one more than the largest index that 31 buckets use.
    EXPECT_EQ(fresh.HRD_RATE[31], 0);
    VC1HdrSequenceLayer h;
    ASSERT_TRUE(Parse(h, VC1Fixture::FullSequence()));
    // The second parse goes into the record just filled by an advanced header, so a field that the
    // main profile does not code would still show its old value if the record were not reset
    // first.
    ASSERT_TRUE(Parse(h, SimpleMain()));
    // A main-profile header has no HRD parameters, coded size or display
    // extension of its own.
    EXPECT_EQ(h.HRD_PARAM_FLAG, 0);
    EXPECT_EQ(h.HRD_NUM_LEAKY_BUCKETS, 0);
    EXPECT_EQ(h.MAX_CODED_HEIGHT, 0);
    EXPECT_EQ(h.DISPLAY_EXT, 0);
    EXPECT_EQ(h.COLOR_PRIM, 0);
    EXPECT_EQ(h.LEVEL, 0);
}

TEST(VC1SequenceLayerTest, CopiesTakeEveryField) {
    VC1HdrSequenceLayer h;
    ASSERT_TRUE(Parse(h, VC1Fixture::FullSequence()));
    VC1HdrSequenceLayer copy;
    // Assigns over a record that already exists, so the valid flag, the bucket arrays and the
    // inputs of the frame duration must all be carried across.
    copy = h;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.HRD_RATE[1], 0x3E80);
    EXPECT_EQ(copy.GetAvgTimePerFrame(), 417083u);
}

}  // namespace
