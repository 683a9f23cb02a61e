#pragma once
// The sequence layer of VC-1 video (SMPTE 421M) carried with start codes
// (00 00 01 0F): the simple and main profile fields (the STRUCT_C layout) or
// the advanced profile sequence header with its display extension and HRD
// parameters.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_VC1 {

class VC1HdrSequenceLayer : public SPL::BaseHeaderSimple {
public:
    // PROFILE values.
    static constexpr uint8_t kProfileSimple = 0;
    static constexpr uint8_t kProfileMain = 1;
    static constexpr uint8_t kProfileAdvanced = 3;
    static constexpr uint32_t kMaxLeakyBuckets = 32;
    // The longest sequence layer: an advanced-profile header with every
    // display-extension field and 31 leaky buckets.
    static constexpr int32_t kMaxSize = 148;

    // data points at the 00 00 01 0F. All fields start from their initial
    // values. Fails for PROFILE 2, an advanced-profile LEVEL above 4 or
    // COLORDIFF_FORMAT other than 1, or a header longer than size.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The frame duration in 100-ns units, from the frame-rate fields when the
    // header carries them, else 400000 for a coded height of 576 or 288 lines
    // and 333666 for any other. Never 0.
    uint32_t GetAvgTimePerFrame() const;
    // MAX_CODED_HEIGHT x 2 + 2.
    uint32_t GetCodedHeight() const { return MAX_CODED_HEIGHT * 2u + 2u; }
    uint32_t GetCodedWidth() const { return MAX_CODED_WIDTH * 2u + 2u; }
    bool IsAdvancedProfile() const { return PROFILE == kProfileAdvanced; }

    // Simple and main profiles.
    uint8_t PROFILE_LOW_BITS = 0;
    uint8_t LOOPFILTER = 0;
    uint8_t Reserved3 = 0;
    uint8_t MULTIRES = 0;
    uint8_t Reserved4 = 0;
    uint8_t FASTUVMC = 0;
    uint8_t EXTENDED_MV = 0;
    uint8_t DQUANT = 0;
    uint8_t VSTRANSFORM = 0;
    uint8_t Reserved5 = 0;
    uint8_t OVERLAP = 0;
    uint8_t SYNCMARKER = 0;
    uint8_t RANGERED = 0;
    uint8_t MAXBFRAMES = 0;
    uint8_t QUANTIZER = 0;
    uint8_t Reserved6 = 0;
    // Advanced profile (FRMRTQ_POSTPROC, BITRTQ_POSTPROC and FINTERPFLAG
    // serve all profiles).
    uint8_t PROFILE = 0;
    uint8_t LEVEL = 0;
    uint8_t COLORDIFF_FORMAT = 0;
    uint8_t FRMRTQ_POSTPROC = 0;
    uint8_t BITRTQ_POSTPROC = 0;
    uint8_t POSTPROCFLAG = 0;
    uint16_t MAX_CODED_WIDTH = 0;
    uint16_t MAX_CODED_HEIGHT = 0;
    uint8_t PULLDOWN = 0;
    uint8_t INTERLACE = 0;
    uint8_t TFCNTRFLAG = 0;
    uint8_t FINTERPFLAG = 0;
    uint8_t PSF = 0;
    uint8_t DISPLAY_EXT = 0;
    uint16_t DISP_HORIZ_SIZE = 0;
    uint16_t DISP_VERT_SIZE = 0;
    uint8_t ASPECT_RATIO_FLAG = 0;
    uint8_t ASPECT_RATIO = 1;
    // The sample aspect ratio, from ASPECT_RATIO's table or given explicitly;
    // 0 and 0 for ASPECT_RATIO 14.
    uint8_t ASPECT_HORIZ_SIZE = 1;
    uint8_t ASPECT_VERT_SIZE = 1;
    uint8_t FRAMERATE_FLAG = 0;
    uint8_t FRAMERATEIND = 0;
    uint8_t FRAMERATENR = 0;
    uint8_t FRAMERATEDR = 0;
    uint16_t FRAMERATEEXP = 0;
    uint8_t COLOR_FORMAT_FLAG = 0;
    uint8_t COLOR_PRIM = 0;
    uint8_t TRANSFER_CHAR = 0;
    uint8_t MATRIX_COEF = 0;
    uint8_t HRD_PARAM_FLAG = 0;
    uint8_t HRD_NUM_LEAKY_BUCKETS = 0;
    uint8_t BIT_RATE_EXPONENT = 0;
    uint8_t BUFFER_SIZE_EXPONENT = 0;
    uint16_t HRD_RATE[kMaxLeakyBuckets] = {};
    uint16_t HRD_BUFFER[kMaxLeakyBuckets] = {};

private:
    void ParseSimpleMain(SPL::BitstreamReader& reader);
    // size: the bytes from the start code on.
    bool ParseAdvanced(SPL::BitstreamReader& reader, int32_t size);
    void ParseDisplayExtension(SPL::BitstreamReader& reader);
    bool ParseHrd(SPL::BitstreamReader& reader);
};

}  // namespace SPL_VC1
