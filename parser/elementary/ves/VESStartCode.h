#pragma once
// Start-code tests shared by the MPEG-1/2 video header records.

#include <cstdint>

namespace SPL_VES {

// Start code values (the byte after 00 00 01).
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kUserDataStartCode = 0xB2;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionStartCode = 0xB5;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr uint8_t kGroupStartCode = 0xB8;

// extension_start_code_identifier values (high nibble of the byte after B5).
constexpr uint8_t kSequenceExtensionId = 1;
constexpr uint8_t kSequenceDisplayExtensionId = 2;
constexpr uint8_t kPictureCodingExtensionId = 8;

// data holds at least 4 bytes: 00 00 01 code.
inline bool IsStartCodeOf(const uint8_t* data, uint8_t code) {
    return data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == code;
}

// data holds at least 5 bytes: 00 00 01 B5 and the identifier nibble.
inline bool IsExtensionOf(const uint8_t* data, uint8_t identifier) {
    return IsStartCodeOf(data, kExtensionStartCode) && (data[4] >> 4) == identifier;
}

}  // namespace SPL_VES
