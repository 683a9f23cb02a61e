#pragma once
// H.264 sequence parameter set with its VUI, both HRD records and the
// scaling lists. Parsed from an Annex B start code (Parse) or from a bare NAL
// unit (ParseNalUnit: length-prefixed carriage, decoder configurations).

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_H264 {

// Schedules an HRD can describe (cpb_cnt_minus1 is at most 31).
constexpr uint32_t kMaxCpbCount = 32;

struct H264HrdParameters {
    uint32_t cpb_cnt_minus1 = 0;
    uint32_t bit_rate_scale = 0;
    uint32_t cpb_size_scale = 0;
    uint32_t bit_rate_value_minus1[kMaxCpbCount] = {};
    uint32_t cpb_size_value_minus1[kMaxCpbCount] = {};
    uint8_t cbr_flag[kMaxCpbCount] = {};
    uint32_t initial_cpb_removal_delay_length_minus1 = 0;
    uint32_t cpb_removal_delay_length_minus1 = 0;
    uint32_t dpb_output_delay_length_minus1 = 0;
    uint32_t time_offset_length = 0;
};

class H264HdrSeqParSet : public SPL::BaseHeaderSimple {
public:
    // The limits the syntax allows.
    static constexpr uint32_t kMaxScalingLists = 12;  // 8, or 12 for chroma_format_idc 3
    static constexpr uint32_t kMaxScalingLists4x4 = 6;
    static constexpr uint32_t kMaxScalingLists8x8 = 6;
    static constexpr uint32_t kMaxRefFramesInPicOrderCntCycle = 255;
    static constexpr uint32_t kMaxLog2Minus4 = 12;  // log2_max_frame_num / pic_order_cnt_lsb

    H264HdrSeqParSet() = default;

    // At a start code (00 00 00 01 or 00 00 01) followed by nal_unit_type 7.
    virtual bool Parse(const uint8_t* data, int32_t size);
    // nal points at the NAL header byte; size counts from there.
    bool ParseNalUnit(const uint8_t* nal, int32_t size);

    // Sets startCodeLength; true for a start code followed by nal_unit_type 7.
    bool IsStartCode(const uint8_t* data, int32_t size);

    // The last parse ran out of bytes: it read past the end of the size bytes
    // it was given (or into the zero bits that stand for dropped prevention
    // bytes), so the header may be whole only with more of them.
    bool IsCut() const { return cut_; }

    // Frame duration in 100 ns: from the timing info (a frame is two ticks),
    // else 400000 for 576- and 288-line pictures and 333333 otherwise.
    uint32_t GetAvgTimePerFrame() const;
    // Bits per second of the NAL HRD's first schedule, 0 without one;
    // saturates at 0xFFFFFFFF.
    uint32_t GetBitRate() const;
    // ChromaArrayType of the standard: 1 for profiles without chroma syntax,
    // 0 with separate colour planes, else chroma_format_idc.
    uint32_t GetChromaArrayType() const;
    // Whether profile_idc carries chroma_format_idc, bit depths and scaling lists.
    static bool HasChromaSyntax(uint8_t profile_idc);

    uint8_t startCodeLength = 0;
    uint8_t nal_ref_idc = 0;
    uint8_t nal_unit_type = 0;

    uint8_t profile_idc = 0;
    uint8_t constraint_set0_flag = 0;
    uint8_t constraint_set1_flag = 0;
    uint8_t constraint_set2_flag = 0;
    uint8_t constraint_set3_flag = 0;
    uint8_t reserved_zero_4bits = 0;
    uint8_t level_idc = 0;
    uint32_t seq_parameter_set_id = 0;
    uint32_t log2_max_frame_num_minus4 = 0;
    uint8_t pic_order_cnt_type = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    uint8_t delta_pic_order_always_zero_flag = 0;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    int32_t offset_for_ref_frame[kMaxRefFramesInPicOrderCntCycle] = {};
    uint32_t max_num_ref_frames = 0;
    uint8_t gaps_in_frame_num_value_allowed_flag = 0;
    uint32_t pic_width_in_mbs_minus1 = 0;
    uint32_t pic_height_in_map_units_minus1 = 0;
    uint8_t frame_mbs_only_flag = 0;
    uint8_t mb_adaptive_frame_field_flag = 0;
    uint8_t direct_8x8_inference_flag = 0;
    uint8_t frame_cropping_flag = 0;
    uint32_t frame_crop_left_offset = 0;
    uint32_t frame_crop_right_offset = 0;
    uint32_t frame_crop_top_offset = 0;
    uint32_t frame_crop_bottom_offset = 0;
    uint8_t vui_parameters_present_flag = 0;
    uint32_t chroma_format_idc = 0;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    uint8_t qpprime_y_zero_transform_bypass_flag = 0;
    uint8_t separate_colour_plane_flag = 0;
    uint8_t seq_scaling_matrix_present_flag = 0;
    uint8_t seq_scaling_list_present_flag[kMaxScalingLists] = {};
    // Coefficients at index column x N + row (the transposed zig-zag scan).
    uint16_t ScalingList4x4[kMaxScalingLists4x4][16] = {};
    uint16_t ScalingList8x8[kMaxScalingLists8x8][64] = {};
    uint8_t UseDefaultScalingMatrix4x4Flag[kMaxScalingLists4x4] = {};
    uint8_t UseDefaultScalingMatrix8x8Flag[kMaxScalingLists8x8] = {};

    uint8_t aspect_ratio_info_present_flag = 0;
    uint32_t aspect_ratio_idc = 0;
    uint32_t sar_width = 0;
    uint32_t sar_height = 0;
    uint8_t overscan_info_present_flag = 0;
    uint8_t overscan_appropriate_flag = 0;
    uint8_t video_signal_type_present_flag = 0;
    uint32_t video_format = 0;
    uint8_t video_full_range_flag = 0;
    uint8_t colour_description_present_flag = 0;
    uint32_t colour_primaries = 0;
    uint32_t transfer_characteristics = 0;
    uint32_t matrix_coefficients = 0;
    uint8_t chroma_loc_info_present_flag = 0;
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
    uint8_t timing_info_present_flag = 0;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
    uint8_t fixed_frame_rate_flag = 0;
    uint8_t nal_hrd_parameters_present_flag = 0;
    uint8_t vcl_hrd_parameters_present_flag = 0;
    uint8_t low_delay_hrd_flag = 0;
    uint8_t pic_struct_present_flag = 0;
    uint8_t bitstream_restriction_flag = 0;
    uint8_t motion_vectors_over_pic_boundaries_flag = 0;
    uint32_t max_bytes_per_pic_denom = 0;
    uint32_t max_bits_per_mb_denom = 0;
    uint32_t log2_max_mv_length_horizontal = 0;
    uint32_t log2_max_mv_length_vertical = 0;
    uint32_t max_num_reorder_frames = 0;
    uint32_t max_dec_frame_buffering = 0;
    H264HrdParameters nalHrd;
    H264HrdParameters vclHrd;

private:
    bool ParseRbsp(SPL::BitstreamReader& reader);
    bool ParseChromaAndScaling(SPL::BitstreamReader& reader);
    bool ParsePicOrderCnt(SPL::BitstreamReader& reader);
    bool ParseVui(SPL::BitstreamReader& reader);
    static bool ParseHrd(SPL::BitstreamReader& reader, H264HrdParameters& hrd);

    bool cut_ = false;
};

}  // namespace SPL_H264
