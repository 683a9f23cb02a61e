/*
 * Turns the bytes of an H.264 sequence parameter set into public fields and derives frame
 * duration, bit rate and chroma type from them. Parse gets behind the start code and hands over to
 * ParseNalUnit, which checks the header byte and runs ParseRbsp; its helpers continue on the same
 * BitstreamReader, so they must be called in bitstream order. Range checks fail a parse at once,
 * while running out of bits is noted by the reader and judged at the end. Validity is set last, so
 * a failed parse may leave fields partly filled.
 */
#include "parser/elementary/h264/H264HdrSeqParSet.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/framework/BitstreamReader.h"

#include <array>
#include <cstddef>

namespace SPL_H264 {

namespace {

// The frame zig-zag scans in raster order (x + N y), from the standard.
constexpr std::array<uint8_t, 16> kZigZag4x4 = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
constexpr std::array<uint8_t, 64> kZigZag8x8 = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The lists are kept transposed (index column x N + row).
template <std::size_t Size, uint8_t N>
constexpr std::array<uint8_t, Size> Transposed(const std::array<uint8_t, Size>& raster) {
    std::array<uint8_t, Size> out{};
    for (std::size_t j = 0; j < Size; ++j) {
        // Raster 4 of the 4x4 scan is x 0, y 1 and becomes 0 * 4 + 1 = 1, while raster 1 is x 1, y
        // 0 and becomes 4.
        const uint8_t x = raster[j] % N;
        const uint8_t y = raster[j] / N;
        out[j] = static_cast<uint8_t>(x * N + y);
    }
    return out;
}

constexpr auto kScan4x4 = Transposed<16, 4>(kZigZag4x4);
constexpr auto kScan8x8 = Transposed<64, 8>(kZigZag8x8);

// One scaling list as in the standard's scaling_list() syntax; returns
// useDefaultScalingMatrixFlag.
uint8_t ReadScalingList(SPL::BitstreamReader& reader, uint16_t* list, std::size_t size, const uint8_t* scan) {
    // Both start at 8, so the first delta is taken against 8, and a list that opens with delta -8
    // yields nextScale 0, the code for the default matrix.
    int64_t lastScale = 8;
    int64_t nextScale = 8;
    uint8_t useDefault = 0;
    for (std::size_t j = 0; j < size; ++j) {
        const uint8_t position = scan[j];
        // Once nextScale is 0 no more deltas are coded: the rest of the list repeats lastScale
        // without consuming bits. Reading on here would shift every later field.
        if (nextScale != 0) {
            const int64_t delta = reader.ReadSE();
            // The outer + 256 and % 256 bring a negative remainder into 0 to 255: with lastScale 8
            // and delta -300 the inner remainder is -36, which becomes 220.
            nextScale = ((lastScale + delta + 256) % 256 + 256) % 256;
            // Only a zero at the first position selects the default matrix, and no later pass
            // enters this branch to clear the flag. The list itself fills with 8, so users must
            // test the flag before the values.
            useDefault = (j == 0 && nextScale == 0) ? 1 : 0;
        }
        list[position] = static_cast<uint16_t>(nextScale != 0 ? nextScale : lastScale);
        lastScale = list[position];
        if (reader.IsOverrun()) {
            break;
        }
    }
    return useDefault;
}

}  // namespace

// ParseRbsp asks this to learn whether the chroma block is coded, GetChromaArrayType to learn
// whether chroma_format_idc was read. A profile missing here would have its chroma fields taken
// for log2_max_frame_num_minus4 and what follows.
bool H264HdrSeqParSet::HasChromaSyntax(uint8_t profile) {
    switch (profile) {
        case 100: case 110: case 122: case 144: case 244: case 44: case 83: case 86:
            return true;
        default:
            return false;
    }
}

bool H264HdrSeqParSet::IsStartCode(const uint8_t* data, int32_t size) {
    return IsStartCodeOfType(data, size, kNalSPS, startCodeLength);
}

bool H264HdrSeqParSet::Parse(const uint8_t* data, int32_t size) {
    Reset();
    cut_ = false;
    return ParseBehindStartCode(*this, data, size,
                                [this](const uint8_t* nal, int32_t nalSize) { return ParseNalUnit(nal, nalSize); });
}

bool H264HdrSeqParSet::ParseNalUnit(const uint8_t* nal, int32_t size) {
    Reset();
    startCodeLength = 0;
    cut_ = false;
    if (!ReadNalHeaderOfType(nal, size, kNalSPS, nal_ref_idc, nal_unit_type)) {
        return false;
    }
    SPL::BitstreamReader reader(true);
    reader.Init(nal + 1, size - 1);
    const bool parsed = ParseRbsp(reader);
    // Taken before the result is judged, so a rejected header also tells the caller whether more
    // bytes might help.
    cut_ = reader.IsPastPayload();
    if (!parsed || reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool H264HdrSeqParSet::ParseRbsp(SPL::BitstreamReader& reader) {
    profile_idc = static_cast<uint8_t>(reader.ReadBits(8));
    constraint_set0_flag = static_cast<uint8_t>(reader.ReadBit());
    constraint_set1_flag = static_cast<uint8_t>(reader.ReadBit());
    constraint_set2_flag = static_cast<uint8_t>(reader.ReadBit());
    constraint_set3_flag = static_cast<uint8_t>(reader.ReadBit());
    reserved_zero_4bits = static_cast<uint8_t>(reader.ReadBits(4));
    if (reserved_zero_4bits != 0) {
        return false;
    }
    level_idc = static_cast<uint8_t>(reader.ReadBits(8));
    seq_parameter_set_id = reader.ReadUE();
    if (seq_parameter_set_id >= 32) {
        return false;
    }
    if (HasChromaSyntax(profile_idc) && !ParseChromaAndScaling(reader)) {
        return false;
    }
    log2_max_frame_num_minus4 = reader.ReadUE();
    // With at most 12 here, frame_num in a slice header is 4 to 16 bits wide; H264HdrSlice derives
    // its read width from this field.
    if (log2_max_frame_num_minus4 > kMaxLog2Minus4) {
        return false;
    }
    if (!ParsePicOrderCnt(reader)) {
        return false;
    }
    max_num_ref_frames = reader.ReadUE();
    gaps_in_frame_num_value_allowed_flag = static_cast<uint8_t>(reader.ReadBit());
    pic_width_in_mbs_minus1 = reader.ReadUE();
    pic_height_in_map_units_minus1 = reader.ReadUE();
    frame_mbs_only_flag = static_cast<uint8_t>(reader.ReadBit());
    if (frame_mbs_only_flag == 0) {
        mb_adaptive_frame_field_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    direct_8x8_inference_flag = static_cast<uint8_t>(reader.ReadBit());
    frame_cropping_flag = static_cast<uint8_t>(reader.ReadBit());
    if (frame_cropping_flag != 0) {
        frame_crop_left_offset = reader.ReadUE();
        frame_crop_right_offset = reader.ReadUE();
        frame_crop_top_offset = reader.ReadUE();
        frame_crop_bottom_offset = reader.ReadUE();
    }
    vui_parameters_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (vui_parameters_present_flag != 0 && !ParseVui(reader)) {
        return false;
    }
    return !reader.IsOverrun();
}

bool H264HdrSeqParSet::ParseChromaAndScaling(SPL::BitstreamReader& reader) {
    // Cleared because it is coded only for chroma_format_idc 3. A 1 left from an earlier parse
    // would make the slice parser read two colour_plane_id bits that are not there.
    separate_colour_plane_flag = 0;
    chroma_format_idc = reader.ReadUE();
    if (chroma_format_idc > 3) {
        return false;
    }
    if (chroma_format_idc == 3) {
        separate_colour_plane_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    bit_depth_luma_minus8 = reader.ReadUE();
    bit_depth_chroma_minus8 = reader.ReadUE();
    if (bit_depth_luma_minus8 > 4 || bit_depth_chroma_minus8 > 4) {
        return false;
    }
    qpprime_y_zero_transform_bypass_flag = static_cast<uint8_t>(reader.ReadBit());
    seq_scaling_matrix_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (seq_scaling_matrix_present_flag == 0) {
        return true;
    }
    // Six 4x4 lists come first, then two 8x8 lists, or six with chroma_format_idc 3. List 7 thus
    // lands in ScalingList8x8[1].
    const uint32_t lists = chroma_format_idc == 3 ? kMaxScalingLists : 8;
    for (uint32_t i = 0; i < lists && !reader.IsOverrun(); ++i) {
        seq_scaling_list_present_flag[i] = static_cast<uint8_t>(reader.ReadBit());
        if (seq_scaling_list_present_flag[i] == 0) {
            continue;
        }
        if (i < 6) {
            UseDefaultScalingMatrix4x4Flag[i] = ReadScalingList(reader, ScalingList4x4[i], 16, kScan4x4.data());
        } else {
            UseDefaultScalingMatrix8x8Flag[i - 6] =
                ReadScalingList(reader, ScalingList8x8[i - 6], 64, kScan8x8.data());
        }
    }
    return true;
}

bool H264HdrSeqParSet::ParsePicOrderCnt(SPL::BitstreamReader& reader) {
    const uint32_t type = reader.ReadUE();
    // Tested at full width, before the cast: a coded 256 would otherwise narrow to type 0. Type 2
    // has no further fields and falls through to the end.
    if (type > 2) {
        return false;
    }
    pic_order_cnt_type = static_cast<uint8_t>(type);
    if (type == 0) {
        log2_max_pic_order_cnt_lsb_minus4 = reader.ReadUE();
        return log2_max_pic_order_cnt_lsb_minus4 <= kMaxLog2Minus4;
    }
    if (type == 1) {
        delta_pic_order_always_zero_flag = static_cast<uint8_t>(reader.ReadBit());
        offset_for_non_ref_pic = reader.ReadSE();
        offset_for_top_to_bottom_field = reader.ReadSE();
        num_ref_frames_in_pic_order_cnt_cycle = reader.ReadUE();
        // The coded count must be bounded before it drives writes into the 255 entries of
        // offset_for_ref_frame.
        if (num_ref_frames_in_pic_order_cnt_cycle > kMaxRefFramesInPicOrderCntCycle) {
            return false;
        }
        for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle && !reader.IsOverrun(); ++i) {
            offset_for_ref_frame[i] = reader.ReadSE();
        }
    }
    return true;
}

// Optional groups are read only when their present flag is 1, and the fields of a skipped group
// are not written, so users must test the flag before the value.
bool H264HdrSeqParSet::ParseVui(SPL::BitstreamReader& reader) {
    aspect_ratio_info_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (aspect_ratio_info_present_flag != 0) {
        aspect_ratio_idc = reader.ReadBits(8);
        if (aspect_ratio_idc == 255) {
            sar_width = reader.ReadBits(16);
            sar_height = reader.ReadBits(16);
        }
    }
    overscan_info_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (overscan_info_present_flag != 0) {
        overscan_appropriate_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    video_signal_type_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (video_signal_type_present_flag != 0) {
        video_format = reader.ReadBits(3);
        video_full_range_flag = static_cast<uint8_t>(reader.ReadBit());
        colour_description_present_flag = static_cast<uint8_t>(reader.ReadBit());
        if (colour_description_present_flag != 0) {
            colour_primaries = reader.ReadBits(8);
            transfer_characteristics = reader.ReadBits(8);
            matrix_coefficients = reader.ReadBits(8);
        }
    }
    chroma_loc_info_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (chroma_loc_info_present_flag != 0) {
        chroma_sample_loc_type_top_field = reader.ReadUE();
        chroma_sample_loc_type_bottom_field = reader.ReadUE();
    }
    timing_info_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (timing_info_present_flag != 0) {
        num_units_in_tick = reader.ReadBits(32);
        time_scale = reader.ReadBits(32);
        fixed_frame_rate_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    nal_hrd_parameters_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (nal_hrd_parameters_present_flag != 0 && !ParseHrd(reader, nalHrd)) {
        return false;
    }
    vcl_hrd_parameters_present_flag = static_cast<uint8_t>(reader.ReadBit());
    if (vcl_hrd_parameters_present_flag != 0 && !ParseHrd(reader, vclHrd)) {
        return false;
    }
    if (nal_hrd_parameters_present_flag != 0 || vcl_hrd_parameters_present_flag != 0) {
        low_delay_hrd_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    pic_struct_present_flag = static_cast<uint8_t>(reader.ReadBit());
    bitstream_restriction_flag = static_cast<uint8_t>(reader.ReadBit());
    if (bitstream_restriction_flag != 0) {
        motion_vectors_over_pic_boundaries_flag = static_cast<uint8_t>(reader.ReadBit());
        max_bytes_per_pic_denom = reader.ReadUE();
        max_bits_per_mb_denom = reader.ReadUE();
        log2_max_mv_length_horizontal = reader.ReadUE();
        log2_max_mv_length_vertical = reader.ReadUE();
        max_num_reorder_frames = reader.ReadUE();
        max_dec_frame_buffering = reader.ReadUE();
    }
    return true;
}

// Fills a local record and copies it out at the end, so a schedule count out of range leaves the
// stored record as it was. Schedules that are not coded come out as 0.
bool H264HdrSeqParSet::ParseHrd(SPL::BitstreamReader& reader, H264HrdParameters& stored) {
    H264HrdParameters hrd;
    hrd.cpb_cnt_minus1 = reader.ReadUE();
    if (hrd.cpb_cnt_minus1 >= kMaxCpbCount) {
        return false;
    }
    hrd.bit_rate_scale = reader.ReadBits(4);
    hrd.cpb_size_scale = reader.ReadBits(4);
    for (uint32_t i = 0; i <= hrd.cpb_cnt_minus1 && !reader.IsOverrun(); ++i) {
        hrd.bit_rate_value_minus1[i] = reader.ReadUE();
        hrd.cpb_size_value_minus1[i] = reader.ReadUE();
        hrd.cbr_flag[i] = static_cast<uint8_t>(reader.ReadBit());
    }
    hrd.initial_cpb_removal_delay_length_minus1 = reader.ReadBits(5);
    hrd.cpb_removal_delay_length_minus1 = reader.ReadBits(5);
    hrd.dpb_output_delay_length_minus1 = reader.ReadBits(5);
    hrd.time_offset_length = reader.ReadBits(5);
    stored = hrd;
    return true;
}

uint32_t H264HdrSeqParSet::GetAvgTimePerFrame() const {
    if (!IsValid()) {
        return 333333;
    }
    if (vui_parameters_present_flag != 0 && timing_info_present_flag != 0 && num_units_in_tick != 0 &&
        time_scale != 0) {
        // Two ticks, counted in units of 100 ns, make the factor 20000000. For 1001 and 60000 the
        // result is 333666, for 1 and 50 it is 400000. The product stays below 2^57, so 64 bits
        // hold it.
        const uint64_t duration = 20000000ull * num_units_in_tick / time_scale;
        // A tick shorter than 50 ns truncates to 0: no usable timing, so the
        // fallback below rather than a zero divisor for the callers.
        if (duration != 0) {
            return duration > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(duration);
        }
    }
    // Widened before adding 1 so that 0xFFFFFFFF does not wrap to 0. A coded 17 gives 288 lines,
    // doubled to 576 when frame_mbs_only_flag is 0. Cropping is not applied.
    uint64_t height = (static_cast<uint64_t>(pic_height_in_map_units_minus1) + 1) * 16;
    if (frame_mbs_only_flag == 0) {
        height *= 2;
    }
    return (height == 576 || height == 288) ? 400000 : 333333;
}

uint32_t H264HdrSeqParSet::GetBitRate() const {
    // Both flags are tested because the NAL HRD flag is written only while reading a VUI; without
    // one it says nothing about this header.
    if (vui_parameters_present_flag == 0 || nal_hrd_parameters_present_flag == 0) {
        return 0;
    }
    // bit_rate_scale is 4 bits, so the shift stays below 22 and the product
    // below 2^54.
    const uint64_t rate = (static_cast<uint64_t>(nalHrd.bit_rate_value_minus1[0]) + 1)
                          << ((nalHrd.bit_rate_scale & 0x0F) + 6);
    // A coded 15624 with scale 0 gives 15625 << 6, which is 1000000; rates that do not fit 32 bits
    // are clamped rather than truncated.
    return rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
}

// The slice parser uses the result to tell whether chroma weights are coded. chroma_format_idc is
// consulted only for profiles that code it, since ParseRbsp leaves it unwritten for the others.
uint32_t H264HdrSeqParSet::GetChromaArrayType() const {
    if (!HasChromaSyntax(profile_idc)) {
        return 1;
    }
    return separate_colour_plane_flag != 0 ? 0 : chroma_format_idc;
}

}  // namespace SPL_H264
