#pragma once
// Recognises an H.264 access unit delimiter NAL unit (nal_unit_type 9) at a start code;
// nothing of its payload is read.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_H264 {

class H264HdrAccessUD : public SPL::BaseHeaderSimple {
public:
    H264HdrAccessUD() = default;

    // True and valid for a start code followed by nal_unit_type 9.
    bool Parse(const uint8_t* data, int32_t size);
    bool IsStartCode(const uint8_t* data, int32_t size);

    uint8_t startCodeLength = 0;
};

}  // namespace SPL_H264
