#pragma once
// picture_header (00 00 01 00) of MPEG-1/2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESPictureHdr : public SPL::BaseHeaderSimple {
public:
    enum PictureType : uint32_t {
        kPictureNone = 0,
        kPictureI = 1,
        kPictureP = 2,
        kPictureB = 3,
        kPictureD = 4,
    };

    // data points at the 00 00 01 00. Fails for a picture_coding_type outside
    // 1 to 4. The motion-vector fields a picture type does not carry keep
    // their earlier values.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint32_t pictureType = kPictureNone;
    uint16_t temporal_reference = 0;
    uint8_t picture_coding_type = 0;
    uint16_t vbv_delay = 0;
    uint8_t full_pel_forward_vector = 0;
    uint8_t full_pel_backward_vector = 0;
    uint8_t backward_f_code = 0;
    uint8_t forward_f_code = 0;
};

}  // namespace SPL_VES
