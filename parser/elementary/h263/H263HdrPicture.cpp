/*
 * Parse resets the object, then walks the picture header bit by bit, with each helper leaving the
 * reader where the next one starts. The source format in PTYPE decides the path: a standard format
 * is followed by the baseline mode bits, the extended marker by PLUSPTYPE and possibly custom size
 * and clock fields. A failure can leave fields partly filled, but the header is not marked valid.
 * The getters derive picture size and duration from the stored codes.
 */
#include "parser/elementary/h263/H263HdrPicture.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_H263 {

namespace {

// The start code and TR use 30 of these 40 bits; a longer header that is cut is caught by the
// overrun test in Parse.
constexpr int32_t kMinimumSize = 5;
constexpr uint32_t kStartCodeBits = 22;
constexpr uint8_t kExtendedPar = 15;

// Luma sizes of source formats 1 (sub-QCIF) to 5 (16CIF).
constexpr uint32_t kWidths[] = {128, 176, 352, 704, 1408};
constexpr uint32_t kHeights[] = {96, 144, 288, 576, 1152};

bool IsStandardFormat(uint8_t format) { return format >= H263HdrPicture::kSubQCIF && format <= H263HdrPicture::k16CIF; }

uint8_t Bits(SPL::BitstreamReader& reader, uint32_t n) { return static_cast<uint8_t>(reader.ReadBits(n)); }

}  // namespace

// The code is 22 bits long, so the mask drops the low two bits of the third byte, which already
// belong to TR.
bool H263HdrPicture::IsStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && (p[2] & 0xFC) == 0x80; }

bool H263HdrPicture::Parse(const uint8_t* data, int32_t size) {
    *this = H263HdrPicture();
    if (data == nullptr || size < kMinimumSize || !IsStartCode(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(kStartCodeBits);
    TR = Bits(reader, 8);
    if (!ParsePType(reader)) {
        return false;
    }
    if (source_format == kExtendedPType && !ParsePlusPType(reader)) {
        return false;
    }
    // CPM follows PQUANT in a baseline header but PLUSPTYPE in an extended one; both paths must
    // have left the reader exactly here.
    const uint8_t cpm = Bits(reader, 1);
    if (cpm != 0) {
        reader.SkipBits(2);  // PSBI
    }
    if (HasOptionalPType() && !ParseCustomFormat(reader)) {
        return false;
    }
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool H263HdrPicture::ParsePType(SPL::BitstreamReader& reader) {
    // PTYPE bit 1 is always 1 and bit 2 always 0, which tells H.263 from H.261.
    if (Bits(reader, 1) != 1 || Bits(reader, 1) != 0) {
        return false;
    }
    split_screen_indicator = Bits(reader, 1);
    document_camera_indicator = Bits(reader, 1);
    full_picture_freeze_release = Bits(reader, 1);
    source_format = Bits(reader, 3);
    // Format 0 is forbidden, and a custom format may be named only by the extended source format
    // field.
    if (source_format == 0 || source_format == kCustomFormat) {
        return false;
    }
    if (source_format != kExtendedPType) {
        picture_coding_type = Bits(reader, 1);
        unrestricted_motion_vector_mode = Bits(reader, 1);
        syntax_based_arithmetic_coding_mode = Bits(reader, 1);
        advanced_prediction_mode = Bits(reader, 1);
        pb_frames_mode = Bits(reader, 1);
        pictureType = picture_coding_type == 0 ? kPictureI : kPictureP;
        // Skipped only on this path, as an extended header does not carry PQUANT before CPM.
        reader.SkipBits(5);  // PQUANT
    }
    return true;
}

bool H263HdrPicture::ParsePlusPType(SPL::BitstreamReader& reader) {
    UFEP = Bits(reader, 3);
    // With any other UFEP value no OPPTYPE is read, and its fields keep the values of a fresh
    // object.
    if (UFEP == 1) {
        extended_source_format = Bits(reader, 3);
        custom_PCF = Bits(reader, 1);
        UMV = Bits(reader, 1);
        SAC = Bits(reader, 1);
        AP = Bits(reader, 1);
        AIC = Bits(reader, 1);
        DF = Bits(reader, 1);
        SS = Bits(reader, 1);
        RPS = Bits(reader, 1);
        ISD = Bits(reader, 1);
        AIV = Bits(reader, 1);
        MQ = Bits(reader, 1);
        // OPPTYPE ends in the bits 1 000.
        if (Bits(reader, 1) != 1 || Bits(reader, 3) != 0) {
            return false;
        }
    }
    picture_type_code = Bits(reader, 3);
    RPR = Bits(reader, 1);
    RRU = Bits(reader, 1);
    rounding_type = Bits(reader, 1);
    // Codes 0 to 5 become types 1 to 6; codes 6 and 7 become kPictureOther.
    pictureType = picture_type_code <= 5 ? picture_type_code + 1u : kPictureOther;
    // MPPTYPE ends in the bits 00 1.
    return Bits(reader, 2) == 0 && Bits(reader, 1) == 1;
}

bool H263HdrPicture::ParseCustomFormat(SPL::BitstreamReader& reader) {
    if (extended_source_format == kCustomFormat) {
        pixel_aspect_ratio_code = Bits(reader, 4);
        picture_width_indication = static_cast<uint16_t>(reader.ReadBits(9));
        // A fixed 1 bit separates width and height; without reading it the height would be off by
        // one bit.
        if (Bits(reader, 1) != 1) {
            return false;
        }
        picture_height_indication = static_cast<uint16_t>(reader.ReadBits(9));
        // Only this code is followed by an explicit 8-bit width and height of the pixel aspect
        // ratio.
        if (pixel_aspect_ratio_code == kExtendedPar) {
            PAR_width = Bits(reader, 8);
            PAR_height = Bits(reader, 8);
        }
    }
    if (custom_PCF != 0) {
        clock_conversion_code = Bits(reader, 1);
        clock_divisor = Bits(reader, 7);
    }
    return true;
}

// A standard format in PTYPE wins over the extended field. The result 0 means that this header
// does not tell the size, and GetWidth and GetHeight then return 0.
uint8_t H263HdrPicture::EffectiveSourceFormat() const {
    if (IsStandardFormat(source_format)) {
        return source_format;
    }
    return HasOptionalPType() ? extended_source_format : 0;
}

uint32_t H263HdrPicture::GetWidth() const {
    const uint8_t format = EffectiveSourceFormat();
    if (IsStandardFormat(format)) {
        return kWidths[format - 1];
    }
    // The width code counts units of four pixels minus one: 87 gives 352.
    return format == kCustomFormat ? (picture_width_indication + 1u) * 4u : 0;
}

uint32_t H263HdrPicture::GetHeight() const {
    const uint8_t format = EffectiveSourceFormat();
    if (IsStandardFormat(format)) {
        return kHeights[format - 1];
    }
    // Unlike the width, the height code has no offset: 72 gives 288.
    return format == kCustomFormat ? picture_height_indication * 4u : 0;
}

uint32_t H263HdrPicture::GetAvgTimePerFrame() const {
    // A zero divisor would yield a duration of 0, so it takes the default as well.
    if (!HasOptionalPType() || custom_PCF == 0 || clock_divisor == 0) {
        return kDefaultAvgTimePerFrame;
    }
    // The picture clock is 1,800,000 / (divisor x (1000 or 1001)) Hz; one
    // picture lasts 10,000,000 / clock, taken exactly rather than through a
    // clock rounded to whole hertz (which would make 29.97 Hz into 29).
    const uint64_t factor = clock_conversion_code != 0 ? 1001 : 1000;
    // Multiplying first keeps the precision and needs 64 bits. Divisor 60 with factor 1001 gives
    // 333666, the fraction being dropped.
    return static_cast<uint32_t>(uint64_t{10'000'000} * clock_divisor * factor / 1'800'000);
}

}  // namespace SPL_H263
