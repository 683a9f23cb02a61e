#pragma once
// The picture header of ITU-T H.263 video: PSC, TR and PTYPE, with the
// extended PLUSPTYPE form (OPPTYPE, MPPTYPE, custom picture format and
// custom picture clock frequency) of H.263 version 2.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL {
class BitstreamReader;
}

namespace SPL_H263 {

class H263HdrPicture : public SPL::BaseHeaderSimple {
public:
    // pictureType values.
    enum PictureType : uint32_t {
        kPictureOther = 0,
        kPictureI = 1,
        kPictureP = 2,
        kPictureImprovedPB = 3,
        kPictureB = 4,
        kPictureEI = 5,
        kPictureEP = 6,
    };
    // source_format and extended_source_format values.
    static constexpr uint8_t kSubQCIF = 1;
    static constexpr uint8_t kQCIF = 2;
    static constexpr uint8_t kCIF = 3;
    static constexpr uint8_t k4CIF = 4;
    static constexpr uint8_t k16CIF = 5;
    static constexpr uint8_t kCustomFormat = 6;
    static constexpr uint8_t kExtendedPType = 7;
    // The frame duration (100 ns) when the stream gives no picture clock of
    // its own: the standard 30000/1001 Hz.
    static constexpr uint32_t kDefaultAvgTimePerFrame = 333666;

    // data points at the picture start code. All fields start from their
    // initial values, so nothing of an earlier header survives a parse.
    // Fails for a broken PTYPE, a forbidden or reserved source format, a wrong
    // marker bit, or a header longer than size.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The 22-bit picture start code 0000 0000 0000 0000 1000 00 at p; p holds
    // at least 3 bytes.
    static bool IsStartCode(const uint8_t* p);

    // Luma width and height in pixels; 0 when the header gives no format.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    // 100-ns units: from the custom picture clock frequency when the header
    // carries one, else kDefaultAvgTimePerFrame. Never 0.
    uint32_t GetAvgTimePerFrame() const;

    uint8_t TR = 0;
    uint8_t split_screen_indicator = 0;
    uint8_t document_camera_indicator = 0;
    uint8_t full_picture_freeze_release = 0;
    uint8_t source_format = 0;
    uint8_t picture_coding_type = 0;
    uint8_t unrestricted_motion_vector_mode = 0;
    uint8_t syntax_based_arithmetic_coding_mode = 0;
    uint8_t advanced_prediction_mode = 0;
    uint8_t pb_frames_mode = 0;
    // PLUSPTYPE.
    uint8_t UFEP = 0;
    // OPPTYPE, present when UFEP is 1.
    uint8_t extended_source_format = 0;
    uint8_t custom_PCF = 0;
    uint8_t UMV = 0;
    uint8_t SAC = 0;
    uint8_t AP = 0;
    uint8_t AIC = 0;
    uint8_t DF = 0;
    uint8_t SS = 0;
    uint8_t RPS = 0;
    uint8_t ISD = 0;
    uint8_t AIV = 0;
    uint8_t MQ = 0;
    // MPPTYPE.
    uint8_t picture_type_code = 0;
    uint8_t RPR = 0;
    uint8_t RRU = 0;
    uint8_t rounding_type = 0;
    // CPFMT and EPAR, present with the custom source format.
    uint8_t pixel_aspect_ratio_code = 0;
    uint16_t picture_width_indication = 0;
    uint16_t picture_height_indication = 0;
    uint8_t PAR_width = 0;
    uint8_t PAR_height = 0;
    // CPCFC, present with a custom picture clock frequency.
    uint8_t clock_conversion_code = 0;
    uint8_t clock_divisor = 0;

    uint32_t pictureType = kPictureOther;

private:
    // Each reads its part of the header; false for a value that cannot be.
    bool ParsePType(SPL::BitstreamReader& reader);
    bool ParsePlusPType(SPL::BitstreamReader& reader);
    bool ParseCustomFormat(SPL::BitstreamReader& reader);
    bool HasOptionalPType() const { return source_format == kExtendedPType && UFEP == 1; }
    // The source format that decides the picture size: the extended one in a
    // PLUSPTYPE header with OPPTYPE, else the PTYPE one (0 when none).
    uint8_t EffectiveSourceFormat() const;
};

}  // namespace SPL_H263
