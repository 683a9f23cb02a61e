#pragma once
// sequence_header (00 00 01 B0) of AVS video (GB/T 20090.2, Jizhun profile).

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_AVS {

class AVSSeqHdr : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kStartCode = 0xB0;
    static constexpr uint8_t kProfileJizhun = 0x20;

    // data points at the 00 00 01 B0. All fields start from their initial
    // values. Fails for another profile, an unknown level, a picture larger
    // than 1920 x 1152, or a header longer than size.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // 10,000,000 / frame rate in 100-ns units, truncated; 0 when the frame
    // rate is unknown (frame_rate_code 0 or 9 to 15).
    uint32_t GetAvgTimePerFrame() const;
    bool HasFrameRate() const { return frame_rate > 0.0; }

    // The start code's 4 bytes.
    uint8_t header_length = 0;
    // Frames per second from frame_rate_code; 0.0 when the code names none.
    double frame_rate = 25.0;
    // The display aspect ratio from aspect_ratio 1 to 4.
    uint8_t aspect_width = 1;
    uint8_t aspect_height = 1;
    uint8_t profile_id = 0;
    uint8_t level_id = 0;
    uint8_t progressive_sequence = 0;
    uint16_t horizontal_size = 0;
    uint16_t vertical_size = 0;
    uint8_t chroma_format = 0;
    uint8_t sample_precision = 0;
    uint8_t aspect_ratio = 0;
    uint8_t frame_rate_code = 0;
    uint32_t bit_rate_lower = 0;
    // The rest of the header after its marker bits.
    uint16_t bit_rate_upper = 0;
    uint8_t low_delay = 0;
    uint32_t bbv_buffer_size = 0;
};

}  // namespace SPL_AVS
