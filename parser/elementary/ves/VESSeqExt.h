#pragma once
// sequence_extension (00 00 01 B5, identifier 1) of MPEG-2 video, with the
// profile, level and chroma format it implies.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESSeqExt : public SPL::BaseHeaderSimple {
public:
    // Derived profile codes.
    enum Profile : uint32_t {
        kProfileNone = 0,
        kProfileSimple = 1,
        kProfileMain = 2,
        kProfileSnrScalable = 3,
        kProfileSpatiallyScalable = 4,
        kProfileHigh = 5,
        kProfile422 = 6,
        kProfileMultiView = 7,
    };
    // Derived level codes.
    enum Level : uint32_t {
        kLevelNone = 0,
        kLevelLow = 1,
        kLevelMain = 2,
        kLevelHigh1440 = 3,
        kLevelHigh = 4,
        kLevel5 = 5,
    };

    // data points at the 00 00 01 B5; strict is not looked at.
    virtual bool Parse(const uint8_t* data, int32_t size, bool strict);

    // data holds at least 5 bytes.
    static bool IsStartCode(const uint8_t* data);

    // Profile and level codes for a profile_and_level_indication.
    static void ProfileAndLevelOf(uint8_t indication, uint32_t* profileOut, uint32_t* levelOut);

    uint32_t profile = 0;
    uint32_t level = 0;
    // 1 4:2:0, 2 4:2:2, 3 4:4:4; a coded 0 leaves the earlier value.
    uint32_t chromaFormat = 0;
    uint8_t progressive_sequence = 0;
    uint8_t profile_and_level_indication = 0;
    uint8_t chroma_format = 0;
    uint8_t horizontal_size_extension = 0;
    uint8_t vertical_size_extension = 0;
    uint16_t bit_rate_extension = 0;
    uint8_t vbv_buffer_size_extension = 0;
    uint8_t marker_bit = 0;
    uint8_t low_delay = 0;
    uint8_t frame_rate_extension_n = 0;
    uint8_t frame_rate_extension_d = 0;
};

}  // namespace SPL_VES
