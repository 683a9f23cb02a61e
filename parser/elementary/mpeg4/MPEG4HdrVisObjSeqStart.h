#pragma once
// visual_object_sequence_start (00 00 01 B0) of MPEG-4 Part 2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4HdrVisObjSeqStart : public SPL::BaseHeaderSimple {
public:
    // data points at the start code; size is the bytes available from there.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t profile_and_level_indication = 0;
};

}  // namespace SPL_MPEG4
