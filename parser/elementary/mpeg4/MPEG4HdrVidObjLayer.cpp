/*
 * Turns a video object layer header into the fields that VOP parsing and time conversion rely on.
 * Parse clears the object, checks the start code and reads the type indication, which selects one
 * of two layouts. Both layouts share helpers that draw on one Reader, so the helpers have to run
 * in bitstream order. Version, shape and sprite mode, read early, decide which later bits exist at
 * all. Plain reads are not tested for the end of the data; Parse does that once at the end and
 * only then marks the header valid.
 */
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"

#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"
#include "parser/elementary/mpeg4/MPEG4StartCode.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_MPEG4 {

namespace {

constexpr uint8_t kExtendedPar = 15;
constexpr uint32_t kMatrixValues = 64;
constexpr int64_t kUnitsPerSecond = 10000000;

// Indexed by video_object_layer_shape_extension. The last three entries are 0, so for those values
// ParseQuantiser reads no grayscale matrix flags.
constexpr uint8_t kAuxComponentCounts[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};

}  // namespace

// The bit reader with the small reads this header is made of. Every loop
// over stream bits also stops at the end of the data, where the reader
// returns 1 for ever.
class MPEG4HdrVidObjLayer::Reader {
public:
    Reader(const uint8_t* data, int32_t size) { reader_.Init(data, size); }

    uint8_t U8(uint32_t bits) { return static_cast<uint8_t>(reader_.ReadBits(bits)); }
    uint16_t U16(uint32_t bits) { return static_cast<uint16_t>(reader_.ReadBits(bits)); }
    uint32_t U32(uint32_t bits) { return reader_.ReadBits(bits); }
    void Skip(uint32_t bits) { reader_.SkipBits(bits); }
    // A marker bit that must be 1.
    bool Marker() { return reader_.ReadBits(1) == 1 && !reader_.IsOverrun(); }
    // A quantiser matrix: 8-bit values up to a 0 or 64 of them.
    void SkipMatrix() {
        // The 0 that ends a short matrix is consumed with it. A full matrix has no terminator:
        // after 64 non-zero values the next bit already belongs to the next field.
        for (uint32_t i = 0; i < kMatrixValues && !reader_.IsOverrun(); ++i) {
            if (reader_.ReadBits(8) == 0) {
                break;
            }
        }
    }
    // Bits up to and including the first 0.
    void SkipRunToZero() {
        // For the bits 1101 this reads three of them and leaves the reader at the last 1.
        while (!reader_.IsOverrun() && reader_.ReadBits(1) == 1) {
        }
    }
    bool IsOverrun() const { return reader_.IsOverrun(); }

private:
    SPL::BitstreamReader reader_{false};
};

// Restores only the valid flag and the size; Parse assigns a fresh object first to clear the other
// fields.
void MPEG4HdrVidObjLayer::Reset() {
    SPL::BaseHeaderSimple::Reset();
    video_object_layer_width = kDefaultWidth;
    video_object_layer_height = kDefaultHeight;
}

bool MPEG4HdrVidObjLayer::IsStartCode(const uint8_t* data) {
    return IsStartCodeIn(data, kVideoObjectLayerFirst, kVideoObjectLayerLast);
}

uint32_t MPEG4HdrVidObjLayer::TimeIncrementWidthOf(uint16_t resolution) {
    // Counts the bits of the largest increment, not of the resolution itself: 25 gives 24, binary
    // 11000, so 5 bits. A resolution of 1 gives 0, which is raised to 1 bit below.
    uint32_t largest = static_cast<uint32_t>(resolution) - 1u;  // 0 wraps to 32 bits
    uint32_t width = 0;
    while (largest != 0) {
        ++width;
        largest >>= 1;
    }
    return width == 0 ? 1 : width;
}

uint32_t MPEG4HdrVidObjLayer::AuxComponentCountOf(uint16_t shapeExtension) {
    // ParseLayer reads the extension from 4 bits, so the bound matters only for other callers of
    // this public method.
    return shapeExtension < 16 ? kAuxComponentCounts[shapeExtension] : 0;
}

int64_t MPEG4HdrVidObjLayer::TicksTo100ns(int64_t ticks) const {
    if (vop_time_increment_resolution == 0) {
        return kNoTime;
    }
    // With a resolution of 30000, 45015 ticks are one second and 15015 ticks left over: 10000000 +
    // 15015 * 10000000 / 30000 = 15005000. The last division drops any fraction.
    const int64_t resolution = vop_time_increment_resolution;
    // Whole seconds first, so that large tick counts do not overflow.
    return ticks / resolution * kUnitsPerSecond + ticks % resolution * kUnitsPerSecond / resolution;
}

int64_t MPEG4HdrVidObjLayer::GetFixedVopPeriod() const {
    // The increment is also 0 when the layer does not code it, as in a fine granularity scalable
    // layer, so no period is reported there even if the rate is fixed.
    if (fixed_vop_rate == 0 || fixed_vop_time_increment == 0 || vop_time_increment_resolution == 0) {
        return kNoTime;
    }
    // An increment of 1001 at a resolution of 30000 gives 333666; the fraction is dropped, so
    // adding up periods drifts slowly from TicksTo100ns of the summed ticks.
    return static_cast<int64_t>(fixed_vop_time_increment) * kUnitsPerSecond / vop_time_increment_resolution;
}

bool MPEG4HdrVidObjLayer::Parse(const uint8_t* data, int32_t size, const MPEG4HdrVisObjStart* visualObject) {
    // Every field starts afresh: a field this layer does not code must not
    // keep an earlier layer's value, since the VOP headers read by them.
    *this = MPEG4HdrVidObjLayer();
    Reset();
    if (data == nullptr || size < 4 || !IsStartCode(data)) {
        return false;
    }
    Reader reader(data, size);
    reader.Skip(32);
    random_accessible_vol = reader.U8(1);
    video_object_type_indication = reader.U8(8);
    // The fine granularity layout codes no version, so visualObject plays no part in it.
    const bool parsed = video_object_type_indication == kTypeFineGranularityScalable
                            ? ParseFineGranularityScalable(reader)
                            : ParseLayer(reader, visualObject);
    // A helper can return true after running off the end, because reads there yield 1 bits. The
    // overrun flag is therefore tested as well as the result.
    if (!parsed || reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool MPEG4HdrVidObjLayer::ParseLayer(Reader& reader, const MPEG4HdrVisObjStart* visualObject) {
    is_object_layer_identifier = reader.U8(1);
    // A version coded in the layer wins over the one from visualObject, and 1 is used when neither
    // is there. The choice affects the layout: several later fields exist only outside version 1,
    // and reading them by mistake would shift everything after them.
    video_object_layer_verid = 1;
    if (is_object_layer_identifier != 0) {
        video_object_layer_verid = reader.U8(4);
        video_object_layer_priority = reader.U8(3);
    } else if (visualObject != nullptr) {
        video_object_layer_verid = visualObject->visual_object_verid;
    }
    const bool version1 = video_object_layer_verid == 1;
    ParseAspectAndControl(reader, true);
    video_object_layer_shape = reader.U8(2);
    // A version 1 grayscale layer codes no extension and keeps 0, which ParseQuantiser maps to one
    // aux component.
    if (video_object_layer_shape == kShapeGrayscale && !version1) {
        video_object_layer_shape_extension = reader.U16(4);
    }
    if (!ParseTiming(reader, true)) {
        return false;
    }
    // A binary-only layer has no texture, so the size, sprite and quantiser fields are absent and
    // the header ends at resync_marker_disable. The size stays at its default.
    if (video_object_layer_shape == kShapeBinaryOnly) {
        if (!version1) {
            scalability = reader.U8(1);
            if (scalability != 0) {
                ref_layer_id = reader.U8(4);
                shape_hor_sampling_factor_n = reader.U8(5);
                shape_hor_sampling_factor_m = reader.U8(5);
                shape_vert_sampling_factor_n = reader.U8(5);
                shape_vert_sampling_factor_m = reader.U8(5);
            }
        }
        resync_marker_disable = reader.U8(1);
        return true;
    }
    // Other shapes code no size here and keep 320x240. Their VOP headers carry a width and height
    // instead, except for the I-VOPs of a static sprite layer.
    if (video_object_layer_shape == kShapeRectangular && !ParseSize(reader)) {
        return false;
    }
    interlaced = reader.U8(1);
    obmc_disable = reader.U8(1);
    // With one bit, version 1 can signal only a static sprite; the value for GMC needs the second
    // bit. A value of 3 brings no sprite fields.
    sprite_enable = reader.U8(version1 ? 1 : 2);
    if (sprite_enable == kSpriteStatic || sprite_enable == kSpriteGmc) {
        ParseSprite(reader);
    }
    if (!version1 && video_object_layer_shape != kShapeRectangular) {
        sadct_disable = reader.U8(1);
    }
    // When this is 0, quant_precision and bits_per_pixel stay 0, which means not coded rather than
    // a precision of 0 bits.
    not_8_bit = reader.U8(1);
    if (not_8_bit != 0) {
        quant_precision = reader.U8(4);
        bits_per_pixel = reader.U8(4);
    }
    if (video_object_layer_shape == kShapeGrayscale) {
        no_gray_quant_update = reader.U8(1);
        composition_method = reader.U8(1);
        linear_composition = reader.U8(1);
    }
    ParseQuantiser(reader);
    if (!version1) {
        quarter_sample = reader.U8(1);
    }
    // A disable flag: the estimation fields follow when it is 0.
    complexity_estimation_disable = reader.U8(1);
    if (complexity_estimation_disable == 0) {
        ParseComplexityEstimation(reader);
    }
    resync_marker_disable = reader.U8(1);
    data_partitioned = reader.U8(1);
    if (data_partitioned != 0) {
        reversible_vlc = reader.U8(1);
    }
    // The VOP parser reads extra id fields when this is set, so it has to stay 0 for a version 1
    // layer.
    newpred_enable = 0;
    if (!version1) {
        newpred_enable = reader.U8(1);
        if (newpred_enable != 0) {
            requested_upstream_message_type = reader.U8(2);
            newpred_segment_type = reader.U8(1);
        }
        reduced_resolution_vop_enable = reader.U8(1);
    }
    scalability = reader.U8(1);
    if (scalability != 0) {
        ParseScalability(reader);
    }
    return true;
}

void MPEG4HdrVidObjLayer::ParseAspectAndControl(Reader& reader, bool withVbv) {
    aspect_ratio_info = reader.U8(4);
    // Only this code is followed by an explicit ratio. For other codes par_width and par_height
    // stay 0 and aspect_ratio_info alone describes the ratio.
    if (aspect_ratio_info == kExtendedPar) {
        par_width = reader.U8(8);
        par_height = reader.U8(8);
    }
    vol_control_parameters = reader.U8(1);
    if (vol_control_parameters == 0) {
        return;
    }
    chroma_format = reader.U8(2);
    low_delay = reader.U8(1);
    // A fine granularity scalable layer ends this part after low_delay; reading a VBV flag there
    // would take a bit of the next field.
    if (!withVbv) {
        return;
    }
    vbv_parameters = reader.U8(1);
    if (vbv_parameters != 0) {
        // The markers between the halves are passed over untested.
        first_half_bit_rate = reader.U16(15);
        reader.Skip(1);
        latter_half_bit_rate = reader.U16(15);
        reader.Skip(1);
        first_half_vbv_buffer_size = reader.U16(15);
        reader.Skip(1);
        // The halves are kept apart, the first holding the high bits. This one has 3 bits, so the
        // whole value is first * 8 + latter: halves of 5 and 3 make 43. The occupancy below splits
        // into 11 and 15 bits instead.
        latter_half_vbv_buffer_size = reader.U8(3);
        first_half_vbv_occupancy = reader.U16(11);
        reader.Skip(1);
        latter_half_vbv_occupancy = reader.U16(15);
        reader.Skip(1);
    }
}

bool MPEG4HdrVidObjLayer::ParseTiming(Reader& reader, bool readFixedIncrement) {
    if (!reader.Marker()) {
        return false;
    }
    vop_time_increment_resolution = reader.U16(16);
    if (!reader.Marker()) {
        return false;
    }
    // Has to be known before the next field, since fixed_vop_time_increment is coded in this many
    // bits, as is vop_time_increment in the VOP headers. A resolution of 0 is accepted here and
    // gives 32 bits, while the time conversions then return kNoTime.
    vopTimeIncrementWidth = TimeIncrementWidthOf(vop_time_increment_resolution);
    fixed_vop_rate = reader.U8(1);
    if (fixed_vop_rate != 0 && readFixedIncrement) {
        fixed_vop_time_increment = reader.U32(vopTimeIncrementWidth);
    }
    return true;
}

bool MPEG4HdrVidObjLayer::ParseSize(Reader& reader) {
    // Markers stand before, between and after the two 13-bit values, so neither size exceeds 8191.
    // When a later marker fails, the width may already have been stored.
    if (!reader.Marker()) {
        return false;
    }
    video_object_layer_width = reader.U32(13);
    if (!reader.Marker()) {
        return false;
    }
    video_object_layer_height = reader.U32(13);
    return reader.Marker();
}

void MPEG4HdrVidObjLayer::ParseSprite(Reader& reader) {
    const bool isStatic = sprite_enable == kSpriteStatic;
    // Only a static sprite codes its size, position and low latency flag; the warping fields in
    // between are common to static and GMC sprites.
    if (isStatic) {
        sprite_width = reader.U16(13);
        reader.Skip(1);
        sprite_height = reader.U16(13);
        reader.Skip(1);
        // Both coordinates are kept as the raw 13 bits, without sign extension.
        sprite_left_coordinate = reader.U16(13);
        reader.Skip(1);
        sprite_top_coordinate = reader.U16(13);
        reader.Skip(1);
    }
    no_of_sprite_warping_points = reader.U8(6);
    sprite_warping_accuracy = reader.U8(2);
    sprite_brightness_change = reader.U8(1);
    if (isStatic) {
        low_latency_sprite_enable = reader.U8(1);
    }
}

void MPEG4HdrVidObjLayer::ParseQuantiser(Reader& reader) {
    quant_type = reader.U8(1);
    if (quant_type == 0) {
        return;
    }
    load_intra_quant_mat = reader.U8(1);
    // The matrices are walked through only to find where the next field starts, as their coded
    // length varies.
    if (load_intra_quant_mat != 0) {
        reader.SkipMatrix();
    }
    load_nonintra_quant_mat = reader.U8(1);
    if (load_nonintra_quant_mat != 0) {
        reader.SkipMatrix();
    }
    if (video_object_layer_shape != kShapeGrayscale) {
        return;
    }
    const uint32_t auxComponents = AuxComponentCountOf(video_object_layer_shape_extension);
    // Each aux component has its own pair of flags, with a matrix after each set flag. Past the
    // end the flags would read as 1, so the loop stops there.
    for (uint32_t i = 0; i < auxComponents && !reader.IsOverrun(); ++i) {
        if (reader.U8(1) != 0) {  // load_intra_quant_mat_grayscale
            reader.SkipMatrix();
        }
        if (reader.U8(1) != 0) {  // load_nonintra_quant_mat_grayscale
            reader.SkipMatrix();
        }
    }
}

void MPEG4HdrVidObjLayer::ParseComplexityEstimation(Reader& reader) {
    estimation_method = reader.U8(2);
    // For methods 2 and 3 no further estimation fields are read, and ParseLayer goes on with the
    // very next bit.
    if (estimation_method != 0 && estimation_method != 1) {
        return;
    }
    shape_complexity_estimation_disable = reader.U8(1);
    // Each group is led by a disable flag, and the flags of a disabled group stay 0.
    if (shape_complexity_estimation_disable == 0) {
        opaque = reader.U8(1);
        transparent = reader.U8(1);
        intra_cae = reader.U8(1);
        inter_cae = reader.U8(1);
        no_update = reader.U8(1);
        upsampling = reader.U8(1);
    }
    texture_complexity_estimation_set_1_disable = reader.U8(1);
    if (texture_complexity_estimation_set_1_disable == 0) {
        intra_blocks = reader.U8(1);
        inter_blocks = reader.U8(1);
        inter4v_blocks = reader.U8(1);
        not_coded_blocks = reader.U8(1);
    }
    // This marker and the one after the motion group are passed over untested, unlike those in
    // ParseTiming.
    reader.Skip(1);
    texture_complexity_estimation_set_2_disable = reader.U8(1);
    if (texture_complexity_estimation_set_2_disable == 0) {
        dct_coefs = reader.U8(1);
        dct_lines = reader.U8(1);
        vlc_symbols = reader.U8(1);
        vlc_bits = reader.U8(1);
    }
    motion_compensation_complexity_disable = reader.U8(1);
    if (motion_compensation_complexity_disable == 0) {
        apm = reader.U8(1);
        npm = reader.U8(1);
        interpolate_q = reader.U8(1);
        forw_back_q = reader.U8(1);
        halfpel2 = reader.U8(1);
        halfpel4 = reader.U8(1);
    }
    reader.Skip(1);
    // Method 0 ends at the skipped bit; only method 1 adds this group.
    if (estimation_method == 1) {
        version2_complexity_estimation_disable = reader.U8(1);
        if (version2_complexity_estimation_disable == 0) {
            sadct = reader.U8(1);
            quarterpel = reader.U8(1);
        }
    }
}

void MPEG4HdrVidObjLayer::ParseScalability(Reader& reader) {
    hierarchy_type = reader.U8(1);
    ref_layer_id = reader.U8(4);
    ref_layer_sampling_direc = reader.U8(1);
    hor_sampling_factor_n = reader.U8(5);
    hor_sampling_factor_m = reader.U8(5);
    vert_sampling_factor_n = reader.U8(5);
    vert_sampling_factor_m = reader.U8(5);
    enhancement_type = reader.U8(1);
    // The shape factors are the same fields that a binary-only layer fills in ParseLayer. That
    // path returns before reaching this method, so one layer never writes them twice.
    if (video_object_layer_shape == kShapeBinary && hierarchy_type == 0) {
        use_ref_shape = reader.U8(1);
        use_ref_texture = reader.U8(1);
        shape_hor_sampling_factor_n = reader.U8(5);
        shape_hor_sampling_factor_m = reader.U8(5);
        shape_vert_sampling_factor_n = reader.U8(5);
        shape_vert_sampling_factor_m = reader.U8(5);
    }
}

bool MPEG4HdrVidObjLayer::ParseFineGranularityScalable(Reader& reader) {
    fgs_layer_type = reader.U8(2);
    fgs_field_3bit = reader.U8(3);
    ParseAspectAndControl(reader, false);
    if (!reader.Marker()) {
        return false;
    }
    vop_time_increment_resolution = reader.U16(16);
    // Stricter than ParseTiming: a resolution of 0 fails the header.
    if (vop_time_increment_resolution == 0 || !reader.Marker()) {
        return false;
    }
    fixed_vop_rate = reader.U8(1);
    vopTimeIncrementWidth = TimeIncrementWidthOf(vop_time_increment_resolution);
    // Not coded in this layer: no fixed increment is known.
    fixed_vop_time_increment = 0;
    if (!ParseSize(reader)) {
        return false;
    }
    interlaced = reader.U8(1);
    // The layer type acts as two bits: 1 selects the first part, 2 the second, 3 both and 0
    // neither.
    const bool hasFirst = fgs_layer_type == 1 || fgs_layer_type == 3;
    const bool hasSecond = fgs_layer_type == 2 || fgs_layer_type == 3;
    if (hasSecond) {
        fgs_field_4bit = reader.U8(4);
    }
    // The inner flag is coded only after a set outer flag, and three runs of 1 bits follow only a
    // set inner flag. In 1 1 10 0 110 both flags are set and the runs take 2, 1 and 3 bits.
    auto flagPair = [&](uint8_t& outer, uint8_t& inner) {
        outer = reader.U8(1);
        if (outer == 0) {
            return;
        }
        inner = reader.U8(1);
        if (inner != 0) {
            reader.SkipRunToZero();
            reader.SkipRunToZero();
            reader.SkipRunToZero();
        }
    };
    if (hasFirst) {
        flagPair(fgs_flags[0], fgs_flags[1]);
    }
    if (hasSecond) {
        flagPair(fgs_flags[2], fgs_flags[3]);
    }
    quarter_sample = reader.U8(1);
    // Read for every layer type, unlike the two pairs before it.
    fgs_flags[4] = reader.U8(1);
    return true;
}

}  // namespace SPL_MPEG4
