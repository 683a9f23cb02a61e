/*
 * Reads the sequence header field by field from the bits after its start code, giving up at the
 * first value it does not support. Codes for aspect ratio and frame rate are translated through
 * small tables, and the frame duration is later computed from the translated rate.
 */
#include "parser/elementary/avs/AVSSeqHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AVS {

namespace {

constexpr int32_t kStartCodeSize = 4;
constexpr uint16_t kMaxWidth = 1920;
constexpr uint16_t kMaxHeight = 1152;

bool IsKnownLevel(uint8_t level) {
    switch (level) {
        case 0x10:
        case 0x11:
        case 0x20:
        case 0x22:
        case 0x40:
        case 0x41:
        case 0x42: return true;
        default: return false;
    }
}

// frame_rate_code 1 to 8, each the nearest single-precision value (the
// frame rates of the stored media types are kept in that precision).
constexpr float kFrameRates[] = {23.976f, 24.0f, 25.0f, 29.97f, 30.0f, 50.0f, 59.94f, 60.0f};

struct Aspect {
    uint8_t width;
    uint8_t height;
};
// aspect_ratio 1 to 4.
constexpr Aspect kAspects[] = {{1, 1}, {4, 3}, {16, 9}, {2, 1}};

}  // namespace

// Fields are stored as they are read, so after a failure the earlier ones keep their new values;
// only the valid flag tells whether the whole header was accepted.
bool AVSSeqHdr::Parse(const uint8_t* data, int32_t size) {
    *this = AVSSeqHdr();
    header_length = kStartCodeSize;
    if (data == nullptr || size < kStartCodeSize || data[0] != 0 || data[1] != 0 || data[2] != 1 ||
        data[3] != kStartCode) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + kStartCodeSize, size - kStartCodeSize);
    profile_id = static_cast<uint8_t>(reader.ReadBits(8));
    level_id = static_cast<uint8_t>(reader.ReadBits(8));
    if (profile_id != kProfileJizhun || !IsKnownLevel(level_id)) {
        return false;
    }
    progressive_sequence = static_cast<uint8_t>(reader.ReadBits(1));
    horizontal_size = static_cast<uint16_t>(reader.ReadBits(14));
    vertical_size = static_cast<uint16_t>(reader.ReadBits(14));
    // The 14-bit fields reach 16383, so the limits do cut off codable sizes. Zero passes.
    if (horizontal_size > kMaxWidth || vertical_size > kMaxHeight) {
        return false;
    }
    chroma_format = static_cast<uint8_t>(reader.ReadBits(2));
    sample_precision = static_cast<uint8_t>(reader.ReadBits(3));
    aspect_ratio = static_cast<uint8_t>(reader.ReadBits(4));
    // Other codes are not an error: the aspect stays at its initial 1 to 1, while aspect_ratio
    // keeps the code itself.
    if (aspect_ratio >= 1 && aspect_ratio <= 4) {
        aspect_width = kAspects[aspect_ratio - 1].width;
        aspect_height = kAspects[aspect_ratio - 1].height;
    }
    frame_rate_code = static_cast<uint8_t>(reader.ReadBits(4));
    frame_rate =
        frame_rate_code >= 1 && frame_rate_code <= 8 ? static_cast<double>(kFrameRates[frame_rate_code - 1]) : 0.0;
    // The two parts of the bit rate, 18 and 12 bits, are kept apart and not joined here.
    bit_rate_lower = reader.ReadBits(18);
    reader.SkipBits(1);  // marker_bit
    bit_rate_upper = static_cast<uint16_t>(reader.ReadBits(12));
    low_delay = static_cast<uint8_t>(reader.ReadBits(1));
    reader.SkipBits(1);  // marker_bit
    bbv_buffer_size = reader.ReadBits(18);
    reader.SkipBits(3);  // reserved_bits
    // One test covers all the reads above: they take 112 bits, so 14 bytes must follow the start
    // code.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

uint32_t AVSSeqHdr::GetAvgTimePerFrame() const {
    // Keeps the division below from a zero rate.
    if (!HasFrameRate()) {
        return 0;
    }
    // 25 frames per second give 400000; 60 give 166666, the fraction being dropped.
    return static_cast<uint32_t>(10'000'000.0 / frame_rate);
}

}  // namespace SPL_AVS
