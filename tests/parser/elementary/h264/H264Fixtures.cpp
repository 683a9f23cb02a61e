/*
 * Turns plain field structs into H.264 bytes for the tests. The Rbsp builders write syntax
 * elements in bitstream order through RbspWriter and close with Trailing, NalUnit adds the header
 * byte and the escapes, and AnnexB or LengthPrefixed frames the result. An optional element left
 * out or added shifts every later bit, so the conditions here have to mirror those of a parser. A
 * slice header can be read only with the same parameter sets that were passed when it was written.
 */
#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <cstddef>

namespace H264Fixtures {

namespace {

constexpr uint32_t kCapacity = 8192;

// Decides whether an SPS carries the chroma format, bit depth and scaling fields. For other
// profiles, such as the default 77, those struct fields are ignored and the stream is 4:2:0.
bool HasChromaSyntax(uint8_t profile) {
    switch (profile) {
        case 100: case 110: case 122: case 144: case 244: case 44: case 83: case 86:
            return true;
        default:
            return false;
    }
}

void WriteHrd(RbspWriter& w, const SpsFields& f) {
    w.UE(f.hrd_cpb_cnt_minus1).Bits(f.hrd_bit_rate_scale, 4).Bits(4, 4);
    // The count is coded as given but at most 40 entries follow. A value of 100 is written as 100
    // with 40 entries behind it, which bounds the output.
    for (uint32_t i = 0; i <= f.hrd_cpb_cnt_minus1 && i < 40; ++i) {
        // Bit rate value, buffer size value and the constant bit rate flag of one entry.
        w.UE(f.hrd_bit_rate_value_minus1).UE(1000).Flag(true);
    }
    w.Bits(f.hrd_delay_length_minus1, 5).Bits(f.hrd_delay_length_minus1, 5).Bits(f.hrd_delay_length_minus1, 5);
    w.Bits(f.hrd_time_offset_length, 5);
}

}  // namespace

// The writer keeps working on the memory of buffer_, so that vector is created first, at full
// size, and must not be resized afterwards.
RbspWriter::RbspWriter() : buffer_(kCapacity, 0), writer_(buffer_.data(), kCapacity) {}

RbspWriter& RbspWriter::Bits(uint64_t value, uint8_t n) {
    writer_.PutBits(value, n);
    return *this;
}

// Unsigned Exp-Golomb. The value 4 becomes code 5, binary 101, so length is 2 and five bits 00101
// are written; the leading zeros come from the unused high bits of code. The value 0 is the single
// bit 1.
RbspWriter& RbspWriter::UE(uint32_t value) {
    const uint64_t code = uint64_t{value} + 1;
    uint8_t length = 0;
    while ((code >> length) > 1) {
        ++length;
    }
    // length zeros, then code in length + 1 bits.
    return Bits(code, static_cast<uint8_t>(2 * length + 1));
}

// Positive values map to odd codes and the others to even ones: 3 gives 5, -3 gives 6 and 0 stays
// 0. The 64-bit type keeps the doubling from overflowing.
RbspWriter& RbspWriter::SE(int32_t value) {
    const int64_t v = value;
    const uint64_t k = v > 0 ? static_cast<uint64_t>(2 * v - 1) : static_cast<uint64_t>(-2 * v);
    return UE(static_cast<uint32_t>(k));
}

RbspWriter& RbspWriter::Trailing() {
    // The stop bit is written even when the data already ends on a byte boundary, which then adds
    // a whole byte of 0x80. It also ensures that the last byte is not zero.
    Flag(true);
    while (writer_.GetBitPosition() != 0) {
        Flag(false);
    }
    return *this;
}

std::vector<uint8_t> RbspWriter::Bytes() const {
    // A partly filled last byte counts as a full one.
    const uint32_t size = writer_.GetPosition() + (writer_.GetBitPosition() != 0 ? 1 : 0);
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + size);
}

std::vector<uint8_t> NalUnit(uint8_t nalRefIdc, uint8_t nalUnitType, const std::vector<uint8_t>& rbsp) {
    // Reference value 3 with type 7 gives 0x67. The values must stay within 3 and 31 so that the
    // top bit remains 0.
    std::vector<uint8_t> nal{static_cast<uint8_t>((nalRefIdc << 5) | nalUnitType)};
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            nal.push_back(0x03);
            // The inserted byte breaks the run, so counting starts over. Five zero bytes become 00
            // 00 03 00 00 03 00.
            zeros = 0;
        }
        nal.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return nal;
}

std::vector<uint8_t> AnnexB(const std::vector<uint8_t>& nal, bool shortStartCode) {
    std::vector<uint8_t> out = shortStartCode ? std::vector<uint8_t>{0, 0, 1} : std::vector<uint8_t>{0, 0, 0, 1};
    Append(out, nal);
    return out;
}

std::vector<uint8_t> LengthPrefixed(const std::vector<uint8_t>& nal) {
    const auto n = static_cast<uint32_t>(nal.size());
    // Most significant byte first: a unit of 258 bytes is preceded by 00 00 01 02.
    std::vector<uint8_t> out{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n)};
    Append(out, nal);
    return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

std::vector<uint8_t> SpsRbsp(const SpsFields& f) {
    RbspWriter w;
    w.Byte(f.profile_idc).Bits(f.constraint_flags, 4).Bits(f.reserved_zero_4bits, 4).Byte(f.level_idc);
    w.UE(f.seq_parameter_set_id);
    if (HasChromaSyntax(f.profile_idc)) {
        w.UE(f.chroma_format_idc);
        if (f.chroma_format_idc == 3) {
            w.Flag(f.separate_colour_plane_flag);
        }
        w.UE(f.bit_depth_luma_minus8).UE(f.bit_depth_chroma_minus8).Flag(false);
        w.Flag(f.seq_scaling_matrix_present_flag);
        if (f.seq_scaling_matrix_present_flag) {
            // Six 4x4 lists are followed by two 8x8 lists, or by six when the chroma format is
            // 4:4:4.
            const std::size_t lists = f.chroma_format_idc == 3 ? 12 : 8;
            for (std::size_t i = 0; i < lists; ++i) {
                // Lists beyond the end of the vector count as absent, so a test needs to supply
                // only those up to the last one it wants.
                const bool present = i < f.scalingLists.size() && !f.scalingLists[i].empty();
                w.Flag(present);
                if (present) {
                    for (int32_t delta : f.scalingLists[i]) {
                        w.SE(delta);
                    }
                }
            }
        }
    }
    // Order count type 2 has no fields of its own, so neither branch below applies to it.
    w.UE(f.log2_max_frame_num_minus4).UE(f.pic_order_cnt_type);
    if (f.pic_order_cnt_type == 0) {
        w.UE(f.log2_max_pic_order_cnt_lsb_minus4);
    } else if (f.pic_order_cnt_type == 1) {
        w.Flag(f.delta_pic_order_always_zero_flag).SE(f.offset_for_non_ref_pic).SE(f.offset_for_top_to_bottom_field);
        // The count is taken from the vector, so it always agrees with the number of offsets that
        // follow.
        w.UE(static_cast<uint32_t>(f.offset_for_ref_frame.size()));
        for (int32_t offset : f.offset_for_ref_frame) {
            w.SE(offset);
        }
    }
    // The defaults 10 and 8 mean 11 by 9 macroblocks, or 176x144. Without frame_mbs_only_flag a
    // map unit covers two macroblock rows, and the same 8 gives a height of 288.
    w.UE(f.max_num_ref_frames).Flag(false).UE(f.pic_width_in_mbs_minus1).UE(f.pic_height_in_map_units_minus1);
    w.Flag(f.frame_mbs_only_flag);
    if (!f.frame_mbs_only_flag) {
        w.Flag(f.mb_adaptive_frame_field_flag);
    }
    w.Flag(true);  // direct_8x8_inference_flag
    w.Flag(f.frame_cropping_flag);
    if (f.frame_cropping_flag) {
        // Only the bottom is cropped. For 4:2:0 frames one unit is two lines, so 144 lines become
        // 136.
        w.UE(0).UE(0).UE(0).UE(4);
    }
    w.Flag(f.vui);
    if (f.vui) {
        // Ratio code 255 announces an explicit ratio, which is why the two 16-bit numbers must
        // follow.
        w.Flag(true).Byte(255).Bits(4, 16).Bits(3, 16);  // aspect ratio 4:3 as sar
        w.Flag(false);                                       // overscan
        w.Flag(true).Bits(5, 3).Flag(false).Flag(true).Byte(1).Byte(1).Byte(1);
        w.Flag(true).UE(1).UE(2);  // chroma location
        w.Flag(f.timing);
        if (f.timing) {
            // A frame lasts two ticks, so the defaults 1 and 50 give 50 / (2 * 1) = 25 frames per
            // second. The closing flag marks the frame rate as fixed.
            w.Bits(f.num_units_in_tick, 32).Bits(f.time_scale, 32).Flag(true);
        }
        w.Flag(f.nal_hrd);
        if (f.nal_hrd) {
            WriteHrd(w, f);
        }
        w.Flag(f.vcl_hrd);
        if (f.vcl_hrd) {
            WriteHrd(w, f);
        }
        if (f.nal_hrd || f.vcl_hrd) {
            w.Flag(false);  // low_delay_hrd_flag
        }
        w.Flag(f.pic_struct_present_flag);
        w.Flag(f.bitstream_restriction_flag);
        if (f.bitstream_restriction_flag) {
            // The last two values are the number of reordered frames, 2, and the size of the
            // decoded frame buffer, 4.
            w.Flag(true).UE(2).UE(1).UE(16).UE(16).UE(2).UE(4);
        }
    }
    w.Trailing();
    return w.Bytes();
}

std::vector<uint8_t> SpsNal(const SpsFields& f) { return NalUnit(3, 7, SpsRbsp(f)); }

std::vector<uint8_t> PpsRbsp(const PpsFields& f) {
    RbspWriter w;
    w.UE(f.pic_parameter_set_id).UE(f.seq_parameter_set_id).Flag(f.entropy_coding_mode_flag);
    w.Flag(f.bottom_field_pic_order_in_frame_present_flag).UE(f.num_slice_groups_minus1);
    if (f.num_slice_groups_minus1 > 0) {
        w.UE(f.slice_group_map_type);
        // Map type 1 has no parameters and falls to the default branch.
        switch (f.slice_group_map_type) {
            case 0:
                for (uint32_t i = 0; i <= f.num_slice_groups_minus1; ++i) {
                    w.UE(3);
                }
                break;
            case 2:
                // One rectangle for each group except the last, which takes whatever is left over.
                for (uint32_t i = 0; i < f.num_slice_groups_minus1; ++i) {
                    w.UE(0).UE(20);
                }
                break;
            case 3:
            case 4:
            case 5:
                w.Flag(true).UE(7);
                break;
            case 6: {
                w.UE(f.pic_size_in_map_units_minus1);
                // Finds the bits needed to number the groups. Three groups need 2, as 1 << 1 is
                // below 3 and 1 << 2 is not; two groups need 1.
                uint8_t bits = 1;
                while ((1u << bits) < f.num_slice_groups_minus1 + 1) {
                    ++bits;
                }
                for (uint32_t i = 0; i <= f.pic_size_in_map_units_minus1; ++i) {
                    // Assigns the map units to the groups in turn, for example 0, 1, 2, 0 with
                    // three groups.
                    w.Bits(i % (f.num_slice_groups_minus1 + 1), bits);
                }
                break;
            }
            default:
                break;
        }
    }
    w.UE(f.num_ref_idx_l0_default_active_minus1).UE(f.num_ref_idx_l1_default_active_minus1);
    w.Flag(f.weighted_pred_flag).Bits(f.weighted_bipred_idc, 2).SE(f.pic_init_qp_minus26).SE(0).SE(-2);
    w.Flag(f.deblocking_filter_control_present_flag).Flag(false).Flag(f.redundant_pic_cnt_present_flag);
    w.Trailing();
    return w.Bytes();
}

std::vector<uint8_t> PpsNal(const PpsFields& f) { return NalUnit(3, 8, PpsRbsp(f)); }

std::vector<uint8_t> SliceRbsp(const SliceFields& s, const SpsFields& sps, const PpsFields& pps) {
    RbspWriter w;
    const uint32_t type = s.slice_type % 5;  // 0 P, 1 B, 2 I, 3 SP, 4 SI
    w.UE(s.first_mb_in_slice).UE(s.slice_type).UE(s.pic_parameter_set_id);
    if (sps.separate_colour_plane_flag) {
        w.Bits(0, 2);
    }
    // The field width comes from the SPS. By default it is 4 bits, so frame_num has to stay below
    // 16.
    w.Bits(s.frame_num, static_cast<uint8_t>(sps.log2_max_frame_num_minus4 + 4));
    if (!sps.frame_mbs_only_flag) {
        w.Flag(s.field_pic_flag);
        if (s.field_pic_flag) {
            w.Flag(s.bottom_field_flag);
        }
    }
    if (s.idr) {
        w.UE(s.idr_pic_id);
    }
    // A separate bottom field order exists only when a whole frame is coded, never for a single
    // field.
    const bool bottomPresent = pps.bottom_field_pic_order_in_frame_present_flag && !s.field_pic_flag;
    if (sps.pic_order_cnt_type == 0) {
        w.Bits(s.pic_order_cnt_lsb, static_cast<uint8_t>(sps.log2_max_pic_order_cnt_lsb_minus4 + 4));
        if (bottomPresent) {
            w.SE(s.delta_pic_order_cnt_bottom);
        }
    } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        w.SE(s.delta_pic_order_cnt[0]);
        if (bottomPresent) {
            w.SE(s.delta_pic_order_cnt[1]);
        }
    }
    if (pps.redundant_pic_cnt_present_flag) {
        w.UE(0);
    }
    if (type == 1) {
        w.Flag(true);  // direct_spatial_mv_pred_flag
    }
    if (type == 0 || type == 1 || type == 3) {
        w.Flag(s.num_ref_idx_active_override_flag);
        if (s.num_ref_idx_active_override_flag) {
            w.UE(s.num_ref_idx_l0_active_minus1);
            if (type == 1) {
                w.UE(0);
            }
        }
    }
    if (type != 2 && type != 4) {
        w.Flag(false);  // ref_pic_list_modification_flag_l0
        if (type == 1) {
            w.Flag(false);
        }
    }
    if ((pps.weighted_pred_flag && (type == 0 || type == 3)) || (pps.weighted_bipred_idc == 1 && type == 1)) {
        // The slice's own reference count replaces the PPS default when the override flag is set,
        // and the weight table needs one entry for each reference.
        const uint32_t refs = (s.num_ref_idx_active_override_flag ? s.num_ref_idx_l0_active_minus1
                                                                   : pps.num_ref_idx_l0_default_active_minus1) + 1;
        // Monochrome and separately coded colour planes have no chroma weights.
        const bool chroma =
            !(HasChromaSyntax(sps.profile_idc) && (sps.chroma_format_idc == 0 || sps.separate_colour_plane_flag));
        w.UE(5);
        if (chroma) {
            w.UE(4);
        }
        // Only B slices have a second list. With the override its count was written above as 0,
        // meaning one reference.
        const uint32_t refs1 =
            type == 1 ? (s.num_ref_idx_active_override_flag ? 0 : pps.num_ref_idx_l1_default_active_minus1) + 1 : 0;
        // Both lists have the same entry layout and follow one another, so one loop covers them.
        for (uint32_t i = 0; i < refs + refs1; ++i) {
            w.Flag(true).SE(3).SE(-1);  // luma weight and offset
            if (chroma) {
                w.Flag(true).SE(1).SE(2).SE(-3).SE(4);  // two chroma pairs
            }
        }
    }
    // Reference marking is present only in reference pictures. IDR slices have two flags of their
    // own; others have an adaptive flag, and with operation 5 the list of operations must end with
    // 0.
    if (s.nal_ref_idc != 0) {
        if (s.idr) {
            w.Flag(false).Flag(false);
        } else if (s.memory_management_5) {
            w.Flag(true).UE(5).UE(0);
        } else {
            w.Flag(false);
        }
    }
    if (pps.entropy_coding_mode_flag && type != 2 && type != 4) {
        w.UE(0);
    }
    w.SE(s.slice_qp_delta);
    if (type == 3 || type == 4) {
        if (type == 3) {
            w.Flag(false);
        }
        w.SE(0);
    }
    if (pps.deblocking_filter_control_present_flag) {
        w.UE(0).SE(0).SE(0);
    }
    for (int i = 0; i < s.padding; ++i) {
        // This pattern has no run of more than two zero bits, so even from an unaligned start it
        // forms no zero byte that would need escaping.
        w.Byte(0xA5);
    }
    w.Trailing();
    return w.Bytes();
}

std::vector<uint8_t> SliceNal(const SliceFields& s, const SpsFields& sps, const PpsFields& pps) {
    return NalUnit(s.nal_ref_idc, s.idr ? 5 : 1, SliceRbsp(s, sps, pps));
}

SampleUnits MakeSampleUnits() {
    SampleUnits u;
    u.sps = SpsNal(u.spsFields);
    u.pps = PpsNal(u.ppsFields);
    // Two messages, type 6 with 2 bytes and type 5 with 20, then the stop byte. The declared sizes
    // must match the bytes listed.
    u.sei = NalUnit(0, 6, {6, 2, 0x84, 0x80, 5, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                           20, 0x80});
    SliceFields idr;
    idr.idr = true;
    idr.nal_ref_idc = 3;
    idr.slice_type = 7;
    idr.padding = 40;
    u.idr = SliceNal(idr, u.spsFields, u.ppsFields);
    SliceFields p;
    // The IDR slice has frame number and order count 0, so this picture follows it in both
    // decoding and output order.
    p.frame_num = 1;
    p.pic_order_cnt_lsb = 2;
    p.padding = 40;
    u.p = SliceNal(p, u.spsFields, u.ppsFields);
    u.aud = NalUnit(0, 9, {0x10});
    u.filler = NalUnit(0, 12, std::vector<uint8_t>(30, 0xFF));
    // Appended after framing, which gives the same bytes because 0x80 never needs an escape.
    u.filler.push_back(0x80);
    return u;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& nals) {
    std::vector<uint8_t> out;
    for (const auto& nal : nals) Append(out, AnnexB(nal));
    return out;
}

}  // namespace H264Fixtures
