#pragma once
// sequence_display_extension (00 00 01 B5, identifier 2) of MPEG-2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESHdrSeqDisplayExt : public SPL::BaseHeaderSimple {
public:
    // data points at the 00 00 01 B5. strict refuses a zero marker bit. The
    // colour fields are written only when colour_description is 1.
    virtual bool Parse(const uint8_t* data, int32_t size, bool strict);

    // data holds at least 5 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t video_format = 0;
    uint8_t colour_description = 0;
    uint8_t colour_primaries = 0;
    uint8_t transfer_characteristics = 0;
    uint8_t matrix_coefficients = 0;
    uint16_t display_horizontal_size = 0;
    uint16_t display_vertical_size = 0;
    uint8_t marker_bit = 0;
};

}  // namespace SPL_VES
