#pragma once
// The start codes of VC-1 video carried with start codes (SMPTE 421M annex E).

#include <cstdint>

namespace SPL_VC1 {

constexpr int32_t kStartCodeSize = 4;
constexpr uint8_t kSequenceStartCode = 0x0F;
constexpr uint8_t kEntryPointStartCode = 0x0E;
constexpr uint8_t kFrameStartCode = 0x0D;

// 00 00 01 code at data, which holds size bytes.
inline bool IsStartCodeOf(const uint8_t* data, int32_t size, uint8_t code) {
    return data != nullptr && size >= kStartCodeSize && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == code;
}

}  // namespace SPL_VC1
