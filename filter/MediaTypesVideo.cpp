// Video media types: MPEG-1/2, H.264 and AVC1, MPEG-4 Part 2, VC-1, H.263, AVS.

#include <climits>
#include <cstdint>
#include <vector>

#include "filter/MediaTypeBlock.h"
#include "filter/MediaTypeGuids.h"
#include "filter/MediaTypes.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"

namespace DMX {

namespace {

// The first letter sits in the low byte, so a little-endian store puts the letters in reading
// order: 0x34363248 becomes 48 32 36 34.
constexpr DWORD kFourCCH264 = 0x34363248;  // "H264"
constexpr DWORD kFourCCWVC1 = 0x31435657;  // "WVC1"
constexpr DWORD kFourCCH263 = 0x33363248;  // "H263"
constexpr DWORD kFourCCAVSV = 0x56535641;  // "AVSV"

constexpr uint32_t kMpeg2InfoSize = sizeof(MPEG2VIDEOINFO);                        // 136
// The offset lies inside the structure, whose last member is the start of the header bytes. Data
// at 132 in a block of 136 + L leaves 4 zero bytes at the end; the MPEG-1 form, with 96 and 104,
// leaves 8.
constexpr uint32_t kMpeg2HeaderOffset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);  // 132
constexpr uint32_t kMpeg1InfoSize = sizeof(MPEG1VIDEOINFO);                        // 104
constexpr uint32_t kMpeg1HeaderOffset = offsetof(MPEG1VIDEOINFO, bSequenceHeader);   // 96
constexpr uint32_t kVideoInfoSize = sizeof(VIDEOINFOHEADER);                       // 88
constexpr uint32_t kVideoInfo2Size = sizeof(VIDEOINFOHEADER2);                     // 112
// VIDEOINFOHEADER2 blocks carry one flag byte before the codec data.
constexpr uint32_t kVideoInfo2DataOffset = kVideoInfo2Size + 1;

// For 1920 and 1080 the remainders are 840, 240, 120 and 0, so the result is 120. With one
// argument 0 the other is returned, and two zeros give 0, which callers must not divide by.
uint64_t Gcd64(uint64_t a, uint64_t b) {
    while (b != 0) {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

struct Ratio {
    DWORD x = 0;
    DWORD y = 0;
};

// a : b in lowest terms; false when either is 0 or a term does not fit 32 bits.
bool Reduce(uint64_t a, uint64_t b, Ratio& out) {
    // Zeros are turned away first, so the divisor below is at least 1. On false, out keeps its
    // former value.
    if (a == 0 || b == 0) return false;
    const uint64_t g = Gcd64(a, b);
    a /= g;
    b /= g;
    // Tested after the division, so large products still pass when their lowest terms fit 32 bits.
    if (a > 0xFFFFFFFFull || b > 0xFFFFFFFFull) return false;
    out.x = static_cast<DWORD>(a);
    out.y = static_cast<DWORD>(b);
    return true;
}

// The fallback is returned as given, without being reduced.
Ratio ReduceOr(uint64_t a, uint64_t b, Ratio fallback) {
    Ratio r;
    return Reduce(a, b, r) ? r : fallback;
}

RECT Rect(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// Windows LONG is 32 bits. Passing this test is what allows the later casts of widths and heights
// to LONG.
bool FitsLong(uint64_t v) { return v <= static_cast<uint64_t>(INT32_MAX); }

// Room for the codec data after a fixed part, within the 32-bit format length.
bool FitsBlock(uint32_t fixedPart, uint64_t dataLength) { return dataLength <= 0xFFFFFFFFull - fixedPart; }

// The picture aspect of an MPEG-2 aspect_ratio_information code.
Ratio Mpeg2PictureAspect(uint8_t code, uint32_t width, uint32_t height) {
    // Codes 2 to 4 name a display aspect directly, so the picture size plays no part. Only code 1
    // uses the size: 720 x 480 gives 3:2, and a size with a 0 gives 1:1.
    switch (code) {
    case 0:
        return {1, 1};
    case 1:  // square samples: the picture's own proportions
        return ReduceOr(width, height, {1, 1});
    case 2:
        return {4, 3};
    case 3:
        return {16, 9};
    case 4:
        return {221, 100};
    case 5:
    case 6:
    case 7:
        return {16, 9};
    default:
        return {4, 3};
    }
}

// Fields the MPEG-1 and MPEG-2 forms share, in VIDEOINFOHEADER order.
struct MpegVideoCommon {
    RECT rect{};
    DWORD bitRate = 0;
    REFERENCE_TIME avgTimePerFrame = 0;
    BITMAPINFOHEADER bmi{};
};

// Both MPEG builders start from these values, so a change here alters both forms. What only the
// MPEG-2 structure has, such as interlace flags, picture aspect, profile and level, is added by
// its builder.
MpegVideoCommon MpegCommon(const SPL_VES::VESStreamDetector& detector) {
    const SPL_VES::VESSeqHdr& seq = detector.GetSeqHdr();
    MpegVideoCommon c;
    c.rect = Rect(0, 0, seq.width, seq.height);
    c.bitRate = seq.bitRate;
    c.avgTimePerFrame = static_cast<uint32_t>(seq.framePeriod);
    c.bmi.biSize = sizeof(BITMAPINFOHEADER);
    c.bmi.biWidth = seq.width;
    c.bmi.biHeight = seq.height;
    c.bmi.biXPelsPerMeter = 2000;
    // The sequence's aspect ratio appears as the relation between the two densities: 1.0 gives
    // 2000, equal to the horizontal value, and 1.5 gives 3000.
    c.bmi.biYPelsPerMeter = static_cast<LONG>(seq.aspectRatio * 2000.0);
    return c;
}

}  // namespace

// The result is never larger than the larger argument, so narrowing to 32 bits loses nothing.
uint32_t Gcd(uint32_t a, uint32_t b) { return static_cast<uint32_t>(Gcd64(a, b)); }

HRESULT BuildMediaTypeMPEG2Video(CMediaType& type, const SPL_VES::VESStreamDetector& detector) {
    const uint32_t length = detector.GetDataSize();
    // Refused before the type is changed. When the allocation further down fails instead, the
    // GUIDs are already set but there is no format block.
    if (!FitsBlock(kMpeg2InfoSize, length)) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeMPEG2Video);
    type.SetFormatType(&kFormatMPEG2Video);
    BYTE* block = NewFormatBlock(type, uint64_t{kMpeg2InfoSize} + length);
    if (block == nullptr) return E_OUTOFMEMORY;

    const MpegVideoCommon c = MpegCommon(detector);
    const SPL_VES::VESSeqHdr& seq = detector.GetSeqHdr();
    const SPL_VES::VESSeqExt& ext = detector.GetSeqExt();
    MPEG2VIDEOINFO info{};
    info.hdr.rcSource = c.rect;
    info.hdr.rcTarget = c.rect;
    info.hdr.dwBitRate = c.bitRate;
    info.hdr.AvgTimePerFrame = c.avgTimePerFrame;
    // A sequence not marked progressive may hold interlaced pictures, so it is announced as
    // interlaced.
    info.hdr.dwInterlaceFlags = ext.progressive_sequence == 0 ? 1 : 0;
    const Ratio aspect = Mpeg2PictureAspect(seq.aspect_ratio_information, seq.width, seq.height);
    info.hdr.dwPictAspectRatioX = aspect.x;
    info.hdr.dwPictAspectRatioY = aspect.y;
    info.hdr.bmiHeader = c.bmi;
    info.cbSequenceHeader = length;
    info.dwProfile = ext.profile;
    info.dwLevel = ext.level;
    // The structure must go in before the header bytes: it covers offsets 132 to 135, and writing
    // it second would zero the first four of them.
    WriteHead(block, info);
    WriteCodecData(block, kMpeg2HeaderOffset, detector.GetData(), length);
    return S_OK;
}

HRESULT BuildMediaTypeMPEG1Video(CMediaType& type, const SPL_VES::VESStreamDetector& detector) {
    const uint32_t length = detector.GetDataSize();
    if (!FitsBlock(kMpeg1InfoSize, length)) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeMPEG1Video);
    type.SetFormatType(&kFormatMPEGVideo);
    BYTE* block = NewFormatBlock(type, uint64_t{kMpeg1InfoSize} + length);
    if (block == nullptr) return E_OUTOFMEMORY;

    const MpegVideoCommon c = MpegCommon(detector);
    MPEG1VIDEOINFO info{};
    info.hdr.rcSource = c.rect;
    info.hdr.rcTarget = c.rect;
    info.hdr.dwBitRate = c.bitRate;
    info.hdr.AvgTimePerFrame = c.avgTimePerFrame;
    // This structure has no picture aspect fields, so the aspect reaches a reader through the
    // pixel densities in the bitmap header.
    info.hdr.bmiHeader = c.bmi;
    info.cbSequenceHeader = length;
    // Structure first, as in the MPEG-2 form: it reaches to offset 104, over the first 8 header
    // bytes at 96.
    WriteHead(block, info);
    WriteCodecData(block, kMpeg1HeaderOffset, detector.GetData(), length);
    return S_OK;
}

HRESULT BuildMediaTypeMPEGVideo(CMediaType& type, const SPL_VES::VESStreamDetector& detector) {
    if (!detector.IsDetected()) {
        const HRESULT hr = BuildMediaTypeMPEG2Video(type, detector);
        // A failure is passed on unchanged; S_FALSE replaces success alone, so a caller testing
        // SUCCEEDED still gets a usable type.
        return FAILED(hr) ? hr : S_FALSE;
    }
    // MPEG-2 video requires a sequence extension and MPEG-1 has none, so its absence decides the
    // form.
    if (!detector.GetSeqExt().IsValid()) return BuildMediaTypeMPEG1Video(type, detector);
    return BuildMediaTypeMPEG2Video(type, detector);
}

namespace {

struct SampleAspect {
    uint32_t w;
    uint32_t h;
};

// The sample aspect ratios of aspect_ratio_idc 0 to 13 (0, unspecified, as square).
constexpr SampleAspect kH264SampleAspects[14] = {
    {1, 1},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
    {20, 11}, {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99},
};
// With this code the stream sends the ratio itself in sar_width and sar_height, so no table entry
// applies.
constexpr uint32_t kH264ExtendedSar = 255;
constexpr LONG kH264PelsPerMeter = 2868;

// The defaults serve streams without aspect information, whatever their size. 3128 is what sample
// aspect 12:11 gives below: 2868 * 12 / 11, rounded down.
struct H264Aspect {
    Ratio picture{4, 3};
    LONG yPelsPerMeter = 3128;
};

// Picture aspect of the coded size W x H; a scaled side that comes to 0
// gives the coded proportions.
H264Aspect H264PictureAspect(const SPL_H264::H264HdrSeqParSet& sps, uint64_t width, uint64_t height) {
    H264Aspect a;
    if (sps.aspect_ratio_info_present_flag == 0) return a;
    const Ratio coded = ReduceOr(width, height, {1, 1});
    // The bound equals the table's length and keeps the index inside it.
    if (sps.aspect_ratio_idc < 14) {
        const SampleAspect sar = kH264SampleAspects[sps.aspect_ratio_idc];
        // Widens the picture by the sample aspect: 704 x 576 with code 2 (12:11) gives 768, and
        // 768:576 reduces to 4:3. The division rounds down, so some sizes give a ratio slightly
        // off the exact one.
        const uint64_t scaledWidth = width * sar.w / sar.h;
        a.picture = scaledWidth == 0 ? coded : ReduceOr(scaledWidth, height, coded);
        a.yPelsPerMeter = static_cast<LONG>(uint64_t{sar.w} * kH264PelsPerMeter / sar.h);
    } else if (sps.aspect_ratio_idc == kH264ExtendedSar) {
        uint64_t sarW = sps.sar_width;
        uint64_t sarH = sps.sar_height;
        if (sarW == 0 || sarH == 0) sarW = sarH = 1;
        // Here the height is scaled instead of the width: 1440 x 1088 with samples of 4:3 gives
        // 816, and 1440:816 reduces to 30:17. The zero test above keeps both divisions from
        // dividing by 0.
        const uint64_t scaledHeight = height * sarH / sarW;
        a.picture = scaledHeight == 0 ? coded : ReduceOr(width, scaledHeight, coded);
        const uint64_t pels = sarW * kH264PelsPerMeter / sarH;
        a.yPelsPerMeter = static_cast<LONG>(pels > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : pels);
    }
    return a;
}

// Crop units of the standard: by chroma subsampling, and doubled vertically
// for field-capable coding.
void H264CropUnits(const SPL_H264::H264HdrSeqParSet& sps, uint64_t& unitX, uint64_t& unitY) {
    // 4:2:0 (type 1) halves chroma both ways and 4:2:2 (type 2) horizontally, so a crop step must
    // cover whole chroma samples. For 4:2:0 the units are 2 x 2 in frame-only streams and 2 x 4
    // otherwise; monochrome starts from 1 x 1.
    const uint32_t chroma = sps.GetChromaArrayType();
    const uint64_t subWidth = (chroma == 1 || chroma == 2) ? 2 : 1;
    const uint64_t subHeight = chroma == 1 ? 2 : 1;
    unitX = chroma == 0 ? 1 : subWidth;
    unitY = (chroma == 0 ? 1 : subHeight) * (sps.frame_mbs_only_flag ? 1 : 2);
}

}  // namespace

HRESULT BuildMediaTypeH264(CMediaType& type, const SPL_H264::H264StreamDescriptor& record, bool asAVC1) {
    const SPL_H264::H264HdrSeqParSet& sps = record.GetSeqParSet();
    // Sizes are stored in 16-pixel macroblocks minus 1: 119 gives 1920. Without
    // frame_mbs_only_flag a map unit covers two macroblock rows, so 33 gives 34 * 16 * 2 = 1088.
    // Widening before the + 1 keeps the largest 32-bit field from wrapping to 0.
    const uint64_t width = (uint64_t{sps.pic_width_in_mbs_minus1} + 1) * 16;
    const uint64_t height = (uint64_t{sps.pic_height_in_map_units_minus1} + 1) * 16 * (sps.frame_mbs_only_flag ? 1 : 2);
    const uint32_t length = record.GetDataSize();
    if (!FitsLong(width) || !FitsLong(height) || !FitsBlock(kMpeg2InfoSize, length)) return E_FAIL;

    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(asAVC1 ? &kSubtypeAVC1 : &kSubtypeH264);
    type.SetFormatType(&kFormatMPEG2Video);
    BYTE* block = NewFormatBlock(type, uint64_t{kMpeg2InfoSize} + length);
    if (block == nullptr) return E_OUTOFMEMORY;

    RECT rect = Rect(0, 0, static_cast<LONG>(width), static_cast<LONG>(height));
    // Offsets count crop units, not pixels: a 1920 x 1088 frame-only 4:2:0 stream with bottom
    // offset 4 loses 4 * 2 = 8 rows, and the rectangle ends at 1080. Only the source and target
    // rectangles are cropped.
    if (sps.frame_cropping_flag) {
        uint64_t unitX = 1;
        uint64_t unitY = 1;
        H264CropUnits(sps, unitX, unitY);
        const uint64_t left = unitX * sps.frame_crop_left_offset;
        const uint64_t right = unitX * sps.frame_crop_right_offset;
        const uint64_t top = unitY * sps.frame_crop_top_offset;
        const uint64_t bottom = unitY * sps.frame_crop_bottom_offset;
        // A crop that leaves no picture is ignored.
        if (left + right < width && top + bottom < height) {
            rect = Rect(static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(width - right),
                        static_cast<LONG>(height - bottom));
        }
    }

    // Aspect and bitmap size use the coded size, so they do not change with the cropping above.
    const H264Aspect aspect = H264PictureAspect(sps, width, height);
    MPEG2VIDEOINFO info{};
    info.hdr.rcSource = rect;
    info.hdr.rcTarget = rect;
    info.hdr.dwBitRate = 0;
    info.hdr.AvgTimePerFrame = sps.GetAvgTimePerFrame();
    // Taken from the record's slice: 1 when it codes a single field, 0 for a frame.
    info.hdr.dwInterlaceFlags = record.GetSlice().field_pic_flag;
    info.hdr.dwPictAspectRatioX = aspect.picture.x;
    info.hdr.dwPictAspectRatioY = aspect.picture.y;
    info.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.hdr.bmiHeader.biWidth = static_cast<LONG>(width);
    info.hdr.bmiHeader.biHeight = static_cast<LONG>(height);
    info.hdr.bmiHeader.biCompression = kFourCCH264;
    info.hdr.bmiHeader.biXPelsPerMeter = kH264PelsPerMeter;
    info.hdr.bmiHeader.biYPelsPerMeter = aspect.yPelsPerMeter;
    info.cbSequenceHeader = length;
    info.dwProfile = sps.profile_idc;
    info.dwLevel = sps.level_idc;
    // dwFlags is still 0 here; BuildMediaTypeAVC1 fills it in the finished block. The parameter
    // sets follow second because the structure overlaps their first 4 bytes.
    WriteHead(block, info);
    WriteCodecData(block, kMpeg2HeaderOffset, record.GetData(), length);
    return S_OK;
}

namespace {

// One length-prefixed parameter set of a decoder configuration.
struct ConfigNal {
    // Points into the caller's configuration and owns nothing, so that buffer must outlive the
    // ConfigNal.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Forward reader over a buffer it does not own. Each step checks the bytes left before it moves. A
// failed Nal may already have consumed the length bytes, so reading should stop at the first
// false.
class ConfigReader {
public:
    ConfigReader(const uint8_t* data, uint32_t size) : p_(data), end_(data + size) {}
    bool Byte(uint8_t& out) {
        if (end_ - p_ < 1) return false;
        out = *p_++;
        return true;
    }
    bool Skip(uint32_t n) {
        // Compares with the bytes left instead of advancing first, so no pointer past the end is
        // ever formed, however large n is.
        if (static_cast<uint64_t>(end_ - p_) < n) return false;
        p_ += n;
        return true;
    }
    bool Nal(ConfigNal& out) {
        uint8_t hi = 0;
        uint8_t lo = 0;
        if (!Byte(hi) || !Byte(lo)) return false;
        // The length is big-endian: 00 19 means 25 bytes. An empty set counts as a failure, and
        // out may hold a partial result when false is returned.
        out.size = (uint32_t{hi} << 8) | lo;
        out.data = p_;
        return out.size != 0 && Skip(out.size);
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// The first sequence and picture parameter sets and the NAL length size of
// an AVC decoder configuration record; false when it is cut or has none.
bool ReadAvcConfig(const uint8_t* config, uint32_t size, ConfigNal& sps, ConfigNal& pps, uint32_t& nalLengthSize) {
    if (config == nullptr) return false;
    ConfigReader r(config, size);
    uint8_t lengthByte = 0;
    uint8_t count = 0;
    // The four skipped bytes are the version, profile, compatibility and level. The shortest input
    // that passes this line has 6 bytes.
    if (!r.Skip(4) || !r.Byte(lengthByte) || !r.Byte(count)) return false;
    // The low two bits hold the size minus 1, so 0xFF gives 4. The next byte has its count in the
    // low five bits: 0xE1 means one set.
    nalLengthSize = (lengthByte & 0x03u) + 1u;
    const uint32_t spsCount = count & 0x1Fu;
    if (spsCount == 0) return false;
    // The picture set count comes after all sequence sets, so each must be walked although only
    // the first is kept. A cut later set therefore fails the whole configuration.
    for (uint32_t i = 0; i < spsCount; ++i) {
        ConfigNal nal;
        if (!r.Nal(nal)) return false;
        if (i == 0) sps = nal;
    }
    if (!r.Byte(count) || count == 0) return false;
    // Only the first picture set is read; whatever follows it is not examined.
    return r.Nal(pps);
}

}  // namespace

HRESULT BuildMediaTypeAVC1(CMediaType& type, const uint8_t* config, uint32_t size,
                           SPL_H264::H264StreamDescriptor& record) {
    ConfigNal sps;
    ConfigNal pps;
    uint32_t nalLengthSize = 0;
    if (!ReadAvcConfig(config, size, sps, pps, nalLengthSize)) return E_FAIL;
    // From here on the record is being changed, so a later failure can leave it with new parameter
    // sets while the type has no format block.
    if (!record.GetSeqParSet().ParseNalUnit(sps.data, static_cast<int32_t>(sps.size))) return E_FAIL;
    if (!record.GetPictParSet().ParseNalUnit(pps.data, static_cast<int32_t>(pps.size))) return E_FAIL;

    std::vector<uint8_t> sets;
    // The 4 covers two 2-byte length prefixes: sets of 25 and 4 bytes make 33 in all. Both sizes
    // were read from 16-bit fields, so two prefix bytes hold them exactly.
    sets.reserve(4 + sps.size + pps.size);
    for (const ConfigNal& nal : {sps, pps}) {
        sets.push_back(static_cast<uint8_t>(nal.size >> 8));
        sets.push_back(static_cast<uint8_t>(nal.size));
        sets.insert(sets.end(), nal.data, nal.data + nal.size);
    }
    record.SetData(sets.data(), static_cast<uint32_t>(sets.size()));
    // SetData's outcome is judged by the size the record now reports; a shorter one means the
    // bytes were not kept. This has to come before the build below, which copies the format's
    // header bytes out of the record.
    if (record.GetDataSize() != sets.size()) return E_OUTOFMEMORY;
    record.SetDetected();
    record.SetNalLengthSize(nalLengthSize);

    const HRESULT hr = BuildMediaTypeH264(type, record, true);
    if (FAILED(hr)) return hr;
    // A successful build guarantees a block of at least 136 bytes laid out as MPEG2VIDEOINFO, so
    // the field can be set in place.
    reinterpret_cast<MPEG2VIDEOINFO*>(type.Format())->dwFlags = nalLengthSize;
    return S_OK;
}

HRESULT BuildMediaTypeMPEG4Video(CMediaType& type, const SPL_MPEG4::MPEG4StreamDescriptor& detector) {
    const SPL_MPEG4::MPEG4HdrVidObjLayer& layer = detector.GetVidObjLayer();
    const uint32_t length = detector.GetDataSize();
    const uint32_t w = layer.video_object_layer_width;
    const uint32_t h = layer.video_object_layer_height;
    if (!FitsLong(w) || !FitsLong(h) || !FitsBlock(kVideoInfoSize, length)) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeMPEG4Video);
    type.SetFormatType(&kFormatVideoInfo);
    type.SetSampleSize(65535);
    BYTE* block = NewFormatBlock(type, uint64_t{kVideoInfoSize} + length);
    if (block == nullptr) return E_OUTOFMEMORY;

    VIDEOINFOHEADER info{};
    info.rcSource = Rect(0, 0, static_cast<LONG>(w), static_cast<LONG>(h));
    info.rcTarget = info.rcSource;
    // A constant of about 30 frames per second in 100 ns units; the layer header's timing is not
    // consulted.
    info.AvgTimePerFrame = 333333;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biXPelsPerMeter = 2000;
    info.bmiHeader.biYPelsPerMeter = 2000;
    WriteHead(block, info);
    // The data starts right behind the 88-byte structure, so nothing overlaps and the block ends
    // with the last data byte.
    WriteCodecData(block, kVideoInfoSize, detector.GetData(), length);
    return S_OK;
}

namespace {

// VIDEOINFOHEADER2 of w x h with square rectangles and the flag byte at 112;
// codec data goes to 113.
VIDEOINFOHEADER2 VideoInfo2(uint32_t w, uint32_t h, REFERENCE_TIME avgTimePerFrame) {
    // Leaves biSize, compression and the picture aspect at 0. The three callers each set biSize
    // and compression, and VC-1 and AVS also set the aspect.
    VIDEOINFOHEADER2 info{};
    info.rcSource = Rect(0, 0, static_cast<LONG>(w), static_cast<LONG>(h));
    info.rcTarget = info.rcSource;
    info.AvgTimePerFrame = avgTimePerFrame;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biXPelsPerMeter = 2000;
    info.bmiHeader.biYPelsPerMeter = 2000;
    return info;
}

// Lays out the block as structure (0 to 111), flag byte (112) and codec data (from 113). The
// length is not checked here, so callers run FitsVideoInfo2 first, before they touch the type.
HRESULT WriteVideoInfo2(CMediaType& type, const VIDEOINFOHEADER2& info, uint8_t flagByte,
                        const SPL::BaseStreamDetector& detector) {
    const uint32_t length = detector.GetDataSize();
    BYTE* block = NewFormatBlock(type, uint64_t{kVideoInfo2DataOffset} + length);
    if (block == nullptr) return E_OUTOFMEMORY;
    WriteHead(block, info);
    block[kVideoInfo2Size] = flagByte;
    WriteCodecData(block, kVideoInfo2DataOffset, detector.GetData(), length);
    return S_OK;
}

bool FitsVideoInfo2(uint64_t w, uint64_t h, uint32_t length) {
    return FitsLong(w) && FitsLong(h) && FitsBlock(kVideoInfo2DataOffset, length);
}

}  // namespace

HRESULT BuildMediaTypeVC1(CMediaType& type, const SPL_VC1::VC1StreamDescriptor& detector) {
    const SPL_VC1::VC1HdrSequenceLayer& layer = detector.GetSequenceLayer();
    const uint32_t w = layer.GetCodedWidth();
    const uint32_t h = layer.GetCodedHeight();
    const uint32_t length = detector.GetDataSize();
    if (!FitsVideoInfo2(w, h, length)) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeVC1);
    type.SetFormatType(&kFormatVideoInfo2);
    type.SetVariableSize();
    type.SetTemporalCompression(TRUE);

    VIDEOINFOHEADER2 info = VideoInfo2(w, h, layer.GetAvgTimePerFrame());
    // The display aspect is the sample aspect times the coded size: 4:3 samples at 1440 x 1080
    // give 5760:3240, reduced to 16:9. If either product is 0, both become 1 and the aspect is
    // 1:1.
    uint64_t p = uint64_t{layer.ASPECT_HORIZ_SIZE} * w;
    uint64_t q = uint64_t{layer.ASPECT_VERT_SIZE} * h;
    if (p < 1 || q < 1) p = q = 1;
    const Ratio aspect = ReduceOr(p, q, {1, 1});
    info.dwPictAspectRatioX = aspect.x;
    info.dwPictAspectRatioY = aspect.y;
    // Counts the flag byte and codec data as part of the bitmap header: 20 data bytes give 40 + 1
    // + 20 = 61. FitsVideoInfo2 has already limited length, so the sum fits 32 bits.
    info.bmiHeader.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + 1 + length);
    info.bmiHeader.biCompression = kFourCCWVC1;
    // The two flag values differ in bit 0x20 alone, which is set when INTERLACE is 0.
    return WriteVideoInfo2(type, info, layer.INTERLACE ? 0x01 : 0x21, detector);
}

HRESULT BuildMediaTypeH263(CMediaType& type, const SPL_H263::H263StreamDescriptor& detector) {
    const SPL_H263::H263HdrPicture& picture = detector.GetPicture();
    const uint32_t w = picture.GetWidth();
    const uint32_t h = picture.GetHeight();
    if (!FitsVideoInfo2(w, h, detector.GetDataSize())) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeH263);
    type.SetFormatType(&kFormatVideoInfo2);
    type.SetSampleSize(65535);

    VIDEOINFOHEADER2 info = VideoInfo2(w, h, 333333);
    // Unlike in the VC-1 and AVS types, biSize covers the bare 40-byte header, although the flag
    // byte and codec data follow it here too.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = kFourCCH263;
    // Size of one uncompressed 24-bit picture: 352 x 288 gives 304128 bytes. The product is formed
    // in 64 bits before it is narrowed.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(uint64_t{w} * h * 24 / 8);
    return WriteVideoInfo2(type, info, 0x01, detector);
}

HRESULT BuildMediaTypeAVS(CMediaType& type, const SPL_AVS::AVSStreamDetector& detector) {
    const SPL_AVS::AVSSeqHdr& seq = detector.GetSeqHdr();
    const uint32_t w = seq.horizontal_size;
    const uint32_t h = seq.vertical_size;
    const uint32_t length = detector.GetDataSize();
    if (!FitsVideoInfo2(w, h, length)) return E_FAIL;
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeAVS);
    type.SetFormatType(&kFormatVideoInfo2);
    type.SetSampleSize(65535);

    // Without a frame rate the stream is taken as 25 frames per second, as
    // its navigation record takes it.
    const REFERENCE_TIME avg = seq.HasFrameRate() ? static_cast<REFERENCE_TIME>(10000000.0 / seq.frame_rate) : 400000;
    VIDEOINFOHEADER2 info = VideoInfo2(w, h, avg);
    // The sequence header's aspect terms are stored as they are, neither reduced nor combined with
    // the picture size.
    info.dwPictAspectRatioX = seq.aspect_width;
    info.dwPictAspectRatioY = seq.aspect_height;
    // Average bits per pixel of 8-bit video: 12 for 4:2:0 and 16 for 4:2:2. Other chroma formats
    // give 0, and biSizeImage then comes to 0 as well.
    const WORD bits = seq.chroma_format == 1 ? 12 : seq.chroma_format == 2 ? 16 : 0;
    info.bmiHeader.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + 1 + length);
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = kFourCCAVSV;
    // Rounds each row up to a multiple of 4 bytes before multiplying by the height: 722 pixels of
    // 12 bits need 1083 bytes and take 1084. At 1920 x 1080 a row is 2880 bytes and the picture
    // 3110400.
    info.bmiHeader.biSizeImage = static_cast<DWORD>((((uint64_t{w} * bits + 31) / 8) & ~uint64_t{3}) * h);
    return WriteVideoInfo2(type, info, 0x01, detector);
}

}  // namespace DMX
