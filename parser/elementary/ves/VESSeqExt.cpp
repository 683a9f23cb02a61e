/*
 * Decodes the MPEG-2 sequence extension and translates its packed profile and level byte into this
 * class's own codes. Parse reads the raw fields first, then has ProfileAndLevelOf derive profile
 * and level from the indication. The size and rate extensions are stored as coded and not merged
 * with the sequence header's values.
 */
#include "parser/elementary/ves/VESSeqExt.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VES {

namespace {

constexpr int32_t kMinimumSize = 9;
constexpr uint8_t kEscapeBit = 0x80;

// The coded numbers fall as the level rises (10 is low, 4 is high), whereas the Level codes rise
// with it, so a table is needed instead of a cast.
uint32_t LevelOfNibble(uint8_t nibble) {
    switch (nibble) {
        case 4: return VESSeqExt::kLevelHigh;
        case 6: return VESSeqExt::kLevelHigh1440;
        case 8: return VESSeqExt::kLevelMain;
        case 10: return VESSeqExt::kLevelLow;
        case 5: return VESSeqExt::kLevel5;
        default: return VESSeqExt::kLevelNone;
    }
}

uint32_t ProfileOfBits(uint8_t bits) {
    switch (bits) {
        case 1: return VESSeqExt::kProfileHigh;
        case 2: return VESSeqExt::kProfileSpatiallyScalable;
        case 3: return VESSeqExt::kProfileSnrScalable;
        case 4: return VESSeqExt::kProfileMain;
        case 5: return VESSeqExt::kProfileSimple;
        default: return VESSeqExt::kProfileNone;
    }
}

}  // namespace

bool VESSeqExt::IsStartCode(const uint8_t* data) { return IsExtensionOf(data, kSequenceExtensionId); }

// With the top bit clear, bits 4 to 6 give the profile and the low nibble the level: 0x48 yields 4
// and 8, main profile at main level.
void VESSeqExt::ProfileAndLevelOf(uint8_t indication, uint32_t* profileOut, uint32_t* levelOut) {
    uint32_t p = kProfileNone;
    uint32_t l = kLevelNone;
    if ((indication & kEscapeBit) != 0) {
        // With the escape bit set the byte is matched as a whole, not split; a value not listed
        // leaves both results at None.
        switch (indication) {
            case 0x82: p = kProfile422; l = kLevelHigh; break;
            case 0x85: p = kProfile422; l = kLevelMain; break;
            case 0x8A: p = kProfileMultiView; l = kLevelHigh; break;
            case 0x8B: p = kProfileMultiView; l = kLevelHigh1440; break;
            case 0x8D: p = kProfileMultiView; l = kLevelMain; break;
            case 0x8E: p = kProfileMultiView; l = kLevelLow; break;
            default: break;
        }
    } else {
        p = ProfileOfBits(static_cast<uint8_t>((indication >> 4) & 7));
        l = LevelOfNibble(static_cast<uint8_t>(indication & 0x0F));
        // Level 5 implies the main profile whatever the profile bits say: 0x15 would give the high
        // profile by its bits but ends as main.
        if (l == kLevel5) {
            p = kProfileMain;
        }
    }
    *profileOut = p;
    *levelOut = l;
}

bool VESSeqExt::Parse(const uint8_t* data, int32_t size, bool /*strict*/) {
    Reset();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    reader.SkipBits(4);
    profile_and_level_indication = static_cast<uint8_t>(reader.ReadBits(8));
    progressive_sequence = static_cast<uint8_t>(reader.ReadBits(1));
    chroma_format = static_cast<uint8_t>(reader.ReadBits(2));
    // Each is the top two bits of a 14-bit size whose lower 12 bits are in the sequence header.
    horizontal_size_extension = static_cast<uint8_t>(reader.ReadBits(2));
    vertical_size_extension = static_cast<uint8_t>(reader.ReadBits(2));
    bit_rate_extension = static_cast<uint16_t>(reader.ReadBits(12));
    marker_bit = static_cast<uint8_t>(reader.ReadBits(1));
    // A zero marker is refused even when strict is false, and before profile and level are
    // derived.
    if (marker_bit == 0) {
        return false;
    }
    vbv_buffer_size_extension = static_cast<uint8_t>(reader.ReadBits(8));
    low_delay = static_cast<uint8_t>(reader.ReadBits(1));
    frame_rate_extension_n = static_cast<uint8_t>(reader.ReadBits(2));
    frame_rate_extension_d = static_cast<uint8_t>(reader.ReadBits(5));

    ProfileAndLevelOf(profile_and_level_indication, &profile, &level);
    if (chroma_format != 0) {
        chromaFormat = chroma_format;
    }
    // The fields take 48 bits, 6 bytes after the start code, so a buffer of just the minimum size
    // runs out at low_delay and fails here.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_VES
