#pragma once
// picture_coding_extension (00 00 01 B5, identifier 8) of MPEG-2 video.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESPictureCodingExt : public SPL::BaseHeaderSimple {
public:
    // picture_structure values.
    static constexpr uint8_t kTopField = 1;
    static constexpr uint8_t kBottomField = 2;
    static constexpr uint8_t kFramePicture = 3;

    // data points at the 00 00 01 B5. The composite-display fields are
    // written only when composite_display_flag is 1.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // data holds at least 5 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t f_code[2][2] = {{0, 0}, {0, 0}};
    uint8_t intra_dc_precision = 0;
    uint8_t picture_structure = 0;
    uint8_t top_field_first = 0;
    uint8_t frame_pred_frame_dct = 0;
    uint8_t concealment_motion_vectors = 0;
    uint8_t q_scale_type = 0;
    uint8_t intra_vlc_format = 0;
    uint8_t alternate_scan = 0;
    uint8_t repeat_first_field = 0;
    uint8_t chroma_420_type = 0;
    uint8_t progressive_frame = 0;
    uint8_t composite_display_flag = 0;
    uint8_t v_axis = 0;
    uint8_t field_sequence = 0;
    uint8_t sub_carrier = 0;
    uint8_t burst_amplitude = 0;
    uint8_t sub_carrier_phase = 0;
};

}  // namespace SPL_VES
