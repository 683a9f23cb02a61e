/*
 * Reads the header of IDR and non-IDR slices into fields, from a start code or from a bare NAL
 * unit. Both entry points reset the state and meet in ParseFromNalHeader, which checks the NAL
 * header byte and then lets ParseHeader and its helpers share one BitstreamReader. The parameter
 * sets decide which fields are coded and how wide they are, so they must be valid and be the ones
 * the slice refers to; pic_parameter_set_id is stored, not compared. Weights and marking operands
 * are read merely to reach the fields behind them.
 */
#include "parser/elementary/h264/H264HdrSlice.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/framework/BitstreamReader.h"

#include <algorithm>

namespace SPL_H264 {

namespace {

// Loops over entries coded in the slice header stop when fewer bits than
// this remain, so a header cut short can never loop on.
constexpr int32_t kMinBitsPerEntry = 4;

bool HasRoomForEntry(const SPL::BitstreamReader& reader) { return reader.GetBitsLeft() >= kMinBitsPerEntry; }

}  // namespace

bool H264HdrSlice::Parse(const uint8_t* /*data*/, int32_t /*size*/) {
    // Without parameter sets no field width is known, so this only drops the previous result; cut_
    // is false because more bytes would not help.
    Reset();
    cut_ = false;
    return false;
}

bool H264HdrSlice::IsStartCode(const uint8_t* data, int32_t size) {
    startCodeLength = StartCodeLength(data, size);
    if (startCodeLength == 0) {
        return false;
    }
    // The low five bits hold nal_unit_type: 0x65 gives 5 and 0x41 gives 1. The forbidden bit is
    // left to ParseFromNalHeader.
    const uint8_t type = data[startCodeLength] & 0x1F;
    return type == kNalSliceNonIdr || type == kNalSliceIdr;
}

bool H264HdrSlice::ParseWithParSets(const uint8_t* data, int32_t size, const H264HdrSeqParSet& sps,
                                    const H264HdrPictParSet& pps) {
    Reset();
    cut_ = false;
    return ParseBehindStartCode(*this, data, size, [&](const uint8_t* nal, int32_t nalSize) {
        return ParseFromNalHeader(nal, nalSize, sps, pps);
    });
}

bool H264HdrSlice::ParseNalUnit(const uint8_t* nal, int32_t size, const H264HdrSeqParSet& sps,
                                const H264HdrPictParSet& pps) {
    Reset();
    cut_ = false;
    startCodeLength = 0;
    return ParseFromNalHeader(nal, size, sps, pps);
}

bool H264HdrSlice::ParseFromNalHeader(const uint8_t* nal, int32_t size, const H264HdrSeqParSet& sps,
                                      const H264HdrPictParSet& pps) {
    if (nal == nullptr || size < 1 || !sps.IsValid() || !pps.IsValid()) {
        return false;
    }
    const NalHeaderByte header = SplitNalHeader(nal[0]);
    if (header.nal_unit_type != kNalSliceNonIdr && header.nal_unit_type != kNalSliceIdr) {
        return false;
    }
    nal_ref_idc = header.nal_ref_idc;
    nal_unit_type = header.nal_unit_type;
    if (header.forbidden_zero_bit != 0) {
        return false;
    }
    SPL::BitstreamReader reader(true);
    reader.Init(nal + 1, size - 1);
    const bool parsed = ParseHeader(reader, sps, pps);
    cut_ = reader.IsPastPayload();
    if (!parsed || reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool H264HdrSlice::ParseHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps,
                               const H264HdrPictParSet& pps) {
    first_mb_in_slice = reader.ReadUE();
    const uint32_t type = reader.ReadUE();
    if (type > 10) {
        return false;
    }
    slice_type = static_cast<uint8_t>(type);
    pic_parameter_set_id = reader.ReadUE();
    if (sps.separate_colour_plane_flag != 0) {
        colour_plane_id = static_cast<uint8_t>(reader.ReadBits(2));
    }
    // Gives a width of 4 to 16 bits; the cap holds even if the public field was changed after the
    // set was parsed.
    const uint32_t frameNumBits = std::min(sps.log2_max_frame_num_minus4, H264HdrSeqParSet::kMaxLog2Minus4) + 4;
    frame_num = reader.ReadBits(frameNumBits);
    // Settled before ParsePicOrderCnt, which depends on field_pic_flag; for frame-only sequences
    // neither bit is coded and both must be 0.
    field_pic_flag = 0;
    bottom_field_flag = 0;
    if (sps.frame_mbs_only_flag == 0) {
        field_pic_flag = static_cast<uint8_t>(reader.ReadBit());
        if (field_pic_flag != 0) {
            bottom_field_flag = static_cast<uint8_t>(reader.ReadBit());
        }
    }
    idr_pic_id = 0;
    if (IsIdr()) {
        idr_pic_id = reader.ReadUE();
        // Order count types 1 and 2 code no lsb, so an IDR picture gets 0 here; with type 0
        // ParsePicOrderCnt overwrites it with the coded value.
        pic_order_cnt_lsb = 0;
    }
    ParsePicOrderCnt(reader, sps, pps);
    if (pps.redundant_pic_cnt_present_flag != 0) {
        redundant_pic_cnt = reader.ReadUE();
    }
    if (IsSliceTypeB()) {
        direct_spatial_mv_pred_flag = static_cast<uint8_t>(reader.ReadBit());
    }
    // The defaults go in first and the override replaces them, list 1 only for B slices.
    // ParsePredWeightTable counts its entries with these values, so they must be final before it
    // runs.
    num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
    num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
    if (IsSliceTypeP() || IsSliceTypeB()) {
        num_ref_idx_active_override_flag = static_cast<uint8_t>(reader.ReadBit());
        if (num_ref_idx_active_override_flag != 0) {
            num_ref_idx_l0_active_minus1 = reader.ReadUE();
            if (IsSliceTypeB()) {
                num_ref_idx_l1_active_minus1 = reader.ReadUE();
            }
        }
    }
    if (!IsSliceTypeI() && !IsSliceTypeSI()) {
        if (!ParseReordering(reader, ref_pic_list_reordering_flag_l0)) {
            return false;
        }
        if (IsSliceTypeB() && !ParseReordering(reader, ref_pic_list_reordering_flag_l1)) {
            return false;
        }
    }
    // A weighted_bipred_idc of 2 derives the weights from picture order and codes no table, so for
    // B slices only 1 leads to reading one.
    const bool weighted = (pps.weighted_pred_flag != 0 && IsSliceTypeP()) ||
                          (pps.weighted_bipred_idc == 1 && IsSliceTypeB());
    if (weighted && !ParsePredWeightTable(reader, sps)) {
        return false;
    }
    // Marking commands are coded only for reference pictures; with nal_ref_idc 0 the next bits
    // already belong to the fields below.
    if (nal_ref_idc != 0 && !ParseDecRefPicMarking(reader)) {
        return false;
    }
    if (pps.entropy_coding_mode_flag != 0 && !IsSliceTypeI() && !IsSliceTypeSI()) {
        cabac_init_idc = reader.ReadUE();
    }
    slice_qp_delta = reader.ReadSE();
    if (IsSliceTypeSP() || IsSliceTypeSI()) {
        if (IsSliceTypeSP()) {
            sp_for_switch_flag = static_cast<uint8_t>(reader.ReadBit());
        }
        slice_qs_delta = static_cast<int8_t>(reader.ReadSE());
    }
    if (pps.deblocking_filter_control_present_flag != 0) {
        disable_deblocking_filter_idc = reader.ReadUE();
        // 1 switches the filter off and no offsets follow; 0 and 2 leave it on, the latter not
        // across slice edges, and both carry offsets.
        if (disable_deblocking_filter_idc != 1) {
            slice_alpha_c0_offset_div2 = reader.ReadSE();
            slice_beta_offset_div2 = reader.ReadSE();
        }
    }
    return true;
}

void H264HdrSlice::ParsePicOrderCnt(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps,
                                    const H264HdrPictParSet& pps) {
    // The extra delta is for the bottom field of a frame; a field picture has just one count, so
    // none is coded there.
    const bool bottomPresent = pps.bottom_field_pic_order_in_frame_present_flag != 0 && field_pic_flag == 0;
    // Absent deltas are 0, as the standard infers, so that a value of an
    // earlier slice never leaks into this slice's order count.
    delta_pic_order_cnt[0] = 0;
    delta_pic_order_cnt[1] = 0;
    if (sps.pic_order_cnt_type == 0) {
        const uint32_t lsbBits =
            std::min(sps.log2_max_pic_order_cnt_lsb_minus4, H264HdrSeqParSet::kMaxLog2Minus4) + 4;
        pic_order_cnt_lsb = reader.ReadBits(lsbBits);
        delta_pic_order_cnt_bottom = bottomPresent ? reader.ReadSE() : 0;
    } else if (sps.pic_order_cnt_type == 1 && sps.delta_pic_order_always_zero_flag == 0) {
        delta_pic_order_cnt[0] = reader.ReadSE();
        if (bottomPresent) {
            delta_pic_order_cnt[1] = reader.ReadSE();
        }
    }
}

bool H264HdrSlice::ParseReordering(SPL::BitstreamReader& reader, uint8_t& flag) {
    flag = static_cast<uint8_t>(reader.ReadBit());
    if (flag == 0) {
        return true;
    }
    // Each pass overwrites the values of earlier ones, and list 1 those of list 0, so the fields
    // keep the last commands read, with reordering_of_pic_nums_idc 3 after a complete list.
    for (;;) {
        if (!HasRoomForEntry(reader)) {
            return false;
        }
        const uint32_t idc = reader.ReadUE();
        reordering_of_pic_nums_idc = static_cast<uint8_t>(idc);
        // Compared at full width: 259 shrinks to 3 in the stored field but must not end the list.
        if (idc == 3) {
            return true;
        }
        if (idc == 0 || idc == 1) {
            abs_diff_pic_num_minus1 = static_cast<uint8_t>(reader.ReadUE());
        } else if (idc == 2) {
            long_term_pic_num = static_cast<uint8_t>(reader.ReadUE());
        }
    }
}

bool H264HdrSlice::ParsePredWeightTable(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps) {
    luma_log2_weight_denom = static_cast<uint8_t>(reader.ReadUE());
    // With ChromaArrayType 0, monochrome or separate planes, neither the chroma denominator nor
    // the chroma flags are coded, and reading them would misplace the rest of the header.
    const bool hasChroma = sps.GetChromaArrayType() != 0;
    if (hasChroma) {
        chroma_log2_weight_denom = static_cast<uint8_t>(reader.ReadUE());
    }
    auto readList = [&](uint32_t activeMinus1) {
        // Widened so that a coded 0xFFFFFFFF means 2^32 entries instead of wrapping to none; the
        // bit check then stops the loop when the data runs out.
        const uint64_t entries = static_cast<uint64_t>(activeMinus1) + 1;
        for (uint64_t i = 0; i < entries; ++i) {
            if (!HasRoomForEntry(reader)) {
                return false;
            }
            if (reader.ReadBit() != 0) {  // luma_weight_flag: weight, offset
                reader.ReadSE();
                reader.ReadSE();
            }
            if (hasChroma && reader.ReadBit() != 0) {  // chroma_weight_flag: two weight, offset pairs
                for (int k = 0; k < 4; ++k) {
                    reader.ReadSE();
                }
            }
        }
        return true;
    };
    if (!readList(num_ref_idx_l0_active_minus1)) {
        return false;
    }
    if (IsSliceTypeB()) {
        if (!HasRoomForEntry(reader)) {
            return false;
        }
        return readList(num_ref_idx_l1_active_minus1);
    }
    return true;
}

bool H264HdrSlice::ParseDecRefPicMarking(SPL::BitstreamReader& reader) {
    // Cleared on entry so that IDR slices and slices without adaptive marking end with 0; only
    // operation 5 sets it.
    memoryManagementReset = 0;
    if (IsIdr()) {
        no_output_of_prior_pics_flag = static_cast<uint8_t>(reader.ReadBit());
        long_term_reference_flag = static_cast<uint8_t>(reader.ReadBit());
        return true;
    }
    adaptive_ref_pic_marking_mode_flag = static_cast<uint8_t>(reader.ReadBit());
    if (adaptive_ref_pic_marking_mode_flag == 0) {
        return true;
    }
    for (;;) {
        if (!HasRoomForEntry(reader)) {
            return false;
        }
        const uint32_t operation = reader.ReadUE();
        // An operation must consume exactly its own operands, or the next code is read from the
        // wrong bit. With the codes 1, 4, 5, 0 the 4 is the operand of operation 1, then 5 sets
        // memoryManagementReset and 0 ends the list. Values above 6 are passed over without an
        // operand.
        switch (operation) {
            case 0:
                return true;
            case 1:
                reader.ReadUE();  // difference_of_pic_nums_minus1
                break;
            case 2:
                reader.ReadUE();  // long_term_pic_num
                break;
            case 3:
                reader.ReadUE();  // difference_of_pic_nums_minus1
                reader.ReadUE();  // long_term_frame_idx
                break;
            case 4:
                reader.ReadUE();  // max_long_term_frame_idx_plus1
                break;
            case 5:
                memoryManagementReset = 1;
                break;
            case 6:
                reader.ReadUE();  // long_term_frame_idx
                break;
            default:
                break;
        }
    }
}

}  // namespace SPL_H264
