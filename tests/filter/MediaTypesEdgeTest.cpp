// Media types of what ffmpeg cannot write (VC-1, AVS, DTS-HD, H.264 sample
// aspects it never emits, MPEG audio Layer I, Blu-ray LPCM layouts) from
// hand-built or edited records, and the cases where a record's sizes do not
// fit the format block.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "filter/MediaTypeGuids.h"
#include "filter/MediaTypes.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/filter/support/MediaTypeRecords.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"
#include "tests/support/TestData.h"

namespace {

using namespace DMX;

// Reads the block in place, without a copy or a check of its type and length. The reference is
// good only while the media type lives and keeps its block, so the tests call this after a
// successful build.
const VIDEOINFOHEADER2& Vih2(const CMediaType& t) { return *reinterpret_cast<const VIDEOINFOHEADER2*>(t.Format()); }
// MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2, its hdr member, so the picture fields sit at the
// same offsets as in Vih2.
const MPEG2VIDEOINFO& Mpeg2(const CMediaType& t) { return *reinterpret_cast<const MPEG2VIDEOINFO*>(t.Format()); }

TEST(MediaTypesEdge, GcdOfPositiveIntegers) {
    // 1920 is 64 x 30 and 1088 is 64 x 17, which is where the 30:17 of the H.264 cases below comes
    // from.
    EXPECT_EQ(Gcd(1920, 1088), 64u);
    EXPECT_EQ(Gcd(7, 7), 7u);
    EXPECT_EQ(Gcd(13, 7), 1u);
    // Both values are above 2^31 - 1, so this holds only with unsigned arithmetic.
    EXPECT_EQ(Gcd(4000000000u, 3000000000u), 1000000000u);
}

// ---- VC-1 ----

struct Vc1Case {
    const char* what;
    VC1Fixture::Sequence sequence;
    // The expected picture aspect, already reduced: samples of 4:3 on 1920x1080 give 2560:1080,
    // which is 64:27.
    DWORD x, y;
    // The byte at offset 112, right behind the VIDEOINFOHEADER2. In these cases it loses bit 0x20
    // when the sequence is interlaced.
    uint8_t flagByte;
    // In units of 100 ns: 30000/1001 frames per second give 333666.67, and 24000/1001 give
    // 417083.33.
    REFERENCE_TIME avg;
};

// Aspect 0 leaves out the display extension altogether. Any other code switches on both the
// extension and its aspect flag; the horizontal and vertical values carry meaning with code 15,
// the explicit pair. Other fields keep the fixture's defaults.
VC1Fixture::Sequence Vc1With(uint8_t aspect, uint8_t horiz, uint8_t vert, uint8_t interlace = 0) {
    VC1Fixture::Sequence s;
    s.interlace = interlace;
    if (aspect != 0) {
        s.displayExt = 1;
        s.aspectFlag = 1;
        s.aspect = aspect;
        s.aspectHoriz = horiz;
        s.aspectVert = vert;
    }
    return s;
}

TEST(MediaTypesEdge, Vc1AspectFlagByteAndRate) {
    VC1Fixture::Sequence full = VC1Fixture::FullSequence();
    const Vc1Case cases[] = {
        // No aspect pair: square samples, so the picture's own 1920:1080.
        {"no display extension", Vc1With(0, 0, 0), 16, 9, 0x21, 333666},
        {"interlaced", Vc1With(0, 0, 0, 1), 16, 9, 0x01, 333666},
        {"explicit 4:3 samples", Vc1With(15, 4, 3), 64, 27, 0x21, 333666},
        {"aspect 14 (no pair)", Vc1With(14, 0, 0), 1, 1, 0x21, 333666},
        {"24000/1001 with 1:1 from the table", full, 16, 9, 0x21, 417083},
    };
    for (const Vc1Case& c : cases) {
        const std::vector<uint8_t> bytes = VC1Fixture::Stream(c.sequence);
        SPL_VC1::VC1StreamDescriptor d;
        ASSERT_TRUE(d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()))) << c.what;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeVC1(t, d), S_OK) << c.what;
        EXPECT_EQ(*t.Subtype(), kSubtypeVC1);
        EXPECT_EQ(*t.FormatType(), kFormatVideoInfo2);
        EXPECT_FALSE(t.IsFixedSize());
        EXPECT_TRUE(t.IsTemporalCompressed());
        // 112 bytes of VIDEOINFOHEADER2, the flag byte, then the bytes the descriptor kept.
        // Asserted before byte 112 is read below.
        ASSERT_EQ(t.FormatLength(), 113u + d.GetDataSize()) << c.what;
        EXPECT_EQ(Vih2(t).dwPictAspectRatioX, c.x) << c.what;
        EXPECT_EQ(Vih2(t).dwPictAspectRatioY, c.y) << c.what;
        EXPECT_EQ(t.Format()[112], c.flagByte) << c.what;
        // The exact durations are not whole numbers, so a tolerance of one unit accepts both
        // rounding and cutting off.
        EXPECT_NEAR(static_cast<double>(Vih2(t).AvgTimePerFrame), static_cast<double>(c.avg), 1.0) << c.what;
        // biSize counts the 40 bytes of the BITMAPINFOHEADER and everything after it: the flag
        // byte and the kept bytes.
        EXPECT_EQ(Vih2(t).bmiHeader.biSize, 41u + d.GetDataSize());
        EXPECT_EQ(Vih2(t).rcSource.right, 1920);
        EXPECT_EQ(Vih2(t).rcSource.bottom, 1080);
    }
}

// ---- AVS ----

TEST(MediaTypesEdge, AvsRateChromaAndAspect) {
    struct Case {
        const char* what;
        uint8_t frameRateCode, chroma, aspect;
        REFERENCE_TIME avg;
        WORD bits;
        // Bits per pixel follow the chroma format, 12 for 4:2:0 and 16 for 4:2:2, and feed the
        // image size checked below.
        DWORD x, y;
    } cases[] = {
        {"25 fps 4:2:0 16:9", 3, 1, 3, 400000, 12, 16, 9},
        {"29.97 fps 4:2:2 4:3", 4, 2, 2, 333667, 16, 4, 3},  // 10,000,000 / 29.97
        // No frame rate: taken as 25 frames per second.
        {"no frame rate", 0, 1, 1, 400000, 12, 1, 1},
    };
    for (const Case& c : cases) {
        AVSFixture::Sequence s;
        s.frameRateCode = c.frameRateCode;
        s.chroma = c.chroma;
        s.aspect = c.aspect;
        const std::vector<uint8_t> bytes = AVSFixture::Stream(s, 4);
        SPL_AVS::AVSStreamDetector d;
        ASSERT_TRUE(d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), 1)) << c.what;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeAVS(t, d), S_OK);
        EXPECT_EQ(*t.Subtype(), kSubtypeAVS);
        EXPECT_EQ(t.GetSampleSize(), 65535u);
        EXPECT_EQ(Vih2(t).AvgTimePerFrame, c.avg) << c.what;
        EXPECT_EQ(Vih2(t).bmiHeader.biBitCount, c.bits) << c.what;
        // Rows are padded to whole 32-bit words. At 12 bits, (23040 + 31) / 8 is 2883, and
        // clearing the low two bits gives 2880 bytes; times 1080 rows that is 3110400.
        EXPECT_EQ(Vih2(t).bmiHeader.biSizeImage, static_cast<DWORD>(((1920u * c.bits + 31) / 8 & ~3u) * 1080u));
        EXPECT_EQ(Vih2(t).dwPictAspectRatioX, c.x) << c.what;
        EXPECT_EQ(Vih2(t).dwPictAspectRatioY, c.y) << c.what;
        EXPECT_EQ(t.Format()[112], 0x01);
    }
}

// ---- DTS-HD ----

TEST(MediaTypesEdge, DtsHdCarriesOnlyTheSubstreamSize) {
    AudioFixtures::DtsHd f;
    // Its two bytes differ, so a swapped or shortened size would show up in nBlockAlign.
    f.substreamSize = 0x1234;
    std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::DtsHdSubstream(f), 8);
    bytes.resize(bytes.size() + 0x2000, 0);
    SPL_DTS::DTSHDStreamDescriptor d;
    ASSERT_TRUE(d.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), true));
    CMediaType t;
    ASSERT_EQ(BuildMediaTypeDTSHD(t, d), S_OK);
    EXPECT_EQ(*t.Subtype(), kSubtypeDTS);
    // 18 bytes of WAVEFORMATEX plus the 22 that cbSize announces. The cast below relies on this
    // length.
    ASSERT_EQ(t.FormatLength(), 40u);
    const auto& w = *reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(t.Format());
    EXPECT_EQ(w.Format.wFormatTag, 0xFFFE);
    EXPECT_EQ(w.Format.nBlockAlign, 0x1234);
    EXPECT_EQ(w.Format.cbSize, 22);
    // Channel count, rates and speaker mask stay 0: the builder passes on the substream size and
    // invents no values for the rest.
    EXPECT_EQ(w.Format.nChannels, 0);
    EXPECT_EQ(w.Format.nSamplesPerSec, 0u);
    EXPECT_EQ(w.Format.nAvgBytesPerSec, 0u);
    EXPECT_EQ(w.dwChannelMask, 0u);
    EXPECT_EQ(w.SubFormat, kSubFormatPCM);
}

// ---- H.264 sample aspects and sizes, on the real 1080p record ----

SPL_H264::H264StreamDescriptor Record1080p() {
    const std::vector<uint8_t> file = TestData::ReadFile("h264_1080p.264");
    SPL_H264::H264StreamDescriptor d;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(d.Detect(file.data(), static_cast<int32_t>(file.size()), true));
    return d;
}

TEST(MediaTypesEdge, H264SampleAspects) {
    struct Case {
        const char* what;
        uint8_t present;
        // sarW and sarH count only with idc 255; the other codes stand for a fixed pair or for
        // none.
        uint32_t idc, sarW, sarH;
        // Coded idc values scale the width: for 12:11, 1920 becomes 2094, and 2094:1088 halves to
        // 1047:544. The explicit pair scales the height instead: for 4:3, 1088 becomes 816, and
        // 1920:816 reduces to 40:17.
        DWORD x, y;
        // The horizontal 2868 times the sample aspect, rounded down: 2868 x 160 / 99 is 4635. With
        // no usable aspect the picture is taken as 4:3 and the density as for 12:11 samples, 3128.
        LONG yPels;
    } cases[] = {
        {"no aspect in the VUI", 0, 0, 0, 0, 4, 3, 3128},
        {"idc 1 on the coded 1920x1088", 1, 1, 0, 0, 30, 17, 2868},
        {"idc 0 (unspecified) as square", 1, 0, 0, 0, 30, 17, 2868},
        {"idc 2: 12:11", 1, 2, 0, 0, 1047, 544, 3128},  // 1920 x 12 / 11 = 2094
        {"idc 13: 160:99", 1, 13, 0, 0, 3103, 1088, 4635},  // 1920 x 160 / 99 = 3103
        {"idc 255 with 4:3", 1, 255, 4, 3, 40, 17, 3824},
        {"idc 255 with 0:0 as square", 1, 255, 0, 0, 30, 17, 2868},
        {"idc 255 with 5:0 as square", 1, 255, 5, 0, 30, 17, 2868},
        // 1088 x 1 / 65535 is 0: the coded proportions instead.
        {"idc 255 scaling the height to 0", 1, 255, 65535, 1, 30, 17, 2868 * 65535},
        {"reserved idc 100", 1, 100, 0, 0, 4, 3, 3128},
    };
    for (const Case& c : cases) {
        SPL_H264::H264StreamDescriptor d = Record1080p();
        // It has to be a reference: the edits must reach the set inside the record that the
        // builder reads.
        auto& sps = d.GetSeqParSet();
        sps.aspect_ratio_info_present_flag = c.present;
        sps.aspect_ratio_idc = c.idc;
        sps.sar_width = c.sarW;
        sps.sar_height = c.sarH;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeH264(t, d), S_OK) << c.what;
        EXPECT_EQ(Mpeg2(t).hdr.dwPictAspectRatioX, c.x) << c.what;
        EXPECT_EQ(Mpeg2(t).hdr.dwPictAspectRatioY, c.y) << c.what;
        EXPECT_EQ(Mpeg2(t).hdr.bmiHeader.biYPelsPerMeter, c.yPels) << c.what;
        EXPECT_EQ(Mpeg2(t).hdr.bmiHeader.biXPelsPerMeter, 2868) << c.what;
    }
}

TEST(MediaTypesEdge, H264CropUnitsFollowTheChromaFormat) {
    struct Case {
        const char* what;
        uint32_t chromaFormatIdc;
        uint8_t separatePlanes;
        uint8_t frameMbsOnly;
        // In RECT order: left, top, right, bottom. For 4:2:0 frames a unit is 2 pixels by 2 lines,
        // so the right edge is 1920 - 2 x 2 and the bottom edge 1088 - 3 x 2. Without subsampled
        // chroma in the picture array a unit is one pixel by one line.
        RECT expected;
    } cases[] = {
        // Offsets left 1, right 2, top 1, bottom 3 on 1920x1088 (x2 lines for fields).
        {"4:2:0", 1, 0, 1, {2, 2, 1920 - 4, 1088 - 6}},
        {"4:2:2", 2, 0, 1, {2, 1, 1920 - 4, 1088 - 3}},
        {"4:4:4", 3, 0, 1, {1, 1, 1920 - 2, 1088 - 3}},
        {"monochrome", 0, 0, 1, {1, 1, 1920 - 2, 1088 - 3}},
        {"4:4:4 separate planes", 3, 1, 1, {1, 1, 1920 - 2, 1088 - 3}},
        {"4:2:0 field pairs", 1, 0, 0, {2, 4, 1920 - 4, 2176 - 12}},
        {"4:2:2 field pairs", 2, 0, 0, {2, 2, 1920 - 4, 2176 - 6}},
    };
    for (const Case& c : cases) {
        SPL_H264::H264StreamDescriptor d = Record1080p();
        auto& sps = d.GetSeqParSet();
        sps.profile_idc = 244;  // a profile that carries chroma_format_idc
        sps.chroma_format_idc = c.chromaFormatIdc;
        sps.separate_colour_plane_flag = c.separatePlanes;
        // With 0 the map units count field pairs: the coded height doubles from 1088 to 2176, and
        // so does the vertical crop unit, giving 4 lines for 4:2:0 and a bottom edge of 2176 - 3 x
        // 4.
        sps.frame_mbs_only_flag = c.frameMbsOnly;
        sps.frame_cropping_flag = 1;
        sps.frame_crop_left_offset = 1;
        sps.frame_crop_right_offset = 2;
        sps.frame_crop_top_offset = 1;
        sps.frame_crop_bottom_offset = 3;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeH264(t, d), S_OK) << c.what;
        const RECT& r = Mpeg2(t).hdr.rcSource;
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
        // The target rectangle must follow the cropped source.
        EXPECT_EQ(Mpeg2(t).hdr.rcTarget.bottom, c.expected.bottom) << c.what;
    }
}

TEST(MediaTypesEdge, H264SizesBeyondTheFieldsFailAndEmptyCropsAreIgnored) {
    {
        // Crops that would leave no picture: the whole coded picture.
        SPL_H264::H264StreamDescriptor d = Record1080p();
        auto& sps = d.GetSeqParSet();
        sps.frame_crop_left_offset = 480;
        sps.frame_crop_right_offset = 480;  // 2 x 960 = the whole width
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeH264(t, d), S_OK);
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.left, 0);
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.right, 1920);
        // The full coded height is expected as well, although only the horizontal offsets were
        // edited.
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.bottom, 1088);
    }
    {
        // Offsets whose products overflow 32 bits are not taken as small crops.
        SPL_H264::H264StreamDescriptor d = Record1080p();
        // In units of two lines this is 2^32 lines, far beyond the 1088 coded ones, so the crop is
        // ignored.
        d.GetSeqParSet().frame_crop_bottom_offset = 0x80000000u;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeH264(t, d), S_OK);
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.bottom, 1088);
    }
    {
        // The widest picture the 32-bit fields hold, with an aspect product
        // beyond 32 bits: reduced in 64 bits.
        SPL_H264::H264StreamDescriptor d = Record1080p();
        auto& sps = d.GetSeqParSet();
        sps.pic_width_in_mbs_minus1 = (INT32_MAX / 16) - 1;  // width 2^31 - 16
        sps.frame_cropping_flag = 0;
        sps.aspect_ratio_idc = 13;                           // 160:99
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeH264(t, d), S_OK);
        const uint64_t width = (uint64_t{INT32_MAX} / 16) * 16;
        EXPECT_EQ(Mpeg2(t).hdr.bmiHeader.biWidth, static_cast<LONG>(width));
        // width x 160 is about 3.4 x 10^11, too much for 32 bits, while the quotient 3470680617
        // still fits an unsigned 32-bit field.
        const uint64_t a = width * 160 / 99;
        // Cross-multiplying compares the two ratios without having to know the common divisor; the
        // cast keeps the left product in 64 bits.
        EXPECT_EQ(static_cast<uint64_t>(Mpeg2(t).hdr.dwPictAspectRatioX) * 1088,
                  a * Mpeg2(t).hdr.dwPictAspectRatioY);
    }
    // The first value gives the smallest width that no longer fits, one macroblock more than
    // above. Adding 1 to the second in 32 bits would wrap to 0, so the check has to work in a
    // wider type.
    for (uint32_t widthMinus1 : {uint32_t{INT32_MAX / 16}, 0xFFFFFFFFu}) {
        SPL_H264::H264StreamDescriptor d = Record1080p();
        d.GetSeqParSet().pic_width_in_mbs_minus1 = widthMinus1;  // 2^31 or 2^36 pixels
        CMediaType t;
        EXPECT_EQ(BuildMediaTypeH264(t, d), E_FAIL) << widthMinus1;
        // A failed build leaves no format block behind.
        EXPECT_EQ(t.FormatLength(), 0u);
    }
    {
        SPL_H264::H264StreamDescriptor d = Record1080p();
        d.GetSeqParSet().pic_height_in_map_units_minus1 = 0x7FFFFFFFu;
        // Field pairs double the height once more: 2^31 map units x 2 x 16 is 2^36 lines.
        d.GetSeqParSet().frame_mbs_only_flag = 0;
        CMediaType t;
        EXPECT_EQ(BuildMediaTypeH264(t, d), E_FAIL);
    }
}

// ---- AVC1 from decoder configurations ----

TEST(MediaTypesEdge, Avc1FromConfigurations) {
    const std::vector<uint8_t> file = TestData::ReadFile("h264_default.264");
    const std::vector<uint8_t> sps = MediaTypeRecords::NalUnitsOfType(file, 7).at(0);
    const std::vector<uint8_t> pps = MediaTypeRecords::NalUnitsOfType(file, 8).at(0);
    {
        const std::vector<uint8_t> config = MediaTypeRecords::AvcConfig(sps, pps, 2);
        SPL_H264::H264StreamDescriptor record;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeAVC1(t, config.data(), static_cast<uint32_t>(config.size()), record), S_OK);
        EXPECT_EQ(*t.Subtype(), kSubtypeAVC1);
        // For AVC1, dwFlags carries the size of the length field in front of each NAL unit, here
        // the 2 passed to AvcConfig.
        EXPECT_EQ(Mpeg2(t).dwFlags, 2u);
        // Each of the two parameter sets is stored behind a 2-byte length, hence the 4.
        EXPECT_EQ(Mpeg2(t).cbSequenceHeader, 4u + sps.size() + pps.size());
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.right, 176);
        EXPECT_EQ(Mpeg2(t).hdr.rcSource.bottom, 144);
        // Byte 0 of the set is the NAL header, byte 1 the profile, byte 2 the constraint flags and
        // byte 3 the level.
        EXPECT_EQ(Mpeg2(t).dwProfile, sps[1]);
        EXPECT_EQ(Mpeg2(t).dwLevel, sps[3]);
        EXPECT_EQ(record.GetNalLengthSize(), 2u);
    }
    std::vector<uint8_t> badPps = {0x68, 0x00, 0x00};  // an Exp-Golomb code that runs out
    // Two cases are cut from this complete configuration. One loses its last byte; the other ends
    // after the 6 fixed bytes, the 2-byte length and the sequence set, just where the picture set
    // count would follow.
    const std::vector<uint8_t> good = MediaTypeRecords::AvcConfig(sps, pps);
    struct Case {
        const char* what;
        std::vector<uint8_t> config;
    } cases[] = {
        {"bad picture parameter set", MediaTypeRecords::AvcConfig(sps, badPps)},
        {"bad sequence parameter set", MediaTypeRecords::AvcConfig({0x67, 0xFF, 0xFF, 0xFF}, pps)},
        {"cut inside the picture parameter set", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut before the picture parameter set count", std::vector<uint8_t>(good.begin(), good.begin() + 8 + sps.size())},
        {"no sequence parameter set", {1, 100, 0, 30, 0xFF, 0xE0, 1, 0, 2, 0x68, 0xEE}},
        {"header only", {1, 100, 0, 30}},
    };
    for (const Case& c : cases) {
        SPL_H264::H264StreamDescriptor record;
        CMediaType t;
        EXPECT_EQ(BuildMediaTypeAVC1(t, c.config.data(), static_cast<uint32_t>(c.config.size()), record), E_FAIL)
            << c.what;
        // Sets that parsed before the failure must not leave the record looking detected, so each
        // case starts with a fresh one.
        EXPECT_FALSE(record.IsDetected()) << c.what;
    }
    SPL_H264::H264StreamDescriptor record;
    CMediaType t;
    EXPECT_EQ(BuildMediaTypeAVC1(t, nullptr, 0, record), E_FAIL);
}

// ---- MPEG audio Layer I, MPEG-2 form of an undetected video record ----

TEST(MediaTypesEdge, MpegAudioLayerI) {
    AudioFixtures::MpegAudio f;
    f.layer = 3;  // Layer I
    f.bitrateIndex = 12;  // 384 kbit/s
    f.samplingIndex = 1;  // 48 kHz
    f.mode = 3;           // single channel
    f.copyright = 1;
    f.original = 1;
    f.privateBit = 1;
    f.protection = 1;
    const uint32_t frameSize = 12 * 384000 / 48000 * 4;
    const std::vector<uint8_t> bytes = AudioFixtures::Repeat(AudioFixtures::MpegAudioFrame(f, frameSize), 10);
    SPL_AES::AESStreamDescriptor d;
    ASSERT_TRUE(d.Detect(bytes.data(), static_cast<uint32_t>(bytes.size()), 1));
    CMediaType t;
    ASSERT_EQ(BuildMediaTypeMPEGAudio(t, d, false), S_OK);
    EXPECT_EQ(*t.Subtype(), kSubtypeMPEG1Audio);
    ASSERT_EQ(t.FormatLength(), 40u);
    const auto& m = *reinterpret_cast<const MPEG1WAVEFORMAT*>(t.Format());
    EXPECT_EQ(m.fwHeadLayer, ACM_MPEG_LAYER1);
    EXPECT_EQ(m.wfx.nChannels, 1);
    EXPECT_EQ(m.fwHeadMode, ACM_MPEG_SINGLECHANNEL);
    EXPECT_EQ(m.wfx.nBlockAlign, frameSize);
    EXPECT_EQ(m.dwHeadBitrate, 384000u);
    // 384000 bits per second divided by 8; that it equals the sampling rate is a coincidence of
    // these values.
    EXPECT_EQ(m.wfx.nAvgBytesPerSec, 48000u);
    EXPECT_EQ(m.fwHeadFlags, ACM_MPEG_PRIVATEBIT | ACM_MPEG_COPYRIGHT | ACM_MPEG_ORIGINALHOME |
                                 ACM_MPEG_PROTECTIONBIT | ACM_MPEG_ID_MPEG1);
    // The same record with the last argument true: the caller's request, not the stream, selects
    // the MPEG-2 subtype.
    CMediaType asked2;
    ASSERT_EQ(BuildMediaTypeMPEGAudio(asked2, d, true), S_OK);
    EXPECT_EQ(*asked2.Subtype(), kSubtypeMPEG2Audio);
}

TEST(MediaTypesEdge, UndetectedMpegVideoGivesTheMpeg2FormAndSFalse) {
    SPL_VES::VESStreamDetector d;
    CMediaType t;
    // S_FALSE also passes SUCCEEDED, so the exact code is compared.
    EXPECT_EQ(BuildMediaTypeMPEGVideo(t, d), S_FALSE);
    EXPECT_EQ(*t.Subtype(), kSubtypeMPEG2Video);
    // The bare size of MPEG2VIDEOINFO, 112 + 5 x 4 + 4, with no sequence header bytes added.
    EXPECT_EQ(t.FormatLength(), 136u);
}

// ---- Blu-ray LPCM channel assignments ----

TEST(MediaTypesEdge, HdmvLpcmEveryChannelAssignment) {
    // Channels as coded: layouts with an odd count carry one more, empty.
    struct Case {
        uint32_t assignment;
        WORD channels;
        // Names only the speakers that carry sound, so it can have fewer bits than there are
        // channels: 3/0 is coded as 4 channels with the three bits of 0x7.
        DWORD mask;
    } cases[] = {
        {1, 2, 0},                                              // mono
        {3, 2, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT},       // 2/0
        {4, 4, 0x7},                                            // 3/0
        {5, 4, 0x3 | SPEAKER_BACK_CENTER},                      // 2/1
        {6, 4, 0x7 | SPEAKER_BACK_CENTER},                      // 3/1
        {7, 4, 0x3 | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT},   // 2/2
        {8, 6, 0x7 | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT},   // 3/2
        {9, 6, 0x7 | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT | SPEAKER_LOW_FREQUENCY},  // 3/2 + LFE
        {10, 8, 0x7 | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT},  // 3/4
        {11, 8, 0x7 | SPEAKER_SIDE_LEFT | SPEAKER_SIDE_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT |
                    SPEAKER_LOW_FREQUENCY},  // 3/4 + LFE
    };
    for (const Case& c : cases) {
        // 5 ms of payload, then assignment and 48 kHz, then 24 bits (code 3).
        const uint32_t payload = 3u * c.channels * 240u;
        // The payload size is big-endian: for 2 channels, 3 x 2 x 240 is 1440, or 0x05 0xA0. The
        // assignment fills the high half of the third byte, and the top two bits of 0xC0 are the
        // code 3.
        const uint8_t header[4] = {static_cast<uint8_t>(payload >> 8), static_cast<uint8_t>(payload),
                                   static_cast<uint8_t>(c.assignment << 4 | 1), 0xC0};
        SPL_AVCHDLPCM::AVCHDLPCMHdr hdr;
        ASSERT_TRUE(hdr.Parse(header, 4)) << c.assignment;
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeHDMVLPCM(t, SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor(hdr)), S_OK);
        const auto& w = *reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(t.Format());
        EXPECT_EQ(w.Format.nChannels, c.channels) << c.assignment;
        EXPECT_EQ(w.dwChannelMask, c.mask) << c.assignment;
        EXPECT_EQ(w.Format.wBitsPerSample, 24);
        EXPECT_EQ(w.Samples.wValidBitsPerSample, 24);
        // Counted over the coded channels, the empty one included: 3/0 takes 12 bytes per sample
        // instant, not 9.
        EXPECT_EQ(w.Format.nBlockAlign, 3 * c.channels);
        EXPECT_EQ(w.Format.nAvgBytesPerSec, 3u * c.channels * 48000);
    }
    // 20 bits sit in 24-bit containers.
    const uint8_t header20[4] = {0x05, 0xA0, 0x31, 0x80};  // 2 x 3 x 240 bytes, 20 bits
    SPL_AVCHDLPCM::AVCHDLPCMHdr hdr;
    // 0x31 is assignment 3 at 48 kHz, and the top two bits of 0x80 are code 2, for 20 bits.
    ASSERT_TRUE(hdr.Parse(header20, 4));
    CMediaType t;
    ASSERT_EQ(BuildMediaTypeHDMVLPCM(t, SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor(hdr)), S_OK);
    const auto& w = *reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(t.Format());
    EXPECT_EQ(w.Format.wBitsPerSample, 24);
    EXPECT_EQ(w.Samples.wValidBitsPerSample, 20);
}

TEST(MediaTypesEdge, AacConfigLongerThanCbSizeFails) {
    // One byte more than the 16-bit cbSize can express; stored there, 0x10000 would turn into 0.
    std::vector<uint8_t> config(0x10000, 0x12);
    CMediaType t;
    EXPECT_EQ(BuildMediaTypeAACConfig(t, 48000, 2, config.data(), static_cast<uint32_t>(config.size()), false), E_FAIL);
    CMediaType ok;
    // The largest size that fits, taken from the same buffer without its last byte. The final
    // argument selects the LATM subtype checked below.
    ASSERT_EQ(BuildMediaTypeAACConfig(ok, 48000, 2, config.data(), 0xFFFF, true), S_OK);
    // 18 bytes of WAVEFORMATEX with the whole configuration behind it.
    EXPECT_EQ(ok.FormatLength(), 18u + 0xFFFF);
    EXPECT_EQ(*ok.Subtype(), kSubtypeLATMAAC);
}

}  // namespace
