#pragma once
// video_object_plane (00 00 01 B6) of MPEG-4 Part 2 video. Its syntax depends
// on the video object layer it belongs to, so it parses only with one.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4HdrVidObjLayer;

class MPEG4HdrVidObjPlane : public SPL::BaseHeaderSimple {
public:
    // vop_coding_type values.
    static constexpr uint8_t kVopI = 0;
    static constexpr uint8_t kVopP = 1;
    static constexpr uint8_t kVopB = 2;
    static constexpr uint8_t kVopS = 3;
    static constexpr uint8_t kNotCoded = 0xFF;

    // data points at the start code; fails unless layer is valid. A VOP with
    // vop_coded 0 is valid with the fields after vop_coded left as they were.
    virtual bool Parse(const uint8_t* data, int32_t size, const MPEG4HdrVidObjLayer& layer);
    // Without its layer a VOP cannot be read: always false.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // Reads only vop_coding_type (into both type fields); fails when size
    // does not hold it. The start code is not checked.
    virtual bool ParseCodingType(const uint8_t* data, int32_t size);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    uint8_t vop_coding_type = 0;
    uint32_t pictureType = 0;
    // 0 when the layer gives it no bits.
    uint32_t vop_time_increment = 0;
    // The 1 bits before the terminating 0.
    uint32_t modulo_time_base = 0;
    uint8_t vop_coded = 0;
    uint8_t vop_rounding_type = 0;
    uint8_t intra_dc_vlc_thr = 0;
    uint16_t vop_id = 0;
    uint8_t vop_id_for_prediction_indication = 0;
    uint16_t vop_id_for_prediction = 0;
    uint8_t vop_reduced_resolution = 0;
    uint16_t vop_width = 0;
    uint16_t vop_height = 0;
    uint16_t vop_horizontal_spatial_reference = 0;
    uint16_t vop_vertical_spatial_reference = 0;
    uint8_t background_composition = 0;
    uint8_t change_conv_ratio_disable = 0;
    uint8_t vop_constant_alpha = 0;
    uint8_t vop_constant_alpha_value = 0;
    uint8_t top_field_first = 0;
    uint8_t alternate_vertical_scan_flag = 0;
};

}  // namespace SPL_MPEG4
