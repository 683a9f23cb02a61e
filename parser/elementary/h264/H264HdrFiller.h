#pragma once
// Recognises an H.264 filler data NAL unit (nal_unit_type 12) at a start code;
// nothing of its payload is read.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_H264 {

class H264HdrFiller : public SPL::BaseHeaderSimple {
public:
    H264HdrFiller() = default;

    // True and valid for a start code followed by nal_unit_type 12.
    bool Parse(const uint8_t* data, int32_t size);
    bool IsStartCode(const uint8_t* data, int32_t size);

    uint8_t startCodeLength = 0;
};

}  // namespace SPL_H264
