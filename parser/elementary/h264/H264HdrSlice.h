#pragma once
// H.264 slice header (NAL unit types 1 and 5), parsed with the sequence and
// picture parameter sets the caller chooses (pic_parameter_set_id is not
// matched against them).

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_H264 {

class H264HdrSeqParSet;
class H264HdrPictParSet;

class H264HdrSlice : public SPL::BaseHeaderSimple {
public:
    H264HdrSlice() = default;

    // Always false: a slice needs its parameter sets.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // At a start code. Fails without valid parameter sets and when the header
    // runs past the size bytes.
    bool ParseWithParSets(const uint8_t* data, int32_t size, const H264HdrSeqParSet& sps,
                          const H264HdrPictParSet& pps);
    // nal points at the NAL header byte; the same checks as ParseWithParSets.
    bool ParseNalUnit(const uint8_t* nal, int32_t size, const H264HdrSeqParSet& sps,
                      const H264HdrPictParSet& pps);

    // Sets startCodeLength; true for a start code followed by nal_unit_type 1 or 5.
    bool IsStartCode(const uint8_t* data, int32_t size);

    // The last parse ran out of bytes: it read past the end of the size bytes
    // it was given (or into the zero bits that stand for dropped prevention
    // bytes), so the header may be whole only with more of them.
    bool IsCut() const { return cut_; }

    bool IsIdr() const { return nal_unit_type == 5; }
    bool IsSliceTypeI() const { return slice_type == 2 || slice_type == 4 || slice_type == 7 || slice_type == 9; }
    bool IsSliceTypeP() const { return slice_type == 0 || slice_type == 3 || slice_type == 5 || slice_type == 8; }
    bool IsSliceTypeB() const { return slice_type == 1 || slice_type == 6; }
    bool IsSliceTypeSP() const { return slice_type == 3 || slice_type == 8; }
    bool IsSliceTypeSI() const { return slice_type == 4 || slice_type == 9; }
    bool IsIntra() const { return IsIdr() || IsSliceTypeI() || IsSliceTypeSI(); }

    uint8_t startCodeLength = 0;
    uint8_t nal_ref_idc = 0;
    uint8_t nal_unit_type = 0;
    uint32_t first_mb_in_slice = 0;
    uint8_t slice_type = 0;
    uint32_t pic_parameter_set_id = 0;
    // Only with separate colour planes (4:4:4 coded as three monochrome planes).
    uint8_t colour_plane_id = 0;
    uint32_t frame_num = 0;
    uint8_t field_pic_flag = 0;
    uint8_t bottom_field_flag = 0;
    uint32_t idr_pic_id = 0;
    uint32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {};
    uint32_t redundant_pic_cnt = 0;
    uint8_t direct_spatial_mv_pred_flag = 0;
    uint8_t num_ref_idx_active_override_flag = 0;
    uint32_t num_ref_idx_l0_active_minus1 = 0;
    uint32_t num_ref_idx_l1_active_minus1 = 0;
    uint8_t ref_pic_list_reordering_flag_l0 = 0;
    // Of the last reordering entry read.
    uint8_t reordering_of_pic_nums_idc = 0;
    uint8_t abs_diff_pic_num_minus1 = 0;
    uint8_t long_term_pic_num = 0;
    uint8_t ref_pic_list_reordering_flag_l1 = 0;
    uint8_t luma_log2_weight_denom = 0;
    uint8_t chroma_log2_weight_denom = 0;
    uint8_t no_output_of_prior_pics_flag = 0;
    uint8_t long_term_reference_flag = 0;
    uint8_t adaptive_ref_pic_marking_mode_flag = 0;
    uint32_t cabac_init_idc = 0;
    int32_t slice_qp_delta = 0;
    uint8_t sp_for_switch_flag = 0;
    int8_t slice_qs_delta = 0;
    uint32_t disable_deblocking_filter_idc = 0;
    int32_t slice_alpha_c0_offset_div2 = 0;
    int32_t slice_beta_offset_div2 = 0;
    // 1 when dec_ref_pic_marking holds memory_management_control_operation 5.
    uint8_t memoryManagementReset = 0;

private:
    bool ParseFromNalHeader(const uint8_t* nal, int32_t size, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps);
    bool ParseHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);
    void ParsePicOrderCnt(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps, const H264HdrPictParSet& pps);
    bool ParseReordering(SPL::BitstreamReader& reader, uint8_t& flag);
    bool ParsePredWeightTable(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps);
    bool ParseDecRefPicMarking(SPL::BitstreamReader& reader);

    bool cut_ = false;
};

}  // namespace SPL_H264
