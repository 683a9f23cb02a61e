/*
 * Decodes the MPEG-1/2 sequence header and derives picture size, frame rate, frame period and bit
 * rate from its coded fields. Parse steps over an intra matrix without storing it, because one
 * more flag follows it. The aspect code is read in two ways: as a pel ratio from the table, and as
 * a whole-number ratio by the two getters.
 */
#include "parser/elementary/ves/VESSeqHdr.h"

#include "parser/elementary/ves/VESStartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_VES {

namespace {

// Start code and 64 bits of fixed fields, the flag after the intra matrix included.
constexpr int32_t kMinimumSize = 12;
// Start code, the fixed fields and the 64 bytes of the intra matrix.
constexpr int32_t kMinimumSizeWithIntraMatrix = 76;
constexpr uint32_t kMatrixBits = 64 * 8;

// Indexed directly by aspect_ratio_information; entry 0 only fills the place of a code that Parse
// refuses.
constexpr double kPelAspectRatios[15] = {0.0,    1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                         0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015};

}  // namespace

bool VESSeqHdr::IsStartCode(const uint8_t* data) { return IsStartCodeOf(data, kSequenceHeaderCode); }

// Codes 0 and 9 to 15 fall back to 25, so the result is never 0 and FramePeriodOf can divide by
// it.
double VESSeqHdr::FrameRateOf(uint8_t frameRateCode) {
    switch (frameRateCode) {
        case 1: return 23.976;
        case 2: return 24.0;
        case 3: return 25.0;
        case 4: return 29.97;
        case 5: return 30.0;
        case 6: return 50.0;
        case 7: return 59.94;
        case 8: return 60.0;
        default: return 25.0;
    }
}

// Period in 100-ns units, rounded to the nearest: 29.97 gives 333667 and 25 gives 400000. rate
// must not be 0.
int64_t VESSeqHdr::FramePeriodOf(double rate) { return static_cast<int64_t>(10000000.0 / rate + 0.5); }

bool VESSeqHdr::Parse(const uint8_t* data, int32_t size, bool /*strict*/) {
    Reset();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, size - 4);
    horizontal_size_value = static_cast<uint16_t>(reader.ReadBits(12));
    vertical_size_value = static_cast<uint16_t>(reader.ReadBits(12));
    aspect_ratio_information = static_cast<uint8_t>(reader.ReadBits(4));
    frame_rate_code = static_cast<uint8_t>(reader.ReadBits(4));
    bit_rate_value = reader.ReadBits(18);
    marker_bit = static_cast<uint8_t>(reader.ReadBits(1));
    if (marker_bit == 0) {
        return false;
    }
    vbv_buffer_size_value = static_cast<uint16_t>(reader.ReadBits(10));
    constrained_parameters_flag = static_cast<uint8_t>(reader.ReadBits(1));
    load_intra_quantiser_matrix = static_cast<uint8_t>(reader.ReadBits(1));
    if (load_intra_quantiser_matrix != 0) {
        if (size < kMinimumSizeWithIntraMatrix) {
            return false;
        }
        // The matrix starts after 63 bits, off a byte boundary, so it is skipped by bits: 16 steps
        // of 32.
        for (uint32_t skipped = 0; skipped < kMatrixBits; skipped += 32) {
            reader.SkipBits(32);
        }
    }
    load_non_intra_quantiser_matrix = static_cast<uint8_t>(reader.ReadBits(1));

    frameRate = FrameRateOf(frame_rate_code);
    framePeriod = FramePeriodOf(frameRate);
    // Keeps the table index in range; the 4-bit code could also be 0 or 15.
    if (aspect_ratio_information < 1 || aspect_ratio_information > 14) {
        return false;
    }
    aspectRatio = kPelAspectRatios[aspect_ratio_information];
    // The field counts units of 400 bit/s: 15000 stands for 6000000. The largest 18-bit value
    // still fits 32 bits after the multiplication.
    bitRate = bit_rate_value * 400;
    width = horizontal_size_value;
    height = vertical_size_value;
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

// Pairs with GetAspectRatioY on the same code: 2 gives 4:3, 3 gives 16:9, 4 gives 2:1, and other
// codes 1:1.
uint32_t VESSeqHdr::GetAspectRatioX() const {
    switch (aspect_ratio_information) {
        case 2: return 4;
        case 3: return 16;
        case 4: return 2;
        default: return 1;
    }
}

uint32_t VESSeqHdr::GetAspectRatioY() const {
    switch (aspect_ratio_information) {
        case 2: return 3;
        case 3: return 9;
        default: return 1;
    }
}

}  // namespace SPL_VES
