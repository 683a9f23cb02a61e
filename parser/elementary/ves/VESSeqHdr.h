#pragma once
// sequence_header (00 00 01 B3) of MPEG-1/2 video, with the frame rate, frame
// period, pel aspect ratio and bit rate it implies.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_VES {

class VESSeqHdr : public SPL::BaseHeaderSimple {
public:
    // data points at the 00 00 01 B3; size is the bytes available from there.
    // strict is accepted for symmetry with the other records; nothing here
    // depends on it.
    virtual bool Parse(const uint8_t* data, int32_t size, bool strict);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    double GetFrameRate() const { return frameRate; }
    // Display aspect ratio as whole numbers: 1:1, 4:3, 16:9 or 2:1 for
    // aspect_ratio_information 1 to 4, 1:1 for any other code.
    uint32_t GetAspectRatioX() const;
    uint32_t GetAspectRatioY() const;

    // Frames per second for a frame_rate_code; the forbidden 0 and the
    // reserved 9 to 15 give 25.
    static double FrameRateOf(uint8_t frameRateCode);
    // 100-ns units per frame at that rate, to the nearest unit.
    static int64_t FramePeriodOf(double frameRate);

    uint16_t horizontal_size_value = 0;
    uint16_t vertical_size_value = 0;
    uint8_t aspect_ratio_information = 0;
    uint8_t frame_rate_code = 0;
    uint32_t bit_rate_value = 0;
    uint16_t vbv_buffer_size_value = 0;
    uint8_t constrained_parameters_flag = 0;
    uint8_t marker_bit = 0;
    uint8_t load_intra_quantiser_matrix = 0;
    uint8_t load_non_intra_quantiser_matrix = 0;

    uint16_t width = 0;
    uint16_t height = 0;
    double frameRate = 0.0;
    // Pel aspect ratio (the MPEG-1 table, also used for MPEG-2 streams).
    double aspectRatio = 0.0;
    int64_t framePeriod = 0;
    // Bits per second: bit_rate_value x 400.
    uint32_t bitRate = 0;
};

}  // namespace SPL_VES
