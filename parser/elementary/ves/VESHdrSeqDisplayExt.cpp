/*
 * Decodes the MPEG-2 sequence display extension from a buffer that begins at its start code.
 * IsStartCode matches the start code and the identifier behind it; Parse then reads the fields in
 * coded order and marks the record valid as its last step.
 */
#include "parser/elementary/ves/VESHdrSeqDisplayExt.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VES {

namespace {

// The start code and 61 bits with the colour fields, rounded up to 8 bytes. Without them 37 bits
// would do, but the same 12 bytes are asked for.
constexpr int32_t kMinimumSize = 12;

}  // namespace

bool VESHdrSeqDisplayExt::IsStartCode(const uint8_t* data) {
    return IsExtensionOf(data, kSequenceDisplayExtensionId);
}

bool VESHdrSeqDisplayExt::Parse(const uint8_t* data, int32_t size, bool strict) {
    Reset();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    reader.SkipBits(4);
    video_format = static_cast<uint8_t>(reader.ReadBits(3));
    colour_description = static_cast<uint8_t>(reader.ReadBits(1));
    if (colour_description != 0) {
        colour_primaries = static_cast<uint8_t>(reader.ReadBits(8));
        transfer_characteristics = static_cast<uint8_t>(reader.ReadBits(8));
        matrix_coefficients = static_cast<uint8_t>(reader.ReadBits(8));
    }
    display_horizontal_size = static_cast<uint16_t>(reader.ReadBits(14));
    marker_bit = static_cast<uint8_t>(reader.ReadBits(1));
    if (strict && marker_bit == 0) {
        return false;
    }
    display_vertical_size = static_cast<uint16_t>(reader.ReadBits(14));
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VES
