#pragma once
// Start-code values of MPEG-4 Part 2 video (the byte after 00 00 01).

#include <cstdint>

namespace SPL_MPEG4 {

constexpr uint8_t kVideoObjectFirst = 0x00;
constexpr uint8_t kVideoObjectLast = 0x1F;
constexpr uint8_t kVideoObjectLayerFirst = 0x20;
constexpr uint8_t kVideoObjectLayerLast = 0x2F;
constexpr uint8_t kVisualObjectSequenceStart = 0xB0;
constexpr uint8_t kUserDataStart = 0xB2;
constexpr uint8_t kGroupOfVopStart = 0xB3;
constexpr uint8_t kVisualObjectStart = 0xB5;
constexpr uint8_t kVopStart = 0xB6;

// data holds at least 4 bytes.
inline bool IsStartCodePrefix(const uint8_t* data) { return data[0] == 0 && data[1] == 0 && data[2] == 1; }

inline bool IsStartCodeIn(const uint8_t* data, uint8_t first, uint8_t last) {
    return IsStartCodePrefix(data) && data[3] >= first && data[3] <= last;
}

}  // namespace SPL_MPEG4
