/*
 * Decodes the MPEG-2 picture coding extension. Parse checks size, start code and identifier, reads
 * the fields in coded order, and sets the valid flag only when the reader reports no overrun.
 */
#include "parser/elementary/ves/VESPictureCodingExt.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VES {

namespace {

constexpr int32_t kMinimumSize = 8;

uint8_t Read(SPL::BitstreamReader& reader, uint32_t bits) { return static_cast<uint8_t>(reader.ReadBits(bits)); }

}  // namespace

bool VESPictureCodingExt::IsStartCode(const uint8_t* data) { return IsExtensionOf(data, kPictureCodingExtensionId); }

bool VESPictureCodingExt::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    reader.SkipBits(4);
    // The first index is the direction (0 forward, 1 backward), the second the component (0
    // horizontal, 1 vertical).
    f_code[0][0] = Read(reader, 4);
    f_code[0][1] = Read(reader, 4);
    f_code[1][0] = Read(reader, 4);
    f_code[1][1] = Read(reader, 4);
    intra_dc_precision = Read(reader, 2);
    picture_structure = Read(reader, 2);
    top_field_first = Read(reader, 1);
    frame_pred_frame_dct = Read(reader, 1);
    concealment_motion_vectors = Read(reader, 1);
    q_scale_type = Read(reader, 1);
    intra_vlc_format = Read(reader, 1);
    alternate_scan = Read(reader, 1);
    repeat_first_field = Read(reader, 1);
    chroma_420_type = Read(reader, 1);
    progressive_frame = Read(reader, 1);
    composite_display_flag = Read(reader, 1);
    if (composite_display_flag != 0) {
        v_axis = Read(reader, 1);
        field_sequence = Read(reader, 3);
        sub_carrier = Read(reader, 1);
        burst_amplitude = Read(reader, 7);
        sub_carrier_phase = Read(reader, 8);
    }
    // The size check above does not cover every field. Up to composite_display_flag there are 34
    // bits, and the composite group adds 20: 54 bits, or 7 bytes after the start code. A buffer
    // that ends before the fields it announces is refused here.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VES
