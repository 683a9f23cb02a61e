#pragma once
// user_data (00 00 01 B2) of MPEG-1/2 video; its bytes are not examined.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESHdrUserData : public SPL::BaseHeaderSimple {
public:
    // data points at the 00 00 01 B2; valid as soon as the start code matches.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);
};

}  // namespace SPL_VES
