#pragma once
// group_of_pictures_header (00 00 01 B8) of MPEG-1/2 video, and the time its
// time code stands for.

#include "parser/framework/BaseHeader.h"

#include <cstdint>
#include <limits>

namespace SPL_VES {

class VESGop : public SPL::BaseHeaderSimple {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    // data points at the 00 00 01 B8. strict refuses a zero marker bit and a
    // time code outside 23:59:59 with at most 59 pictures.
    virtual bool Parse(const uint8_t* data, int32_t size, bool strict);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    // The time of the time code in 100 ns for a frame period in 100 ns: the
    // seconds count at the nominal whole rate (29.97 counts as 30) unless
    // drop_frame_flag is set, then at the fractional rate; the pictures are
    // added on top. kNoTime for a frame period of 0.
    int64_t GetTimeFromTimeCode(uint32_t framePeriod) const;

    uint8_t drop_frame_flag = 0;
    uint8_t time_code_hours = 0;
    uint8_t time_code_minutes = 0;
    uint8_t time_code_seconds = 0;
    uint8_t time_code_pictures = 0;
    uint8_t closed_gop = 0;
    uint8_t broken_link = 0;
};

}  // namespace SPL_VES
