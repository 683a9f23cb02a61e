#pragma once
// user_data (00 00 01 B2) of MPEG-4 Part 2 video; its bytes are not examined.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4HdrUD : public SPL::BaseHeaderSimple {
public:
    // Valid as soon as the start code matches.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);
};

}  // namespace SPL_MPEG4
