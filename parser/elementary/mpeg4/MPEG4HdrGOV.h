#pragma once
// group_of_vop (00 00 01 B3) of MPEG-4 Part 2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4HdrGOV : public SPL::BaseHeaderSimple {
public:
    // data points at the start code; a zero marker bit fails.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t time_code_hours = 0;
    uint8_t time_code_minutes = 0;
    uint8_t time_code_seconds = 0;
    uint8_t closed_gov = 0;
    uint8_t broken_link = 0;
};

}  // namespace SPL_MPEG4
