/*
 * Parses the VC-1 sequence layer that entry points and pictures are later read against, and
 * derives the frame duration from it. Parse reads PROFILE first, since it picks the layout: simple
 * and main profiles are one fixed run of 32 bits, while the advanced profile goes on through an
 * optional display extension to the HRD parameters. The helpers share one reader and must run in
 * stream order, each starting at the bit where the last one stopped. The object becomes valid at
 * the very end, when no read has run past the data.
 */
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

#include "parser/elementary/vc1/VC1StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VC1 {

namespace {

// The four bytes of STRUCT_C behind the start code.
constexpr int32_t kMinimumSize = 8;
// The fixed fields of an advanced-profile header end in byte 10.
constexpr int32_t kMinimumAdvancedSize = 10;
constexpr int32_t kMinimumDisplayExtSize = 33;
constexpr uint8_t kMaxLevel = 4;
constexpr uint8_t kColorDiff420 = 1;
constexpr uint8_t kProfileReserved = 2;
constexpr uint8_t kAspectExplicit = 15;
// 16 bits of HRD_RATE and 16 of HRD_BUFFER.
constexpr int32_t kBitsPerLeakyBucket = 32;

struct Aspect {
    uint8_t horizontal;
    uint8_t vertical;
};
// ASPECT_RATIO 0 to 14 (0 is forbidden, read as square; 14 is reserved).
constexpr Aspect kAspects[] = {{1, 1},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},  {24, 11}, {20, 11},
                               {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {0, 0}};

// Frames per thousand seconds of FRAMERATENR 1 to 7.
constexpr double kFrameRateNumerators[] = {24000, 25000, 30000, 50000, 60000, 48000, 72000};

// The cast keeps the low 8 bits, so n must not be above 8; wider fields use Bits16.
uint8_t Bits(SPL::BitstreamReader& reader, uint32_t n) { return static_cast<uint8_t>(reader.ReadBits(n)); }
uint16_t Bits16(SPL::BitstreamReader& reader, uint32_t n) { return static_cast<uint16_t>(reader.ReadBits(n)); }

}  // namespace

// The whole object is replaced first, so fields that this header lacks hold their defaults and not
// an earlier header's values. After a failure the fields read so far stay set.
bool VC1HdrSequenceLayer::Parse(const uint8_t* data, int32_t size) {
    *this = VC1HdrSequenceLayer();
    if (size < kMinimumSize || !IsStartCodeOf(data, size, kSequenceStartCode)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + kStartCodeSize, size - kStartCodeSize);
    PROFILE = Bits(reader, 2);
    if (PROFILE == kProfileReserved) {
        return false;
    }
    if (PROFILE == kProfileAdvanced) {
        if (!ParseAdvanced(reader, size)) {
            return false;
        }
    } else {
        ParseSimpleMain(reader);
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

void VC1HdrSequenceLayer::ParseSimpleMain(SPL::BitstreamReader& reader) {
    PROFILE_LOW_BITS = Bits(reader, 2);
    FRMRTQ_POSTPROC = Bits(reader, 3);
    BITRTQ_POSTPROC = Bits(reader, 5);
    LOOPFILTER = Bits(reader, 1);
    Reserved3 = Bits(reader, 1);
    MULTIRES = Bits(reader, 1);
    Reserved4 = Bits(reader, 1);
    FASTUVMC = Bits(reader, 1);
    EXTENDED_MV = Bits(reader, 1);
    DQUANT = Bits(reader, 2);
    VSTRANSFORM = Bits(reader, 1);
    Reserved5 = Bits(reader, 1);
    OVERLAP = Bits(reader, 1);
    SYNCMARKER = Bits(reader, 1);
    RANGERED = Bits(reader, 1);
    MAXBFRAMES = Bits(reader, 3);
    QUANTIZER = Bits(reader, 2);
    FINTERPFLAG = Bits(reader, 1);
    Reserved6 = Bits(reader, 1);
}

bool VC1HdrSequenceLayer::ParseAdvanced(SPL::BitstreamReader& reader, int32_t size) {
    LEVEL = Bits(reader, 3);
    if (LEVEL > kMaxLevel) {
        return false;
    }
    COLORDIFF_FORMAT = Bits(reader, 2);
    // 10 bytes are 80 bits: the 32 of the start code, 47 of fixed fields and the HRD flag.
    if (COLORDIFF_FORMAT != kColorDiff420 || size < kMinimumAdvancedSize) {
        return false;
    }
    FRMRTQ_POSTPROC = Bits(reader, 3);
    BITRTQ_POSTPROC = Bits(reader, 5);
    POSTPROCFLAG = Bits(reader, 1);
    MAX_CODED_WIDTH = Bits16(reader, 12);
    MAX_CODED_HEIGHT = Bits16(reader, 12);
    PULLDOWN = Bits(reader, 1);
    INTERLACE = Bits(reader, 1);
    TFCNTRFLAG = Bits(reader, 1);
    FINTERPFLAG = Bits(reader, 1);
    reader.SkipBits(1);  // reserved
    PSF = Bits(reader, 1);
    DISPLAY_EXT = Bits(reader, 1);
    if (DISPLAY_EXT != 0) {
        if (size < kMinimumDisplayExtSize) {
            return false;
        }
        ParseDisplayExtension(reader);
    }
    return ParseHrd(reader);
}

void VC1HdrSequenceLayer::ParseDisplayExtension(SPL::BitstreamReader& reader) {
    DISP_HORIZ_SIZE = Bits16(reader, 14);
    DISP_VERT_SIZE = Bits16(reader, 14);
    ASPECT_RATIO_FLAG = Bits(reader, 1);
    if (ASPECT_RATIO_FLAG != 0) {
        ASPECT_RATIO = Bits(reader, 4);
        if (ASPECT_RATIO == kAspectExplicit) {
            ASPECT_HORIZ_SIZE = Bits(reader, 8);
            ASPECT_VERT_SIZE = Bits(reader, 8);
        } else {
            // ASPECT_RATIO is 0 to 14 here, as 15 took the other branch, so the index stays inside
            // the 15 entries: 3 gives 10:11.
            ASPECT_HORIZ_SIZE = kAspects[ASPECT_RATIO].horizontal;
            ASPECT_VERT_SIZE = kAspects[ASPECT_RATIO].vertical;
        }
    }
    FRAMERATE_FLAG = Bits(reader, 1);
    if (FRAMERATE_FLAG != 0) {
        FRAMERATEIND = Bits(reader, 1);
        if (FRAMERATEIND != 0) {
            FRAMERATEEXP = Bits16(reader, 16);
        } else {
            FRAMERATENR = Bits(reader, 8);
            FRAMERATEDR = Bits(reader, 4);
        }
    }
    COLOR_FORMAT_FLAG = Bits(reader, 1);
    if (COLOR_FORMAT_FLAG != 0) {
        COLOR_PRIM = Bits(reader, 8);
        TRANSFER_CHAR = Bits(reader, 8);
        MATRIX_COEF = Bits(reader, 8);
    }
}

bool VC1HdrSequenceLayer::ParseHrd(SPL::BitstreamReader& reader) {
    HRD_PARAM_FLAG = Bits(reader, 1);
    if (HRD_PARAM_FLAG == 0) {
        return true;
    }
    // Five bits hold at most 31, so the loop below stays inside the arrays of 32. With 31 buckets,
    // 992 bits must be left.
    HRD_NUM_LEAKY_BUCKETS = Bits(reader, 5);
    BIT_RATE_EXPONENT = Bits(reader, 4);
    BUFFER_SIZE_EXPONENT = Bits(reader, 4);
    // Counted from where the reader stands, so that the display extension
    // before the buckets is part of the size check.
    if (reader.IsOverrun() || reader.GetBitsLeft() < HRD_NUM_LEAKY_BUCKETS * kBitsPerLeakyBucket) {
        return false;
    }
    for (uint32_t n = 0; n < HRD_NUM_LEAKY_BUCKETS; ++n) {
        HRD_RATE[n] = Bits16(reader, 16);
        HRD_BUFFER[n] = Bits16(reader, 16);
    }
    return true;
}

uint32_t VC1HdrSequenceLayer::GetAvgTimePerFrame() const {
    const uint32_t height = GetCodedHeight();
    // A MAX_CODED_HEIGHT of 287 is 576 lines, taken as 25 frames a second. Simple and main
    // profiles read no height, so theirs counts as 2 and gives 333666.
    const uint32_t fallback = (height == 576 || height == 288) ? 400000 : 333666;
    if (!IsValid() || FRAMERATE_FLAG == 0) {
        return fallback;
    }
    double rate = 0.0;
    if (FRAMERATEIND != 0) {
        // Steps of 1/32 frame a second, counted from 1: 799 gives 25 frames a second and a
        // duration of 400000.
        rate = (FRAMERATEEXP + 1) * 0.03125;
    } else {
        // Codes outside these ranges have no entry in the seven rates or no divisor, so they take
        // the fallback.
        if (FRAMERATENR < 1 || FRAMERATENR > 7 || FRAMERATEDR < 1 || FRAMERATEDR > 2) {
            return fallback;
        }
        // FRAMERATENR 3 with FRAMERATEDR 2 is 30000 / 1001, about 29.97, and a duration cut to
        // 333666.
        rate = kFrameRateNumerators[FRAMERATENR - 1] / (FRAMERATEDR == 1 ? 1000.0 : 1001.0);
    }
    const auto duration = static_cast<uint32_t>(10'000'000.0 / rate);
    return duration != 0 ? duration : fallback;
}

}  // namespace SPL_VC1
