/*
 * Decodes the MPEG-1/2 picture header, whose length depends on the picture type it carries. Parse
 * reads the common fields, then the motion-vector fields of that type, and rejects unknown types
 * before the record becomes valid.
 */
#include "parser/elementary/ves/VESPictureHdr.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VES {

namespace {

constexpr int32_t kMinimumSize = 7;

}  // namespace

bool VESPictureHdr::IsStartCode(const uint8_t* data) { return IsStartCodeOf(data, kPictureStartCode); }

bool VESPictureHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    pictureType = kPictureNone;
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    temporal_reference = static_cast<uint16_t>(reader.ReadBits(10));
    picture_coding_type = static_cast<uint8_t>(reader.ReadBits(3));
    vbv_delay = static_cast<uint16_t>(reader.ReadBits(16));
    if (picture_coding_type == kPictureP || picture_coding_type == kPictureB) {
        full_pel_forward_vector = static_cast<uint8_t>(reader.ReadBits(1));
        forward_f_code = static_cast<uint8_t>(reader.ReadBits(3));
    }
    if (picture_coding_type == kPictureB) {
        full_pel_backward_vector = static_cast<uint8_t>(reader.ReadBits(1));
        backward_f_code = static_cast<uint8_t>(reader.ReadBits(3));
    }
    // The 3-bit field can also hold 0 and 5 to 7; for these pictureType stays kPictureNone.
    if (picture_coding_type < kPictureI || picture_coding_type > kPictureD) {
        return false;
    }
    pictureType = picture_coding_type;
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VES
