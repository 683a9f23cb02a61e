/*
 * Checks the AC-3 and E-AC-3 header parser field by field, on frames built by fixtures and not on
 * media files. A fixture's fields are set, the frame is built and parsed, and the getters are
 * compared with values from the standard's table or worked out from sample counts. Durations are
 * in units of 100 ns and are cut, not rounded. AC-3 takes its frame size from a code and a rate,
 * whereas E-AC-3 carries the size itself and may hold fewer than six blocks, so the two are tested
 * separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/ac3/AC3Hdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::Ac3;
using AudioFixtures::Ac3Frame;
using AudioFixtures::Eac3;
using AudioFixtures::Eac3Frame;

// The expectation does not stop the test, so a failed parse still returns a header and the
// caller's own checks fail as well.
SPL_AC3::AC3Hdr ParseOk(const std::vector<uint8_t>& bytes) {
    SPL_AC3::AC3Hdr h;
    EXPECT_TRUE(h.Parse(bytes.data(), static_cast<int32_t>(bytes.size())));
    return h;
}

// The frame-size code table of the AC-3 standard: words per sync frame for
// each code at 48, 44.1 and 32 kHz.
struct TableRow {
    uint16_t kbps;
    uint16_t words48;
    uint16_t words44;
    uint16_t words32;
};
constexpr TableRow kTable[38] = {
    {32, 64, 69, 96},        {32, 64, 70, 96},        {40, 80, 87, 120},       {40, 80, 88, 120},
    {48, 96, 104, 144},      {48, 96, 105, 144},      {56, 112, 121, 168},     {56, 112, 122, 168},
    {64, 128, 139, 192},     {64, 128, 140, 192},     {80, 160, 174, 240},     {80, 160, 175, 240},
    {96, 192, 208, 288},     {96, 192, 209, 288},     {112, 224, 243, 336},    {112, 224, 244, 336},
    {128, 256, 278, 384},    {128, 256, 279, 384},    {160, 320, 348, 480},    {160, 320, 349, 480},
    {192, 384, 417, 576},    {192, 384, 418, 576},    {224, 448, 487, 672},    {224, 448, 488, 672},
    {256, 512, 557, 768},    {256, 512, 558, 768},    {320, 640, 696, 960},    {320, 640, 697, 960},
    {384, 768, 835, 1152},   {384, 768, 836, 1152},   {448, 896, 975, 1344},   {448, 896, 976, 1344},
    {512, 1024, 1114, 1536}, {512, 1024, 1115, 1536}, {576, 1152, 1253, 1728}, {576, 1152, 1254, 1728},
    {640, 1280, 1393, 1920}, {640, 1280, 1394, 1920},
};

TEST(AC3HdrTest, FrameSizeTableOfTheStandard) {
    for (uint8_t code = 0; code < 38; ++code) {
        // The table counts 16-bit words and the function returns bytes, hence the factor 2: code 0
        // at 48 kHz is 64 words, or 128 bytes.
        EXPECT_EQ(SPL_AC3::AC3Hdr::FrameSizeFromCode(code, 0), kTable[code].words48 * 2) << int(code);
        EXPECT_EQ(SPL_AC3::AC3Hdr::FrameSizeFromCode(code, 1), kTable[code].words44 * 2) << int(code);
        EXPECT_EQ(SPL_AC3::AC3Hdr::FrameSizeFromCode(code, 2), kTable[code].words32 * 2) << int(code);
        // Rate code 3 is reserved and has no size, so the answer is 0.
        EXPECT_EQ(SPL_AC3::AC3Hdr::FrameSizeFromCode(code, 3), 0) << int(code);
    }
    // 38 is the first code past the table's end and also has to give 0.
    EXPECT_EQ(SPL_AC3::AC3Hdr::FrameSizeFromCode(38, 0), 0);
}

TEST(AC3HdrTest, EveryCodeAt48kHasItsNominalRate) {
    for (uint32_t code = 0; code < 38; ++code) {
        Ac3 f;
        f.frmsizecod = code;
        const SPL_AC3::AC3Hdr h = ParseOk(Ac3Frame(f, kTable[code].words48 * 2u));
        // A frame lasts 1536 samples, or 32 ms at 48 kHz, so the rate is bytes * 250. Code 0 gives
        // 128 * 250 = 32000.
        EXPECT_EQ(h.GetBitrate(), kTable[code].kbps * 1000u) << code;
        EXPECT_EQ(h.GetFrameSize(), kTable[code].words48 * 2) << code;
    }
}

TEST(AC3HdrTest, Code28Is384kAndCode30Is448kAt48k) {
    Ac3 f;
    f.frmsizecod = 28;
    f.acmod = 7;
    f.lfeon = 1;
    const SPL_AC3::AC3Hdr a = ParseOk(Ac3Frame(f, 1536));
    EXPECT_EQ(a.GetFrameSize(), 1536);
    EXPECT_EQ(a.GetBitrate(), 384000u);
    EXPECT_EQ(a.GetSamplingFrequency(), 48000);
    // Mode 7 has five full channels, and the LFE channel makes six.
    EXPECT_EQ(a.GetChannelCount(), 6);
    // 1536 / 48000 s = 32 ms = 320000 units of 100 ns.
    EXPECT_EQ(a.GetFrameDuration(), 320000);
    EXPECT_EQ(a.GetBsid(), 8);
    EXPECT_EQ(a.GetAcmod(), 7);
    EXPECT_EQ(a.GetFrmsizecod(), 28);
    f.frmsizecod = 30;
    const SPL_AC3::AC3Hdr b = ParseOk(Ac3Frame(f, 1792));
    EXPECT_EQ(b.GetFrameSize(), 1792);
    EXPECT_EQ(b.GetBitrate(), 448000u);
}

TEST(AC3HdrTest, At44100TheRateIsThatOfTheFrame) {
    Ac3 f;
    f.fscod = 1;
    f.frmsizecod = 20;
    const SPL_AC3::AC3Hdr h = ParseOk(Ac3Frame(f, 834));
    EXPECT_EQ(h.GetFrameSize(), 834);
    // The rate comes from the real frame size, not the nominal 192 kbit/s: 834 * 8 * 44100 / 1536
    // = 191559.4, cut to 191559.
    EXPECT_EQ(h.GetBitrate(), 191559u);
    EXPECT_EQ(h.GetSamplingFrequency(), 44100);
    EXPECT_EQ(h.GetFrameDuration(), 348299);
}

TEST(AC3HdrTest, ChannelCountByAcmodAndLfe) {
    // Full channels by mode. Mode 0 is two independent mono programmes, so it counts as 2.
    const uint8_t expected[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    for (uint32_t acmod = 0; acmod < 8; ++acmod) {
        for (uint32_t lfe = 0; lfe < 2; ++lfe) {
            Ac3 f;
            f.acmod = acmod;
            f.lfeon = lfe;
            // The two optional fields are switched on and off across the cases, so the counts are
            // checked with header layouts of different length.
            f.compre = acmod & 1;
            f.langcode = lfe;
            const SPL_AC3::AC3Hdr h = ParseOk(Ac3Frame(f, 1536));
            EXPECT_EQ(h.GetChannelCount(), expected[acmod] + lfe) << acmod << " " << lfe;
            EXPECT_EQ(h.GetLfeon(), lfe);
        }
    }
}

TEST(AC3HdrTest, RefusedHeaders) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    Ac3 reserved;
    reserved.fscod = 3;
    Ac3 code38;
    code38.frmsizecod = 38;
    Ac3 bsid17;
    bsid17.bsid = 17;
    std::vector<uint8_t> swapped = Ac3Frame(Ac3{}, 1536);
    // The first two bytes become 0x77 0x0B, the sync word in the other byte order.
    std::swap(swapped[0], swapped[1]);
    Eac3 eReserved;
    eReserved.fscod = 3;
    // With fscod 3 these two bits are read as fscod2, whose value 3 is reserved as well.
    eReserved.numblkscod = 3;  // fscod2 3
    const Case cases[] = {
        {"fscod 3 in AC-3", Ac3Frame(reserved, 1536)}, {"frmsizecod 38", Ac3Frame(code38, 1536)},
        {"bsid 17", Ac3Frame(bsid17, 1536)},           {"byte-swapped sync", swapped},
        {"fscod2 3 in E-AC-3", Eac3Frame(eReserved)},
    };
    for (const Case& c : cases) {
        SPL_AC3::AC3Hdr h;
        EXPECT_FALSE(h.Parse(c.bytes.data(), static_cast<int32_t>(c.bytes.size()))) << c.name;
        EXPECT_FALSE(h.IsValid()) << c.name;
    }
    // The sync check accepts either byte order while Parse refuses the swapped one, so a positive
    // sync check does not promise a parsable header.
    EXPECT_TRUE(SPL_AC3::AC3Hdr::IsSyncWord(swapped.data()));
}

TEST(AC3HdrTest, TruncatedHeadersFail) {
    Ac3 f;
    // These settings lengthen the header: mode 7 adds two 2-bit mix levels, and each of the two
    // flags adds an 8-bit value. Up to the language code that makes 79 bits, which need 10 bytes.
    f.acmod = 7;
    f.compre = 1;
    f.langcode = 1;
    const std::vector<uint8_t> frame = Ac3Frame(f, 1536);
    // The header's fields end in byte 9 here; anything shorter is cut.
    for (int32_t size = 0; size < 10; ++size) {
        const std::vector<uint8_t> cut(frame.begin(), frame.begin() + size);
        SPL_AC3::AC3Hdr h;
        // Size 0 is passed with a null pointer, so an empty input has to be refused without
        // reading.
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
    const std::vector<uint8_t> whole(frame.begin(), frame.begin() + 10);
    SPL_AC3::AC3Hdr h;
    // Ten bytes suffice although the frame is 1536 long: parsing needs the header, not the whole
    // frame.
    EXPECT_TRUE(h.Parse(whole.data(), 10));
    const std::vector<uint8_t> eac3 = Eac3Frame(Eac3{});
    for (int32_t size = 0; size < 7; ++size) {
        const std::vector<uint8_t> cut(eac3.begin(), eac3.begin() + size);
        SPL_AC3::AC3Hdr e;
        EXPECT_FALSE(e.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
    }
}

TEST(AC3HdrTest, Eac3SixBlocksAt48k) {
    Eac3 f;
    // The field holds the size in words minus one: (767 + 1) * 2 = 1536 bytes.
    f.frmsiz = 767;
    const SPL_AC3::AC3Hdr h = ParseOk(Eac3Frame(f));
    EXPECT_EQ(h.GetBsid(), 16);
    EXPECT_TRUE(h.IsEnhanced());
    EXPECT_EQ(h.GetFrameSize(), 1536);
    EXPECT_EQ(h.GetBitrate(), 384000u);
    EXPECT_EQ(h.GetFrameDuration(), 320000);
    EXPECT_EQ(h.GetSamplingFrequency(), 48000);
    EXPECT_EQ(h.GetChannelCount(), 2);
}

TEST(AC3HdrTest, Eac3HalfRates) {
    const struct {
        uint32_t fscod2;
        uint16_t frequency;
        int64_t duration;
    } cases[] = {{0, 24000, 640000}, {1, 22050, 696598}, {2, 16000, 960000}};
    for (const auto& c : cases) {
        Eac3 f;
        f.fscod = 3;
        // With fscod 3 the block-count bits carry the half-rate code instead, and the frame has
        // six blocks by definition. At 24 kHz that is 1536 / 24000 s = 64 ms.
        f.numblkscod = c.fscod2;
        const SPL_AC3::AC3Hdr h = ParseOk(Eac3Frame(f));
        EXPECT_EQ(h.GetSamplingFrequency(), c.frequency);
        EXPECT_EQ(h.GetFscod2(), c.fscod2);
        EXPECT_EQ(h.GetFrameDuration(), c.duration);
        EXPECT_EQ(h.GetBlockCount(), 6u);
    }
}

TEST(AC3HdrTest, Eac3FramesOfFewerBlocksLastFewerSamples) {
    const struct {
        uint32_t numblkscod;
        uint32_t blocks;
        uint32_t frmsiz;
        int64_t duration;  // 256 x blocks samples at 48 kHz
        uint32_t bitrate;
    } cases[] = {
        {0, 1, 127, 53333, 384000},   // 256 bytes per 256 samples
        {1, 2, 255, 106666, 384000},  // 512 bytes per 512 samples
        {2, 3, 191, 160000, 192000},  // 384 bytes per 768 samples
        {3, 6, 767, 320000, 384000},
    };
    for (const auto& c : cases) {
        Eac3 f;
        f.numblkscod = c.numblkscod;
        f.frmsiz = c.frmsiz;
        const SPL_AC3::AC3Hdr h = ParseOk(Eac3Frame(f));
        EXPECT_EQ(h.GetBlockCount(), c.blocks);
        EXPECT_EQ(h.GetNumblkscod(), c.numblkscod);
        EXPECT_EQ(h.GetFrameDuration(), c.duration) << c.blocks;
        // The rate has to come from the sample count. Dividing by the cut duration 53333 would
        // give about 384002 for the first case.
        EXPECT_EQ(h.GetBitrate(), c.bitrate) << c.blocks;
    }
}

TEST(AC3HdrTest, Eac3DependentSubstreamChannelMap) {
    Eac3 f;
    f.strmtyp = 1;
    f.substreamid = 0;
    // The flag announces that a channel map follows in the header.
    f.chanmape = 1;
    f.chanmap = 0xA100;
    f.acmod = 7;
    f.lfeon = 1;
    const SPL_AC3::AC3Hdr h = ParseOk(Eac3Frame(f));
    EXPECT_EQ(h.GetStrmtyp(), 1);
    EXPECT_EQ(h.GetChanmape(), 1);
    EXPECT_EQ(h.GetChanmap(), 0xA100);
    // The count comes from mode 7 plus LFE; the channel map does not change it.
    EXPECT_EQ(h.GetChannelCount(), 6);
}

TEST(AC3HdrTest, DiffersFromComparesFrequencyAndFrameSize) {
    Ac3 f;
    const SPL_AC3::AC3Hdr a = ParseOk(Ac3Frame(f, 1536));
    f.acmod = 7;  // other channels, same size and rate
    EXPECT_FALSE(a.DiffersFrom(ParseOk(Ac3Frame(f, 1536))));
    f.frmsizecod = 30;
    EXPECT_TRUE(a.DiffersFrom(ParseOk(Ac3Frame(f, 1792))));
    // Resets the mode and the size code, so that the sampling rate is what differs from the first
    // header.
    f = Ac3{};
    f.fscod = 2;  // 32 kHz, 256 kbit/s: the same 1536 bytes at another rate
    f.frmsizecod = 24;
    EXPECT_TRUE(a.DiffersFrom(ParseOk(Ac3Frame(f, 1536))));
    // A header that was never parsed counts as different.
    EXPECT_TRUE(a.DiffersFrom(SPL_AC3::AC3Hdr{}));
}

TEST(AC3HdrTest, TheTwoCodesOfAPairAreOneRate) {
    Ac3 f;
    f.fscod = 1;
    f.frmsizecod = 20;
    const SPL_AC3::AC3Hdr even = ParseOk(Ac3Frame(f, 834));
    f.frmsizecod = 21;
    const SPL_AC3::AC3Hdr odd = ParseOk(Ac3Frame(f, 836));
    EXPECT_EQ(odd.GetFrameSize(), 836);
    // Codes 20 and 21 give 834 and 836 bytes but one bit rate, so padding does not look like a
    // format change.
    EXPECT_FALSE(even.DiffersFrom(odd));
    f.frmsizecod = 22;
    EXPECT_TRUE(odd.DiffersFrom(ParseOk(Ac3Frame(f, 974))));
    // E-AC-3 frames compare their sizes.
    Eac3 e;
    const SPL_AC3::AC3Hdr e1 = ParseOk(Eac3Frame(e));
    e.frmsiz = 766;
    // 766 means 1534 bytes against the default frame's size. There is no code pair here, so a
    // difference of one word already counts.
    EXPECT_TRUE(e1.DiffersFrom(ParseOk(Eac3Frame(e))));
}

TEST(AC3HdrTest, CopyKeepsFieldsAndValidity) {
    Eac3 f;
    f.numblkscod = 1;
    f.frmsiz = 255;
    const SPL_AC3::AC3Hdr h = ParseOk(Eac3Frame(f));
    SPL_AC3::AC3Hdr copy(h);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetFrameDuration(), h.GetFrameDuration());
    // Starts unparsed, so the validity checked below has to come from the assignment.
    SPL_AC3::AC3Hdr assigned;
    assigned = h;
    EXPECT_EQ(assigned.GetFrameSize(), 512);
    EXPECT_TRUE(assigned.IsValid());
}

}  // namespace
