// Media types built from the records the real detectors keep for the
// committed streams, compared field by field with what ffprobe reports for
// the same files (NAME.flat.txt): picture size, frame period, profile and
// level, aspect, sample rate, channels, bit rate; and the block's size with
// the codec data where its structure puts it. Where the type knowingly
// differs from ffprobe the row says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "filter/MediaTypeGuids.h"
#include "filter/MediaTypes.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/filter/support/FlatOracle.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/support/TestData.h"

namespace {

using FlatOracle::Flat;
using namespace DMX;

// Reads the whole file, then cuts it to the first `bytes`, by default 2u << 20 = 2097152; a
// shorter file comes back whole. With this cap the sizes that the tests cast to int32_t for the
// detectors stay well inside that type's range.
std::vector<uint8_t> Head(const std::string& name, size_t bytes = 2u << 20) {
    std::vector<uint8_t> file = TestData::ReadFile(name);
    if (file.size() > bytes) file.resize(bytes);
    return file;
}

// Copies the format block from `offset` to its end, trailing padding included. The offset must not
// exceed FormatLength, or the range would run backwards; the video tests assert the exact length
// before they call this.
std::vector<uint8_t> CodecData(const CMediaType& type, size_t offset) {
    return std::vector<uint8_t>(type.Format() + offset, type.Format() + type.FormatLength());
}

// A template because the detectors are unrelated types that share just GetData and GetDataSize.
// The bytes are copied into a vector so that they compare directly with the results of CodecData
// and Head.
template <typename Detector>
std::vector<uint8_t> Kept(const Detector& d) {
    return std::vector<uint8_t>(d.GetData(), d.GetData() + d.GetDataSize());
}

// The size test has to come first: std::equal walks the full prefix and would read past the end of
// a shorter file. An empty prefix counts as a match, so a caller that needs data must check the
// length separately.
bool StartsWith(const std::vector<uint8_t>& file, const std::vector<uint8_t>& prefix) {
    return file.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), file.begin());
}

// The codec data and the zero bytes the structure's own array leaves after it.
std::vector<uint8_t> WithPadding(std::vector<uint8_t> bytes, size_t zeros) {
    // The zero count is the structure's size less the offset of its array: 136 - 132 = 4 for
    // MPEG2VIDEOINFO, 104 - 96 = 8 for MPEG1VIDEOINFO. Comparing the tail as well makes stray
    // bytes after the codec data fail the test.
    bytes.insert(bytes.end(), zeros, 0);
    return bytes;
}

// An empty needle is refused because std::search finds an empty range at the start of anything,
// and a detector that kept no data would then pass.
bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    return !needle.empty() && std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// 100-ns frame period of ffprobe's r_frame_rate.
double FramePeriod(const Flat& flat) {
    // A ratio that can't be read is reported by the EXPECT, and the zero numerator then gives a
    // period of 0.0 instead of a division by zero.
    int64_t num = 0;
    int64_t den = 0;
    EXPECT_TRUE(flat.StreamRatio(0, "r_frame_rate", num, den));
    // The ratio is frames per second, so the period is its inverse in units of 100 ns: 25/1 gives
    // 400000, and 30000/1001 gives about 333666.67. The type holds a whole number, which is why
    // callers compare with a tolerance of 1.0.
    return num > 0 ? 1e7 * static_cast<double>(den) / static_cast<double>(num) : 0.0;
}

// Returns void so that ASSERT_TRUE can be used; a failed assertion leaves this helper but not the
// calling test. The terms are compared as they stand, without reducing them, so 16:9 and 32:18
// would count as different.
void ExpectAspect(const Flat& flat, DWORD x, DWORD y, const std::string& file) {
    int64_t a = 0;
    int64_t b = 0;
    ASSERT_TRUE(flat.StreamRatio(0, "display_aspect_ratio", a, b)) << file;
    EXPECT_EQ(x, a) << file;
    EXPECT_EQ(y, b) << file;
}

// MPEG-2 profile and level codes of ffprobe's names and level numbers.
uint32_t Mpeg2Profile(const std::string& name) {
    // A name outside this list gives 0, which then has to equal the type's dwProfile, so a new
    // sample with another profile needs its own line here.
    if (name == "Simple") return 1;
    if (name == "Main") return 2;
    if (name == "High") return 5;
    if (name == "4:2:2") return 6;
    return 0;
}
// The two scales run in opposite directions: ffprobe passes on the stream's own level number,
// which falls as the level rises, while the type's code rises with it. Main level is 8 in the
// stream and 2 in the type; High is 4 in both.
uint32_t Mpeg2Level(int64_t level) {
    switch (level) {
    case 10: return 1;
    case 8: return 2;
    case 6: return 3;
    case 4: return 4;
    default: return 0;
    }
}

// ---- MPEG-1/2 video ----

struct MpegVideoRow {
    const char* file;
    // Selects the format structure and subtype the test expects. It is stated per row, not taken
    // from the detector, so a stream recognised as the wrong MPEG version fails.
    bool mpeg2;
};

class MpegVideoTypes : public testing::TestWithParam<MpegVideoRow> {};

// The subtype, format type and block length are ASSERTs because the casts to MPEG2VIDEOINFO or
// MPEG1VIDEOINFO below would otherwise read a block of the wrong layout. Field values are EXPECTs,
// so one run shows every field that differs.
TEST_P(MpegVideoTypes, MatchFfprobe) {
    const MpegVideoRow row = GetParam();
    const std::vector<uint8_t> file = Head(row.file);
    const Flat flat = FlatOracle::Read(row.file);
    SPL_VES::VESStreamDetector detector;
    ASSERT_TRUE(detector.Detect(file.data(), static_cast<int32_t>(file.size()), true)) << row.file;
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeMPEGVideo(type, detector), S_OK);
    EXPECT_EQ(*type.Type(), DMX::kMediaTypeVideo);

    const uint32_t length = detector.GetDataSize();
    // The kept header is the stream's first bytes, and what ffmpeg calls
    // the stream's extradata.
    EXPECT_EQ(length, flat.StreamNumber(0, "extradata_size")) << row.file;
    EXPECT_TRUE(StartsWith(file, Kept(detector))) << row.file;

    const VIDEOINFOHEADER* vih = nullptr;
    if (row.mpeg2) {
        ASSERT_EQ(*type.Subtype(), DMX::kSubtypeMPEG2Video);
        ASSERT_EQ(*type.FormatType(), DMX::kFormatMPEG2Video);
        // The structure's 136 bytes already include a 4-byte array at offset 132 where the codec
        // data starts. With 150 bytes of header the block is 286 long: data in bytes 132 to 281,
        // zeros in 282 to 285.
        ASSERT_EQ(type.FormatLength(), 136u + length);
        const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(type.Format());
        EXPECT_EQ(info->cbSequenceHeader, length);
        EXPECT_TRUE(CodecData(type, 132) == WithPadding(Kept(detector), 4));
        EXPECT_EQ(info->dwProfile, Mpeg2Profile(flat.Stream(0, "profile"))) << row.file;
        EXPECT_EQ(info->dwLevel, Mpeg2Level(flat.StreamNumber(0, "level"))) << row.file;
        ExpectAspect(flat, info->hdr.dwPictAspectRatioX, info->hdr.dwPictAspectRatioY, row.file);
        // A field order other than "progressive" expects 1, whichever field comes first, so the
        // flag tells interlaced from progressive and nothing about the field order.
        EXPECT_EQ(info->hdr.dwInterlaceFlags, flat.Stream(0, "field_order") == "progressive" ? 0u : 1u) << row.file;
        EXPECT_EQ(info->hdr.rcSource.right, flat.StreamNumber(0, "width"));
        EXPECT_EQ(info->hdr.rcSource.bottom, flat.StreamNumber(0, "height"));
        EXPECT_NEAR(static_cast<double>(info->hdr.AvgTimePerFrame), FramePeriod(flat), 1.0) << row.file;
        EXPECT_EQ(info->hdr.bmiHeader.biWidth, flat.StreamNumber(0, "width"));
        EXPECT_EQ(info->hdr.bmiHeader.biHeight, flat.StreamNumber(0, "height"));
        // The comparison is skipped when ffprobe gives no positive bit rate for the stream; the
        // MPEG-1 branch below makes it unconditionally.
        const int64_t bitRate = flat.StreamNumber(0, "bit_rate");
        if (bitRate > 0) {
            EXPECT_EQ(info->hdr.dwBitRate, bitRate) << row.file;
        }
    } else {
        ASSERT_EQ(*type.Subtype(), DMX::kSubtypeMPEG1Video);
        ASSERT_EQ(*type.FormatType(), DMX::kFormatMPEGVideo);
        // Same scheme as for MPEG-2 with other numbers: the byte array starts at offset 96, and
        // alignment to 8 bytes rounds the structure up to 104, which leaves 8 zero bytes after the
        // header.
        ASSERT_EQ(type.FormatLength(), 104u + length);
        const auto* info = reinterpret_cast<const MPEG1VIDEOINFO*>(type.Format());
        vih = &info->hdr;
        EXPECT_EQ(info->cbSequenceHeader, length);
        EXPECT_TRUE(CodecData(type, 96) == WithPadding(Kept(detector), 8));
        EXPECT_EQ(vih->rcSource.right, flat.StreamNumber(0, "width"));
        EXPECT_EQ(vih->rcSource.bottom, flat.StreamNumber(0, "height"));
        EXPECT_NEAR(static_cast<double>(vih->AvgTimePerFrame), FramePeriod(flat), 1.0) << row.file;
        EXPECT_EQ(vih->dwBitRate, flat.StreamNumber(0, "bit_rate")) << row.file;
        EXPECT_EQ(vih->bmiHeader.biXPelsPerMeter, 2000);
        EXPECT_EQ(vih->bmiHeader.biYPelsPerMeter, 2000);  // pel aspect 1.0
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegVideoTypes,
                         testing::Values(MpegVideoRow{"mpeg2.m2v", true}, MpegVideoRow{"mpeg2_interlaced.m2v", true},
                                         MpegVideoRow{"mpeg2_aspect43.m2v", true},
                                         MpegVideoRow{"mpeg2_aspect169.m2v", true},
                                         MpegVideoRow{"mpeg2_g12_bf2.m2v", true}, MpegVideoRow{"mpeg1.m1v", false}));

// ---- H.264 ----

uint32_t H264ProfileIdc(const std::string& name) {
    // Both Baseline names map to 66 because the constrained form is signalled by a separate
    // constraint flag and not by profile_idc. A name missing from the list gives 0, which no
    // listed profile uses.
    if (name == "Baseline" || name == "Constrained Baseline") return 66;
    if (name == "Main") return 77;
    if (name == "High") return 100;
    if (name == "High 4:2:2") return 122;
    if (name == "High 4:4:4 Predictive") return 244;
    return 0;
}

// field_pic_flag of the first slice in the trace, 0 when the trace has none.
uint32_t FirstFieldPicFlag(const std::string& file) {
    // The trace is a text file beside the stream. If it can't be opened, the first getline fails
    // and the result is 0, the same as for a trace without the flag.
    std::ifstream in(TestData::Path(file + ".trace.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // The spaces on both sides keep a longer name that merely contains field_pic_flag from
        // matching. The value is taken from the last character of the line, so anything after the
        // digit would make a 1 read as 0.
        const size_t at = line.find(" field_pic_flag ");
        if (at != std::string::npos) return line.back() == '1' ? 1u : 0u;
    }
    return 0;
}

struct H264Row {
    const char* file;
    // The picture aspect where it knowingly differs from ffprobe's display
    // aspect, which is of the cropped picture; 0 when they agree.
    DWORD aspectX;
    // Used only when aspectX is not zero; with aspectX at 0 the test takes the expected ratio from
    // ffprobe and ignores this field.
    DWORD aspectY;
};

class H264Types : public testing::TestWithParam<H264Row> {};

// Two sizes are checked apart: rcSource has to give the cropped picture that ffprobe reports, and
// bmiHeader the coded picture in whole macroblocks. The length is asserted before the block is
// read as MPEG2VIDEOINFO.
TEST_P(H264Types, MatchFfprobe) {
    const H264Row row = GetParam();
    const std::vector<uint8_t> file = Head(row.file);
    const Flat flat = FlatOracle::Read(row.file);
    SPL_H264::H264StreamDescriptor record;
    ASSERT_TRUE(record.Detect(file.data(), static_cast<int32_t>(file.size()), true)) << row.file;
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeH264(type, record), S_OK);
    EXPECT_EQ(*type.Subtype(), DMX::kSubtypeH264);
    EXPECT_EQ(*type.FormatType(), DMX::kFormatMPEG2Video);
    const uint32_t length = record.GetDataSize();
    ASSERT_EQ(type.FormatLength(), 136u + length);
    const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(type.Format());
    EXPECT_EQ(info->cbSequenceHeader, length);
    // The kept bytes are searched for in the whole buffer, unlike the MPEG-1/2 test, which wants
    // them at the start: an H.264 stream may open with other units, such as an access unit
    // delimiter, before its parameter sets.
    EXPECT_TRUE(Contains(file, Kept(record))) << row.file;
    EXPECT_TRUE(CodecData(type, 132) == WithPadding(Kept(record), 4));

    const RECT& r = info->hdr.rcSource;
    // The width is taken as right minus left, and the height likewise, because a crop may also cut
    // from the left or top edge and move the origin of the rectangle.
    EXPECT_EQ(r.right - r.left, flat.StreamNumber(0, "width")) << row.file;
    EXPECT_EQ(r.bottom - r.top, flat.StreamNumber(0, "height")) << row.file;
    EXPECT_EQ(info->hdr.bmiHeader.biWidth % 16, 0);
    EXPECT_EQ(info->hdr.bmiHeader.biHeight % 16, 0);
    EXPECT_GE(info->hdr.bmiHeader.biWidth, r.right);
    EXPECT_GE(info->hdr.bmiHeader.biHeight, r.bottom);
    // The rows below pad the height by at most 16: 1080 to 1088 adds 8, and 144 to 160 adds 16.
    // The bound is 32 and not 16 because interlaced coding works in pairs of macroblock rows, so
    // the height is rounded to a multiple of 32.
    EXPECT_LT(info->hdr.bmiHeader.biHeight - (r.bottom - r.top), 32) << row.file;
    // Stored little-endian, this value is the bytes 48 32 36 34, which read "H264" in ASCII.
    EXPECT_EQ(info->hdr.bmiHeader.biCompression, 0x34363248u);
    EXPECT_NEAR(static_cast<double>(info->hdr.AvgTimePerFrame), FramePeriod(flat), 1.0) << row.file;
    EXPECT_EQ(info->dwProfile, H264ProfileIdc(flat.Stream(0, "profile"))) << row.file;
    EXPECT_EQ(info->dwLevel, flat.StreamNumber(0, "level")) << row.file;
    // The expected value comes from the trace and not from ffprobe's field order: the flag follows
    // how the first slice is coded, and interlaced material can also be coded in whole frames,
    // where field_pic_flag is 0.
    EXPECT_EQ(info->hdr.dwInterlaceFlags, FirstFieldPicFlag(row.file)) << row.file;
    // One non-zero term is enough to switch to the row's own ratio. For the 1080-line stream that
    // is 30:17, since 1920 / 64 = 30 and 1088 / 64 = 17.
    if (row.aspectX != 0) {
        EXPECT_EQ(info->hdr.dwPictAspectRatioX, row.aspectX) << row.file;
        EXPECT_EQ(info->hdr.dwPictAspectRatioY, row.aspectY) << row.file;
    } else {
        ExpectAspect(flat, info->hdr.dwPictAspectRatioX, info->hdr.dwPictAspectRatioY, row.file);
    }
    EXPECT_EQ(info->hdr.bmiHeader.biXPelsPerMeter, 2868);
    EXPECT_EQ(info->hdr.bmiHeader.biYPelsPerMeter, 2868);  // square samples
}

// The aspect comes from the coded (uncropped) size: 170x136 is coded as
// 176x144 (11:9), 1920x1080 as 1920x1088 (30:17), the interlaced 176x144 as
// 176x160 in field pairs (11:10); rcSource has the crop.
INSTANTIATE_TEST_SUITE_P(Streams, H264Types,
                         testing::Values(H264Row{"h264.264", 0, 0}, H264Row{"h264_default.264", 0, 0},
                                         H264Row{"h264_interlaced.264", 11, 10}, H264Row{"h264_ntsc.264", 0, 0},
                                         H264Row{"h264_gray_aud.264", 0, 0}, H264Row{"h264_hrd_cbr.264", 0, 0},
                                         H264Row{"h264_422_170x136.264", 11, 9},
                                         H264Row{"h264_444_170x136.264", 11, 9},
                                         H264Row{"h264_1080p.264", 30, 17}));

// ---- MPEG-4 Part 2 and H.263 ----

// Both types carry a fixed 333333 (30 frames per second) whatever the
// stream's rate; ffprobe reads 25 here.
TEST(MediaTypesRealStream, Mpeg4VideoMatchesFfprobe) {
    // Both files go through the same checks, and the name is streamed into messages because the
    // loop would otherwise hide which file failed.
    for (const char* name : {"mpeg4.m4v", "mpeg4_bf2.m4v"}) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_MPEG4::MPEG4StreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<int32_t>(file.size()))) << name;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeMPEG4Video(type, detector), S_OK);
        EXPECT_EQ(*type.Subtype(), DMX::kSubtypeMPEG4Video);
        EXPECT_EQ(*type.FormatType(), DMX::kFormatVideoInfo);
        EXPECT_EQ(type.GetSampleSize(), 65535u);
        const uint32_t length = detector.GetDataSize();
        // VIDEOINFOHEADER is 88 bytes and ends without an array member, so the codec data follows
        // it directly and fills the block to its end. This is why the next comparison needs no
        // WithPadding.
        ASSERT_EQ(type.FormatLength(), 88u + length);
        EXPECT_EQ(CodecData(type, 88), Kept(detector));
        EXPECT_TRUE(Contains(file, Kept(detector))) << name;
        EXPECT_EQ(length, flat.StreamNumber(0, "extradata_size")) << name;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
        EXPECT_EQ(vih->rcSource.right, flat.StreamNumber(0, "width"));
        EXPECT_EQ(vih->rcSource.bottom, flat.StreamNumber(0, "height"));
        EXPECT_EQ(vih->bmiHeader.biWidth, flat.StreamNumber(0, "width"));
        EXPECT_EQ(vih->bmiHeader.biHeight, flat.StreamNumber(0, "height"));
        EXPECT_EQ(vih->AvgTimePerFrame, 333333);
        // Pins the ffprobe side of the known difference: 1e7 / 25 = 400000 against the type's 1e7
        // / 30, cut to 333333. A replaced sample with another frame rate would fail here instead
        // of quietly making the note above untrue.
        EXPECT_NEAR(FramePeriod(flat), 400000.0, 1.0);
    }
}

// As in the MPEG-4 test the frame period is the fixed 333333, but the block is a VIDEOINFOHEADER2
// with one extra byte between the structure and the codec data.
TEST(MediaTypesRealStream, H263MatchesFfprobe) {
    for (const char* name : {"h263_cif.h263", "h263_qcif.h263", "h263p.h263"}) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_H263::H263StreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<int32_t>(file.size()), 1)) << name;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeH263(type, detector), S_OK);
        EXPECT_EQ(*type.Subtype(), DMX::kSubtypeH263);
        EXPECT_EQ(*type.FormatType(), DMX::kFormatVideoInfo2);
        const uint32_t length = detector.GetDataSize();
        // The 113 is the 112 bytes of VIDEOINFOHEADER2 plus a single byte at offset 112, which
        // must be 1. The codec data therefore starts at an odd offset and has no padding behind
        // it.
        ASSERT_EQ(type.FormatLength(), 113u + length);
        EXPECT_EQ(type.Format()[112], 0x01);
        EXPECT_EQ(CodecData(type, 113), Kept(detector));
        EXPECT_TRUE(Contains(file, Kept(detector))) << name;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.Format());
        const int64_t w = flat.StreamNumber(0, "width");
        const int64_t h = flat.StreamNumber(0, "height");
        EXPECT_EQ(vih->rcSource.right, w) << name;
        EXPECT_EQ(vih->rcSource.bottom, h) << name;
        // The image size allows three bytes for each pixel, so a 352x288 picture gives 352 * 288 *
        // 3 = 304128.
        EXPECT_EQ(vih->bmiHeader.biSizeImage, static_cast<DWORD>(w * h * 3));
        EXPECT_EQ(vih->AvgTimePerFrame, 333333);
        // The type states no aspect for H.263, so both terms stay 0 and ExpectAspect is not used
        // here.
        EXPECT_EQ(vih->dwPictAspectRatioX, 0u);
        EXPECT_EQ(vih->dwPictAspectRatioY, 0u);
    }
}

// ---- Audio ----

struct AudioExpect {
    uint32_t rate;
    uint32_t channels;
    // Bytes per second, the unit of nAvgBytesPerSec. ffprobe gives bits, so 192000 becomes 24000.
    uint32_t avgBytes;
};

// Takes the stream index because a multiplexed file lists several streams; elementary streams use
// 0. The division by 8 is on whole numbers and drops a remainder.
AudioExpect FromFlat(const Flat& flat, int stream) {
    return {static_cast<uint32_t>(flat.StreamNumber(stream, "sample_rate")),
            static_cast<uint32_t>(flat.StreamNumber(stream, "channels")),
            static_cast<uint32_t>(flat.StreamNumber(stream, "bit_rate", 0) / 8)};
}

// Checks shared by the audio types. Pass checkRate = false where the type's byte rate is known to
// differ from ffprobe's; the caller then checks that field itself. A failed ASSERT ends this
// helper only, and the calling test goes on.
void ExpectWave(const CMediaType& type, const AudioExpect& e, const std::string& name, bool checkRate = true) {
    ASSERT_EQ(*type.Type(), DMX::kMediaTypeAudio) << name;
    ASSERT_EQ(*type.FormatType(), DMX::kFormatWaveFormatEx) << name;
    // Has to hold before the cast below, since a shorter block would be read past its end.
    ASSERT_GE(type.FormatLength(), sizeof(WAVEFORMATEX)) << name;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    EXPECT_EQ(wfx->nSamplesPerSec, e.rate) << name;
    EXPECT_EQ(wfx->nChannels, e.channels) << name;
    if (checkRate) {
        EXPECT_EQ(wfx->nAvgBytesPerSec, e.avgBytes) << name;
    }
    // WAVEFORMATEX is 18 bytes and cbSize counts what follows it, so the two must add up to the
    // whole block: 12 extra bytes in a block of 30, 22 in one of 40, and 0 in a plain one of 18.
    EXPECT_EQ(sizeof(WAVEFORMATEX) + wfx->cbSize, type.FormatLength()) << name;
}

// The codec name from ffprobe decides which of two layouts is expected: Layer III gets a 30-byte
// block, Layer II the 40-byte MPEG1WAVEFORMAT.
TEST(MediaTypesRealStream, MpegAudioMatchesFfprobe) {
    const char* files[] = {"audio.mp2",          "mp2_44100_192k_stereo.mp2", "mp2_48000_384k_stereo.mp2",
                           "mp2_32000_64k_mono.mp2", "mp2_24000_64k_mono.mp2",  "mp3_44100_128k_stereo.mp3",
                           "mp3_48000_320k_stereo.mp3", "mp3_32000_96k_mono.mp3", "mp3_22050_64k_mono.mp3",
                           "mp3_11025_32k_mono.mp3"};
    for (const char* name : files) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_AES::AESStreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<uint32_t>(file.size()), 1)) << name;
        // True for a version other than 1, so the MPEG-2.5 extension with its lowest sampling
        // rates counts as MPEG-2 too. The value goes to the builder and also picks the expected
        // Layer II subtype and header flag below.
        const bool mpeg2 = detector.GetReferenceHeader().GetVersionId() != SPL_AES::AESHdr::kVersion1;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeMPEGAudio(type, detector, mpeg2), S_OK);
        ExpectWave(type, FromFlat(flat, 0), name);
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
        if (flat.Stream(0, "codec_name") == "mp3") {
            // The MPEG version makes no difference to this subtype: a Layer III stream at a low
            // sampling rate expects the same one as at 44100 Hz.
            EXPECT_EQ(*type.Subtype(), DMX::kSubtypeMP3) << name;
            EXPECT_EQ(type.FormatLength(), 30u);
            EXPECT_EQ(wfx->wFormatTag, 0x0055);
        } else {
            EXPECT_EQ(*type.Subtype(), mpeg2 ? DMX::kSubtypeMPEG2Audio : DMX::kSubtypeMPEG1Audio) << name;
            EXPECT_EQ(type.FormatLength(), 40u);
            const auto* mpeg = reinterpret_cast<const MPEG1WAVEFORMAT*>(type.Format());
            EXPECT_EQ(wfx->wFormatTag, 0x0050);
            EXPECT_EQ(mpeg->fwHeadLayer, ACM_MPEG_LAYER2);
            // This field is in bits per second while nAvgBytesPerSec in the same block is in
            // bytes: a 192 kbit/s stream has 192000 here and 24000 there.
            EXPECT_EQ(mpeg->dwHeadBitrate, static_cast<DWORD>(flat.StreamNumber(0, "bit_rate")));
            // Compares two truth values, so the different two-channel modes (stereo, joint, dual)
            // are equally accepted as long as single channel is set exactly when ffprobe counts
            // one channel.
            EXPECT_EQ(mpeg->fwHeadMode == ACM_MPEG_SINGLECHANNEL, flat.StreamNumber(0, "channels") == 1) << name;
            EXPECT_EQ((mpeg->fwHeadFlags & ACM_MPEG_ID_MPEG1) != 0, !mpeg2) << name;
        }
    }
}

// The E-AC-3 samples run through the same detector and builder as the AC-3 ones and expect the
// same subtype, format tag and 23-byte block, which is WAVEFORMATEX and 5 bytes more.
TEST(MediaTypesRealStream, Ac3MatchesFfprobe) {
    const char* files[] = {"audio.ac3",       "ac3_384k_2ch.ac3",  "ac3_448k_2ch.ac3",     "ac3_384k_6ch.ac3",
                           "ac3_448k_6ch.ac3", "ac3_44100_192k_mono.ac3", "eac3_192k_2ch.eac3", "eac3_384k_6ch.eac3"};
    for (const char* name : files) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_AC3::AC3StreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<uint32_t>(file.size()), 1)) << name;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeAC3(type, detector), S_OK);
        EXPECT_EQ(*type.Subtype(), DMX::kSubtypeAC3);
        EXPECT_EQ(type.FormatLength(), 23u);
        // At 44.1 kHz the header's rate is that of its own (padded or not)
        // frame, a few bytes a second off the nominal rate ffprobe gives.
        const AudioExpect expect = FromFlat(flat, 0);
        ExpectWave(type, expect, name, expect.rate != 44100);
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
        // The tolerance grows with the rate: 24000 bytes per second allows 24000 / 2000 = 12
        // either way. It matters for the 44.1 kHz file, as ExpectWave has already asked the others
        // for equality.
        EXPECT_NEAR(wfx->nAvgBytesPerSec, expect.avgBytes, expect.avgBytes / 2000.0) << name;
        EXPECT_EQ(wfx->wFormatTag, 0x2000);
        // A block is one whole coded frame, so its size must agree with the frame size in the
        // detector's reference header.
        EXPECT_EQ(wfx->nBlockAlign, detector.GetReferenceHeader().GetFrameSize());
    }
}

// The AudioSpecificConfig of an ADTS header: object type, frequency index
// and channel configuration.
std::vector<uint8_t> AscOfAdts(const uint8_t* h) {
    // Needs a pointer to the first byte of an ADTS header with at least 4 readable bytes. ADTS
    // stores the object type less one, hence the + 1.
    const uint32_t objectType = (h[2] >> 6) + 1u;
    const uint32_t frequency = (h[2] >> 2) & 0x0Fu;
    // The 3-bit channel configuration straddles two bytes: its high bit is the lowest bit of byte
    // 2, its other two bits the top of byte 3.
    const uint32_t channels = ((h[2] & 1u) << 2) | (h[3] >> 6);
    // Packs 5, 4 and 4 bits from the top of a 16-bit word and leaves the last 3 at zero. Bytes
    // 0x50 0x80 give object type 2, frequency index 4 and 2 channels: 0x1000 | 0x0200 | 0x0010 =
    // 0x1210, returned high byte first as 12 10.
    const uint32_t asc = (objectType << 11) | (frequency << 7) | (channels << 3);
    return {static_cast<uint8_t>(asc >> 8), static_cast<uint8_t>(asc)};
}

TEST(MediaTypesRealStream, AacMatchesFfprobe) {
    for (const char* name : {"audio.aac", "aac_44100_stereo.aac", "aac_24000_mono.aac"}) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_AAC::AACStreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<uint32_t>(file.size()), 1)) << name;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeAAC(type, detector), S_OK);
        EXPECT_EQ(*type.Subtype(), DMX::kSubtypeAAC);
        // The byte rate is left out of the shared check because the type carries 0 there, as the
        // expectation further down confirms.
        ExpectWave(type, FromFlat(flat, 0), name, false);
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
        EXPECT_EQ(wfx->wFormatTag, 0x00FF);
        EXPECT_EQ(wfx->nAvgBytesPerSec, 0u);
        // The expected bytes are rebuilt from the header at the very start of the file,
        // independently of the detector, so this also requires the sample to begin with an ADTS
        // frame.
        EXPECT_EQ(CodecData(type, 18), AscOfAdts(file.data())) << name;
    }
    // The LOAS stream uses DetectLOAS instead of Detect, and the same builder must then choose
    // another subtype and format tag. Its codec data is compared with the bytes the detector kept,
    // since there is no ADTS header to rebuild them from.
    const char* loas = "aac_latm.loas";
    const std::vector<uint8_t> file = Head(loas);
    SPL_AAC::AACStreamDescriptor detector;
    ASSERT_TRUE(detector.DetectLOAS(file.data(), static_cast<uint32_t>(file.size())));
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeAAC(type, detector), S_OK);
    EXPECT_EQ(*type.Subtype(), DMX::kSubtypeLATMAAC);
    ExpectWave(type, FromFlat(FlatOracle::Read(loas), 0), loas, false);
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(type.Format())->wFormatTag, 0x01FF);
    EXPECT_EQ(CodecData(type, 18), Kept(detector));
}

TEST(MediaTypesRealStream, DtsMatchesFfprobe) {
    for (const char* name : {"dts_48000_768k.dts", "dts_44100_768k.dts"}) {
        const std::vector<uint8_t> file = Head(name);
        const Flat flat = FlatOracle::Read(name);
        SPL_DTS::DTSStreamDescriptor detector;
        ASSERT_TRUE(detector.Detect(file.data(), static_cast<int32_t>(file.size()), true)) << name;
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeDTS(type, detector), S_OK);
        EXPECT_EQ(*type.Subtype(), DMX::kSubtypeDTS);
        // The 40 bytes are a WAVEFORMATEXTENSIBLE: 18 of WAVEFORMATEX and 22 more. Its tag 0xFFFE
        // points readers to SubFormat, which holds the PCM identifier although the media subtype
        // says DTS.
        EXPECT_EQ(type.FormatLength(), 40u);
        ExpectWave(type, FromFlat(flat, 0), name);
        const auto* wfx = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type.Format());
        EXPECT_EQ(wfx->Format.wFormatTag, 0xFFFE);
        EXPECT_EQ(wfx->SubFormat, DMX::kSubFormatPCM);
    }
}

TEST(MediaTypesRealStream, DvdLpcmMatchesFfprobe) {
    const char* name = "mpeg2_ac3_lpcm.vob";
    // 0xBD is the private stream that carries DVD audio, and 0xA0 is the first LPCM substream
    // number within it. The same file also has other streams, so both numbers are needed to pick
    // out the LPCM payloads.
    const std::vector<PesPayloads::Piece> pieces = PesPayloads::FromProgramStream(TestData::ReadFile(name), 0xBD, 0xA0);
    ASSERT_FALSE(pieces.empty());
    SPL_LPCM::LPCMHdr hdr;
    // Parsing starts one byte in, past the substream number that precedes the LPCM header, and the
    // length is reduced to match. The emptiness check above is what makes pieces[0] valid.
    ASSERT_TRUE(hdr.Parse(pieces[0].bytes.data() + 1, static_cast<int32_t>(pieces[0].bytes.size() - 1)));
    const SPL_LPCM::LPCMStreamDescriptor detector(hdr);
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeDVDLPCM(type, detector), S_OK);
    EXPECT_EQ(*type.Subtype(), DMX::kSubtypeDVDLPCM);
    EXPECT_EQ(type.FormatLength(), 18u);
    const Flat flat = FlatOracle::Read(name);
    // The stream is looked up by codec because its index in the ffprobe listing depends on the
    // other streams in the file. The result is asserted before it serves as an index.
    const int stream = flat.StreamOfCodec("pcm_dvd");
    ASSERT_GE(stream, 0);
    ExpectWave(type, FromFlat(flat, stream), name);
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(type.Format())->wBitsPerSample,
              flat.StreamNumber(stream, "bits_per_raw_sample"));
}

TEST(MediaTypesRealStream, BluRayLpcmMatchesFfprobe) {
    const char* name = "pcm_bluray.m2ts";
    const std::vector<PesPayloads::Piece> pieces = PesPayloads::FromTransportStream(TestData::ReadFile(name), 0x1100);
    ASSERT_FALSE(pieces.empty());
    // The LPCM header stands at the beginning of a PES payload, so the first piece must open a
    // packet; a continuation piece would have audio samples parsed as a header. No byte is skipped
    // here, unlike in the DVD case.
    ASSERT_TRUE(pieces[0].packetStart);
    SPL_AVCHDLPCM::AVCHDLPCMHdr hdr;
    ASSERT_TRUE(hdr.Parse(pieces[0].bytes.data(), static_cast<int32_t>(pieces[0].bytes.size())));
    const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor detector(hdr);
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeHDMVLPCM(type, detector), S_OK);
    EXPECT_EQ(*type.Subtype(), DMX::kSubtypeHDMVLPCM);
    EXPECT_EQ(type.FormatLength(), 40u);
    ExpectWave(type, FromFlat(FlatOracle::Read(name), 0), name);
    const auto* wfx = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type.Format());
    EXPECT_EQ(wfx->Format.wBitsPerSample, 16);
    EXPECT_EQ(wfx->Samples.wValidBitsPerSample, 16);
    // The mask must name exactly the front pair, in line with the two channels.
    EXPECT_EQ(wfx->dwChannelMask, static_cast<DWORD>(SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT));
    EXPECT_EQ(wfx->SubFormat, DMX::kSubFormatPCM);
}

TEST(MediaTypesRealStream, Aes3MatchesFfprobe) {
    const char* name = "s302m.ts";
    // The pieces are first joined into whole PES packets, because the loop below gives the
    // detector one complete packet per call.
    const std::vector<PesPayloads::Piece> packets =
        PesPayloads::JoinPackets(PesPayloads::FromTransportStream(TestData::ReadFile(name), 0x100));
    SPL_AES3::AES3StreamDescriptor detector;
    // One detector object sees the packets in turn, so it can build on what earlier ones showed,
    // and the loop stops at the first success. If no packet succeeds the loop just ends, and the
    // IsConfirmed assertion reports it.
    for (const PesPayloads::Piece& p : packets) {
        if (detector.Detect(p.bytes.data(), static_cast<int32_t>(p.bytes.size()))) break;
    }
    ASSERT_TRUE(detector.IsConfirmed());
    CMediaType type;
    ASSERT_EQ(BuildMediaTypeAES3(type, detector), S_OK);
    EXPECT_EQ(*type.Subtype(), DMX::kSubtypeAES3);
    EXPECT_EQ(type.FormatLength(), 18u);
    const Flat flat = FlatOracle::Read(name);
    // ffprobe's bit rate counts the 302M framing; the type's is the PCM's.
    ExpectWave(type, FromFlat(flat, 0), name, false);
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    EXPECT_EQ(wfx->wBitsPerSample, flat.StreamNumber(0, "bits_per_raw_sample"));
    // PCM rate worked out from 48000 samples, 2 channels and 16 bits: 192000 bytes per second.
    // This stands in for the byte rate check that was turned off above.
    EXPECT_EQ(wfx->nAvgBytesPerSec, 48000u * 2 * 16 / 8);
}

}  // namespace
