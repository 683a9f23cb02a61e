#pragma once
// visual_object (00 00 01 B5) of MPEG-4 Part 2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4HdrVisObjStart : public SPL::BaseHeaderSimple {
public:
    // visual_object_type values.
    static constexpr uint8_t kTypeVideo = 1;
    static constexpr uint8_t kTypeStillTexture = 2;

    // data points at the start code. The fields a header does not code keep
    // their earlier values, except visual_object_verid, which is 1 then.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t is_visual_object_identifier = 0;
    uint8_t visual_object_verid = 0;
    uint8_t visual_object_priority = 0;
    uint8_t visual_object_type = 0;
    uint8_t video_signal_type = 0;
    uint8_t video_format = 0;
    uint8_t video_range = 0;
    uint8_t colour_description = 0;
    uint8_t colour_primaries = 0;
    uint8_t transfer_characteristics = 0;
    uint8_t matrix_coefficients = 0;
};

}  // namespace SPL_MPEG4
