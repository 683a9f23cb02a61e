/*
 * Reads a picture parameter set in syntax order, either behind a start code or from a bare NAL
 * unit. Parse strips the start code and hands over to ParseNalUnit, which checks the header byte,
 * runs ParseRbsp over the rest and only then sets the header valid. Every field's position depends
 * on the ones before it, so no read can be moved or dropped. cut_ separates input that ended too
 * early from input that is wrong.
 */
#include "parser/elementary/h264/H264HdrPictParSet.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/ParserHelpers.h"

namespace SPL_H264 {

bool H264HdrPictParSet::IsStartCode(const uint8_t* data, int32_t size) {
    return IsStartCodeOfType(data, size, kNalPPS, startCodeLength);
}

bool H264HdrPictParSet::Parse(const uint8_t* data, int32_t size) {
    Reset();
    // Cleared here as well, because a failed start code test returns before ParseNalUnit can do
    // it.
    cut_ = false;
    return ParseBehindStartCode(*this, data, size,
                                [this](const uint8_t* nal, int32_t nalSize) { return ParseNalUnit(nal, nalSize); });
}

bool H264HdrPictParSet::ParseNalUnit(const uint8_t* nal, int32_t size) {
    Reset();
    // A bare unit has no start code; ParseBehindStartCode puts the real length back afterwards.
    startCodeLength = 0;
    cut_ = false;
    if (!ReadNalHeaderOfType(nal, size, kNalPPS, nal_ref_idc, nal_unit_type)) {
        return false;
    }
    SPL::BitstreamReader reader(true);
    reader.Init(nal + 1, size - 1);
    const bool parsed = ParseRbsp(reader);
    // The earlier value is kept because SkipSliceGroupMap can find the data too short without
    // reading past the end.
    cut_ = cut_ || reader.IsPastPayload();
    if (!parsed || reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool H264HdrPictParSet::ParseRbsp(SPL::BitstreamReader& reader) {
    pic_parameter_set_id = reader.ReadUE();
    seq_parameter_set_id = reader.ReadUE();
    entropy_coding_mode_flag = static_cast<uint8_t>(reader.ReadBit());
    bottom_field_pic_order_in_frame_present_flag = static_cast<uint8_t>(reader.ReadBit());
    num_slice_groups_minus1 = reader.ReadUE();
    // A value of 0 means one slice group, for which no map is present.
    if (num_slice_groups_minus1 > 0 && !SkipSliceGroupMap(reader)) {
        return false;
    }
    num_ref_idx_l0_default_active_minus1 = reader.ReadUE();
    num_ref_idx_l1_default_active_minus1 = reader.ReadUE();
    weighted_pred_flag = static_cast<uint8_t>(reader.ReadBit());
    weighted_bipred_idc = static_cast<uint8_t>(reader.ReadBits(2));
    pic_init_qp_minus26 = reader.ReadSE();
    pic_init_qs_minus26 = reader.ReadSE();
    chroma_qp_index_offset = reader.ReadSE();
    deblocking_filter_control_present_flag = static_cast<uint8_t>(reader.ReadBit());
    constrained_intra_pred_flag = static_cast<uint8_t>(reader.ReadBit());
    redundant_pic_cnt_present_flag = static_cast<uint8_t>(reader.ReadBit());
    return true;
}

bool H264HdrPictParSet::SkipSliceGroupMap(SPL::BitstreamReader& reader) {
    // Counts beyond the standard's limits are refused rather than looped over.
    if (num_slice_groups_minus1 > kMaxSliceGroupsMinus1) {
        return false;
    }
    const uint32_t mapType = reader.ReadUE();
    if (mapType > kMaxSliceGroupMapType) {
        return false;
    }
    slice_group_map_type = static_cast<uint8_t>(mapType);
    switch (mapType) {
        case 0:
            // One run per group, so the bound is inclusive: a value of 2 reads three runs. The
            // overrun test ends the loop early on short input.
            for (uint32_t group = 0; group <= num_slice_groups_minus1 && !reader.IsOverrun(); ++group) {
                reader.ReadUE();  // run_length_minus1
            }
            break;
        case 2:
            // The last group takes what the rectangles leave over, so it has none of its own: a
            // value of 2 reads two pairs.
            for (uint32_t group = 0; group < num_slice_groups_minus1 && !reader.IsOverrun(); ++group) {
                reader.ReadUE();  // top_left
                reader.ReadUE();  // bottom_right
            }
            break;
        case 3:
        case 4:
        case 5:
            slice_group_change_direction_flag = static_cast<uint8_t>(reader.ReadBit());
            slice_group_change_rate_minus1 = reader.ReadUE();
            break;
        case 6: {
            pic_size_in_map_units_minus1 = reader.ReadUE();
            // The field is one less than the count, so 139263 is the largest value accepted.
            if (pic_size_in_map_units_minus1 >= kMaxPicSizeInMapUnits) {
                return false;
            }
            const uint32_t bits = SPL::BitWidthOf(num_slice_groups_minus1 + 1);
            const uint64_t total = (static_cast<uint64_t>(pic_size_in_map_units_minus1) + 1) * bits;
            // Checking the whole map first avoids a long loop over bits that are not there.
            if (total > static_cast<uint64_t>(reader.GetBitsLeft())) {
                cut_ = true;  // slice_group_id values beyond the bytes given
                return false;
            }
            for (uint32_t unit = 0; unit <= pic_size_in_map_units_minus1; ++unit) {
                reader.SkipBits(bits);
            }
            break;
        }
        // Only type 1 arrives here, and it carries no parameters.
        default:
            break;
    }
    return !reader.IsOverrun();
}

}  // namespace SPL_H264
