/*
 * Checks the parser for the 4-byte MPEG audio frame header, with headers written out as bytes or
 * built from single fields. Parse either accepts a header and makes it valid or fails and leaves
 * it invalid; the getters then give the raw codes, the rates looked up from them, and the frame
 * size and duration worked out from those. Further tests cover the sync check, the comparison that
 * tells whether the stream format has changed, and copying.
 */
#include <gtest/gtest.h>

#include <vector>

#include "parser/elementary/mpegaudio/AESHdr.h"
#include "tests/parser/elementary/support/AudioFixtures.h"

namespace {

using AudioFixtures::MpegAudio;
using AudioFixtures::MpegAudioHeader;

// FB holds version 3, layer code 1 and protection 1; 90 holds bit-rate index 9 and sampling index
// 0; 64 holds mode 1, extension 2 and the original bit. The size is 144 * 128000 / 44100 = 417.96,
// cut to 417. The duration is 1152 / 44100 s, cut to 261224 units of 100 ns.
TEST(AESHdrTest, Mpeg1Layer3At128kAnd44100) {
    const uint8_t bytes[] = {0xFF, 0xFB, 0x90, 0x64};
    SPL_AES::AESHdr h;
    ASSERT_TRUE(h.Parse(bytes, 4));
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetVersionId(), 3u);
    EXPECT_EQ(h.GetLayer(), 1u);
    EXPECT_EQ(h.GetProtectionBit(), 1);
    EXPECT_EQ(h.GetBitrate(), 128000u);
    EXPECT_EQ(h.GetSamplingFrequency(), 44100u);
    EXPECT_EQ(h.GetPaddingBit(), 0);
    EXPECT_EQ(h.GetMode(), 1u);
    EXPECT_EQ(h.GetModeExtension(), 2);
    EXPECT_EQ(h.GetCopyright(), 0);
    EXPECT_EQ(h.GetOriginalCopy(), 1);
    EXPECT_EQ(h.GetEmphasis(), 0);
    EXPECT_EQ(h.GetFrameSize(), 417u);
    EXPECT_EQ(h.GetFrameDuration(), 261224);
}

// Header fields and the values expected from them: bitrate in bits per second, frequency in Hz,
// frameSize in bytes with padding included, and duration in units of 100 ns.
struct SizeCase {
    const char* name;
    MpegAudio fields;
    uint32_t bitrate;
    uint32_t frequency;
    uint32_t frameSize;
    int64_t duration;
};

class AESHdrSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AESHdrSizeTest, FrameSizeAndDuration) {
    const SizeCase& c = GetParam();
    const std::vector<uint8_t> bytes = MpegAudioHeader(c.fields);
    SPL_AES::AESHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), 4)) << c.name;
    EXPECT_EQ(h.GetBitrate(), c.bitrate) << c.name;
    EXPECT_EQ(h.GetSamplingFrequency(), c.frequency) << c.name;
    EXPECT_EQ(h.GetFrameSize(), c.frameSize) << c.name;
    EXPECT_EQ(h.GetFrameDuration(), c.duration) << c.name;
}

MpegAudio Fields(uint32_t version, uint32_t layer, uint32_t rate, uint32_t sampling, uint32_t padding = 0) {
    MpegAudio f;
    f.version = version;
    f.layer = layer;
    f.bitrateIndex = rate;
    f.samplingIndex = sampling;
    f.padding = padding;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AESHdrSizeTest,
    ::testing::Values(SizeCase{"mpeg1 layer3 padded", Fields(3, 1, 9, 0, 1), 128000, 44100, 418, 261224},
                      SizeCase{"mpeg2 layer3 24k 64k", Fields(2, 1, 8, 1), 64000, 24000, 192, 240000},
                      SizeCase{"mpeg2 layer2 24k 64k", Fields(2, 2, 8, 1), 64000, 24000, 384, 480000},
                      SizeCase{"mpeg1 layer1 48k 384k", Fields(3, 3, 12, 1), 384000, 48000, 384, 80000},
                      SizeCase{"mpeg1 layer1 44.1k 32k padded", Fields(3, 3, 1, 0, 1), 32000, 44100, 36, 87074},
                      SizeCase{"mpeg1 layer2 48k 384k", Fields(3, 2, 14, 1), 384000, 48000, 1152, 240000},
                      SizeCase{"mpeg1 layer3 32k 320k", Fields(3, 1, 14, 2), 320000, 32000, 1440, 360000},
                      SizeCase{"mpeg2 layer1 16k 256k", Fields(2, 3, 14, 2), 256000, 16000, 768, 240000},
                      SizeCase{"mpeg2.5 layer3 8k 8k", Fields(0, 1, 1, 2), 8000, 8000, 72, 720000},
                      SizeCase{"mpeg2.5 layer3 11025 160k padded", Fields(0, 1, 14, 0, 1), 160000, 11025, 1045, 522448},
                      SizeCase{"mpeg2 layer3 22050 64k", Fields(2, 1, 8, 0), 64000, 22050, 208, 261224}));

TEST(AESHdrTest, ReservedAndFreeFormatCodesFail) {
    struct Case {
        const char* name;
        MpegAudio fields;
    };
    std::vector<Case> cases;
    MpegAudio f;
    f.bitrateIndex = 0;
    cases.push_back({"free format", f});
    // Starting again from the defaults leaves one bad field in each case, so a failure can come
    // from that field alone.
    f = MpegAudio{};
    f.bitrateIndex = 15;
    cases.push_back({"bit-rate index 15", f});
    f = MpegAudio{};
    f.samplingIndex = 3;
    cases.push_back({"sampling index 3", f});
    f = MpegAudio{};
    f.version = 1;
    cases.push_back({"reserved version", f});
    f = MpegAudio{};
    f.layer = 0;
    cases.push_back({"layer 0", f});
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = MpegAudioHeader(c.fields);
        SPL_AES::AESHdr h;
        EXPECT_FALSE(h.Parse(bytes.data(), 4)) << c.name;
        EXPECT_FALSE(h.IsValid()) << c.name;
    }
}

TEST(AESHdrTest, SyncNeedsElevenBits) {
    // FF E0 has exactly the eleven leading ones. FF C0 stops at ten, and in FE FF the eighth bit
    // is missing.
    const uint8_t good[] = {0xFF, 0xE0};
    const uint8_t bad[] = {0xFF, 0xC0};
    const uint8_t bad2[] = {0xFE, 0xFF};
    EXPECT_TRUE(SPL_AES::AESHdr::IsSync(good));
    EXPECT_FALSE(SPL_AES::AESHdr::IsSync(bad));
    EXPECT_FALSE(SPL_AES::AESHdr::IsSync(bad2));
}

TEST(AESHdrTest, CutHeaderFailsInsteadOfInventingTheLastByte) {
    const uint8_t bytes[] = {0xFF, 0xFB, 0x90, 0x64};
    SPL_AES::AESHdr h;
    // A good header is parsed first, so the pass with size 0 shows that a failed Parse also clears
    // an earlier valid result.
    ASSERT_TRUE(h.Parse(bytes, 4));
    for (int32_t size = 0; size < 4; ++size) {
        // An exact copy so that a read past size would be reported.
        std::vector<uint8_t> cut(bytes, bytes + size);
        EXPECT_FALSE(h.Parse(size == 0 ? nullptr : cut.data(), size)) << size;
        EXPECT_FALSE(h.IsValid());
    }
}

TEST(AESHdrTest, KeepsThePrivateBit) {
    MpegAudio f;
    f.privateBit = 1;
    const std::vector<uint8_t> bytes = MpegAudioHeader(f);
    SPL_AES::AESHdr h;
    ASSERT_TRUE(h.Parse(bytes.data(), 4));
    EXPECT_EQ(h.GetPrivateBit(), 1);
    // The same object is parsed again, so the bit must be written when it is 0 and not only when
    // it is 1.
    f.privateBit = 0;
    const std::vector<uint8_t> clear = MpegAudioHeader(f);
    ASSERT_TRUE(h.Parse(clear.data(), 4));
    EXPECT_EQ(h.GetPrivateBit(), 0);
}

TEST(AESHdrTest, DiffersFromComparesTheStreamFormatOnly) {
    auto parse = [](const MpegAudio& f) {
        SPL_AES::AESHdr h;
        const std::vector<uint8_t> bytes = MpegAudioHeader(f);
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a lambda
        // that returns a header.
        EXPECT_TRUE(h.Parse(bytes.data(), 4));
        return h;
    };
    const MpegAudio base;
    const SPL_AES::AESHdr a = parse(base);
    MpegAudio same = base;
    // Bit rate, padding and channel mode may change from frame to frame within one stream, so they
    // do not count as a difference.
    same.bitrateIndex = 11;
    same.padding = 1;
    same.mode = 3;
    EXPECT_FALSE(a.DiffersFrom(parse(same)));
    struct Change {
        const char* name;
        void (*apply)(MpegAudio&);
    };
    // Each entry changes one field of the default header, and that alone must count as a new
    // format. The lambdas capture nothing, so they convert to the plain function pointer in
    // Change.
    const Change changes[] = {
        {"copyright", [](MpegAudio& f) { f.copyright = 1; }},
        {"original", [](MpegAudio& f) { f.original = 0; }},
        {"sampling", [](MpegAudio& f) { f.samplingIndex = 1; }},
        {"protection", [](MpegAudio& f) { f.protection = 0; }},
        {"layer", [](MpegAudio& f) { f.layer = 2; }},
    };
    for (const Change& c : changes) {
        MpegAudio f = base;
        c.apply(f);
        EXPECT_TRUE(a.DiffersFrom(parse(f))) << c.name;
    }
    // A header that was never parsed differs from a parsed one, whichever side it is on.
    EXPECT_TRUE(a.DiffersFrom(SPL_AES::AESHdr{}));
    EXPECT_TRUE(SPL_AES::AESHdr{}.DiffersFrom(a));
}

TEST(AESHdrTest, CopyKeepsFieldsAndValidity) {
    const uint8_t bytes[] = {0xFF, 0xFB, 0x90, 0x64};
    SPL_AES::AESHdr h;
    ASSERT_TRUE(h.Parse(bytes, 4));
    SPL_AES::AESHdr copy(h);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetFrameSize(), 417u);
    SPL_AES::AESHdr assigned;
    assigned = h;
    EXPECT_TRUE(assigned.IsValid());
    EXPECT_EQ(assigned.GetBitrate(), 128000u);
    // Resetting the source afterwards shows that the copy holds its own validity and does not
    // share it.
    h.Reset();
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(copy.IsValid());
}

}  // namespace
