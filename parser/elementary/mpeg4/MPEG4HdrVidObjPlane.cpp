/*
 * Reads a VOP header under the control of its layer, which sets the width of the time increment
 * and decides which optional fields are coded. The full Parse needs a layer that was parsed
 * successfully, since a wrong setting would shift all the fields after it. ParseCodingType needs
 * no layer, because the type directly follows the start code. Both store the type in
 * vop_coding_type and pictureType alike.
 */
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"

#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/framework/BitstreamReader.h"

#include <algorithm>

namespace SPL_MPEG4 {

namespace {

constexpr uint32_t kMaxVopIdBits = 15;
// Start code and the coding type's 2 bits.
constexpr int32_t kCodingTypeSize = 5;

using Layer = MPEG4HdrVidObjLayer;

uint8_t Read(SPL::BitstreamReader& reader, uint32_t bits) { return static_cast<uint8_t>(reader.ReadBits(bits)); }

}  // namespace

bool MPEG4HdrVidObjPlane::IsStartCode(const uint8_t* data) { return IsStartCodeIn(data, kVopStart, kVopStart); }

bool MPEG4HdrVidObjPlane::Parse(const uint8_t*, int32_t) {
    Reset();
    return false;
}

bool MPEG4HdrVidObjPlane::ParseCodingType(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kCodingTypeSize) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(32);
    vop_coding_type = Read(reader, 2);
    pictureType = vop_coding_type;
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool MPEG4HdrVidObjPlane::Parse(const uint8_t* data, int32_t size, const MPEG4HdrVidObjLayer& layer) {
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data) || !layer.IsValid()) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data, size);
    reader.SkipBits(32);
    vop_coding_type = Read(reader, 2);
    pictureType = vop_coding_type;
    modulo_time_base = 0;
    // The bits 1110 give 3. Past the end the reader returns 1, so the overrun test is what ends
    // the loop on truncated data.
    while (!reader.IsOverrun() && reader.ReadBits(1) == 1) {
        ++modulo_time_base;
    }
    if (reader.IsOverrun() || reader.ReadBits(1) == 0) {
        return false;
    }
    vop_time_increment = layer.vopTimeIncrementWidth == 0 ? 0 : reader.ReadBits(layer.vopTimeIncrementWidth);
    if (reader.ReadBits(1) == 0) {
        return false;
    }
    vop_coded = Read(reader, 1);
    if (vop_coded == 0) {
        if (reader.IsOverrun()) {
            return false;
        }
        SetValid(true);
        return true;
    }

    const uint8_t shape = layer.video_object_layer_shape;
    if (layer.newpred_enable != 0) {
        // Three bits wider than the time increment but capped: a width of 5 gives 8 bits, a width
        // of 15 gives 15 and not 18.
        const uint32_t idBits = std::min(layer.vopTimeIncrementWidth + 3, kMaxVopIdBits);
        vop_id = static_cast<uint16_t>(reader.ReadBits(idBits));
        vop_id_for_prediction_indication = Read(reader, 1);
        if (vop_id_for_prediction_indication != 0) {
            vop_id_for_prediction = static_cast<uint16_t>(reader.ReadBits(idBits));
            reader.SkipBits(1);
        }
    }
    // A coded rounding type is 0 or 1, so 0xFF cannot be mistaken for one. The same holds for the
    // 3-bit intra_dc_vlc_thr below.
    vop_rounding_type = kNotCoded;
    if (shape != Layer::kShapeBinaryOnly &&
        (vop_coding_type == kVopP || (vop_coding_type == kVopS && layer.sprite_enable == Layer::kSpriteGmc))) {
        vop_rounding_type = Read(reader, 1);
    }
    if (layer.reduced_resolution_vop_enable != 0 && shape == Layer::kShapeRectangular &&
        (vop_coding_type == kVopI || vop_coding_type == kVopP)) {
        vop_reduced_resolution = Read(reader, 1);
    }
    if (shape != Layer::kShapeRectangular) {
        // Without a rectangular shape the VOP carries its own size and position. The I-VOP of a
        // static sprite layer is the exception, as the layer header already holds the sprite's
        // size. The two references are kept as raw 13 bits, without sign extension.
        if (!(layer.sprite_enable == Layer::kSpriteStatic && vop_coding_type == kVopI)) {
            vop_width = static_cast<uint16_t>(reader.ReadBits(13));
            reader.SkipBits(1);
            vop_height = static_cast<uint16_t>(reader.ReadBits(13));
            reader.SkipBits(1);
            vop_horizontal_spatial_reference = static_cast<uint16_t>(reader.ReadBits(13));
            reader.SkipBits(1);
            vop_vertical_spatial_reference = static_cast<uint16_t>(reader.ReadBits(13));
            reader.SkipBits(1);
        }
        if (shape != Layer::kShapeBinaryOnly && layer.scalability != 0 && layer.enhancement_type != 0) {
            background_composition = Read(reader, 1);
        }
        change_conv_ratio_disable = Read(reader, 1);
        vop_constant_alpha = Read(reader, 1);
        if (vop_constant_alpha != 0) {
            vop_constant_alpha_value = Read(reader, 8);
        }
    }
    intra_dc_vlc_thr = kNotCoded;
    // A binary-only shape has no texture, so neither the threshold nor the interlacing flags are
    // coded.
    if (shape != Layer::kShapeBinaryOnly) {
        intra_dc_vlc_thr = Read(reader, 3);
        if (layer.interlaced != 0) {
            top_field_first = Read(reader, 1);
            alternate_vertical_scan_flag = Read(reader, 1);
        }
    }
    // The optional reads above do not test for the end of the data, so this one check covers them.
    // Bits of the VOP beyond this point are not read.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
