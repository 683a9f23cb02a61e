#pragma once
// Bit-level H.264 fixtures for the tests: an RBSP writer with Exp-Golomb
// codes over SPL::BitstreamWriter, NAL unit framing with emulation
// prevention, and builders for sequence and picture parameter sets and slice
// headers with the fields the tests vary.

#include "parser/framework/BitstreamWriter.h"

#include <cstdint>
#include <vector>

namespace H264Fixtures {

class RbspWriter {
public:
    RbspWriter();
    RbspWriter& Bits(uint64_t value, uint8_t n);
    RbspWriter& Flag(bool value) { return Bits(value ? 1 : 0, 1); }
    RbspWriter& UE(uint32_t value);
    RbspWriter& SE(int32_t value);
    RbspWriter& Byte(uint8_t value) { return Bits(value, 8); }
    // rbsp_stop_one_bit and alignment zeros.
    RbspWriter& Trailing();
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<uint8_t> buffer_;
    SPL::BitstreamWriter writer_;
};

// The NAL header byte followed by the RBSP with 03 inserted after every 00 00
// that precedes a byte of 0 to 3.
std::vector<uint8_t> NalUnit(uint8_t nalRefIdc, uint8_t nalUnitType, const std::vector<uint8_t>& rbsp);
// 00 00 00 01 (or 00 00 01 when shortStartCode) then the NAL unit.
std::vector<uint8_t> AnnexB(const std::vector<uint8_t>& nal, bool shortStartCode = false);
// A 4-byte big-endian length then the NAL unit.
std::vector<uint8_t> LengthPrefixed(const std::vector<uint8_t>& nal);
void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more);

struct SpsFields {
    uint8_t profile_idc = 77;
    uint8_t constraint_flags = 0;  // constraint_set0..3 in the high nibble order
    uint8_t reserved_zero_4bits = 0;
    uint8_t level_idc = 30;
    uint32_t seq_parameter_set_id = 0;
    // High profiles
    uint32_t chroma_format_idc = 1;
    bool separate_colour_plane_flag = false;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    bool seq_scaling_matrix_present_flag = false;
    // Per list: empty = not present; else the delta_scale values written
    // (fewer than the list size when a nextScale of 0 ends it).
    std::vector<std::vector<int32_t>> scalingLists;
    uint32_t log2_max_frame_num_minus4 = 0;
    uint32_t pic_order_cnt_type = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    bool delta_pic_order_always_zero_flag = false;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    std::vector<int32_t> offset_for_ref_frame;
    uint32_t max_num_ref_frames = 1;
    uint32_t pic_width_in_mbs_minus1 = 10;
    uint32_t pic_height_in_map_units_minus1 = 8;
    bool frame_mbs_only_flag = true;
    bool mb_adaptive_frame_field_flag = false;
    bool frame_cropping_flag = false;
    bool vui = false;
    bool timing = false;
    uint32_t num_units_in_tick = 1;
    uint32_t time_scale = 50;
    bool nal_hrd = false;
    bool vcl_hrd = false;
    uint32_t hrd_cpb_cnt_minus1 = 0;
    uint32_t hrd_bit_rate_scale = 0;
    uint32_t hrd_bit_rate_value_minus1 = 0;
    uint32_t hrd_delay_length_minus1 = 23;  // initial, cpb and dpb delays
    uint32_t hrd_time_offset_length = 0;
    bool pic_struct_present_flag = false;
    bool bitstream_restriction_flag = false;
};
std::vector<uint8_t> SpsRbsp(const SpsFields& f);
std::vector<uint8_t> SpsNal(const SpsFields& f);

struct PpsFields {
    uint32_t pic_parameter_set_id = 0;
    uint32_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    uint32_t num_slice_groups_minus1 = 0;
    uint32_t slice_group_map_type = 0;
    uint32_t pic_size_in_map_units_minus1 = 0;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint32_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    bool deblocking_filter_control_present_flag = true;
    bool redundant_pic_cnt_present_flag = false;
};
std::vector<uint8_t> PpsRbsp(const PpsFields& f);
std::vector<uint8_t> PpsNal(const PpsFields& f);

struct SliceFields {
    uint8_t nal_ref_idc = 2;
    bool idr = false;
    uint32_t first_mb_in_slice = 0;
    uint32_t slice_type = 0;  // P
    uint32_t pic_parameter_set_id = 0;
    uint32_t frame_num = 0;
    bool field_pic_flag = false;
    bool bottom_field_flag = false;
    uint32_t idr_pic_id = 0;
    uint32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {0, 0};
    bool num_ref_idx_active_override_flag = false;
    uint32_t num_ref_idx_l0_active_minus1 = 0;
    bool memory_management_5 = false;
    int32_t slice_qp_delta = 0;
    // Bytes standing in for slice data after the header.
    int padding = 8;
};
// The slice header written against the given parameter sets.
std::vector<uint8_t> SliceRbsp(const SliceFields& s, const SpsFields& sps, const PpsFields& pps);
std::vector<uint8_t> SliceNal(const SliceFields& s, const SpsFields& sps, const PpsFields& pps);

// NAL units of a small Main-profile stream: parameter sets, an SEI with a
// recovery point, an IDR slice and a P slice, each with room for the parse
// loop's look-ahead behind its header.
struct SampleUnits {
    SpsFields spsFields;
    PpsFields ppsFields;
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
    std::vector<uint8_t> sei;
    std::vector<uint8_t> idr;
    std::vector<uint8_t> p;
    std::vector<uint8_t> aud;
    std::vector<uint8_t> filler;
};
SampleUnits MakeSampleUnits();
// Annex B: each unit behind a 4-byte start code.
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& nals);

}  // namespace H264Fixtures
