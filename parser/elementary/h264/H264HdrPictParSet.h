#pragma once
// H.264 picture parameter set, up to redundant_pic_cnt_present_flag (the
// High-profile extension after it is not read). The slice-group map is read
// past, not kept.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_H264 {

class H264HdrPictParSet : public SPL::BaseHeaderSimple {
public:
    // The standard's limits on the slice-group syntax.
    static constexpr uint32_t kMaxSliceGroupsMinus1 = 7;
    static constexpr uint32_t kMaxSliceGroupMapType = 6;
    // The largest picture of any level, in macroblocks (MaxFS of level 6.2).
    static constexpr uint32_t kMaxPicSizeInMapUnits = 139264;

    H264HdrPictParSet() = default;

    // At a start code followed by nal_unit_type 8.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // nal points at the NAL header byte; size counts from there.
    bool ParseNalUnit(const uint8_t* nal, int32_t size);

    bool IsStartCode(const uint8_t* data, int32_t size);

    // The last parse ran out of bytes: it read past the end of the size bytes
    // it was given (or into the zero bits that stand for dropped prevention
    // bytes), so the header may be whole only with more of them.
    bool IsCut() const { return cut_; }

    uint8_t startCodeLength = 0;
    uint8_t nal_ref_idc = 0;
    uint8_t nal_unit_type = 0;

    uint32_t pic_parameter_set_id = 0;
    uint32_t seq_parameter_set_id = 0;
    uint8_t entropy_coding_mode_flag = 0;
    uint8_t bottom_field_pic_order_in_frame_present_flag = 0;
    uint32_t num_slice_groups_minus1 = 0;
    uint8_t slice_group_map_type = 0;
    uint8_t slice_group_change_direction_flag = 0;
    uint32_t slice_group_change_rate_minus1 = 0;
    uint32_t pic_size_in_map_units_minus1 = 0;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    uint8_t weighted_pred_flag = 0;
    uint8_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    int32_t pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = 0;
    uint8_t deblocking_filter_control_present_flag = 0;
    uint8_t constrained_intra_pred_flag = 0;
    uint8_t redundant_pic_cnt_present_flag = 0;

private:
    bool ParseRbsp(SPL::BitstreamReader& reader);
    bool SkipSliceGroupMap(SPL::BitstreamReader& reader);

    bool cut_ = false;
};

}  // namespace SPL_H264
