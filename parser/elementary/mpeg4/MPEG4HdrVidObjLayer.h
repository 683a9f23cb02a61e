#pragma once
// video_object_layer (00 00 01 20 to 2F) of MPEG-4 Part 2 video: the layer's
// size, timing and coding tools, which the VOP headers that follow depend on.

#include "parser/framework/BaseHeader.h"

#include <cstdint>
#include <limits>

namespace SPL_MPEG4 {

class MPEG4HdrVisObjStart;

class MPEG4HdrVidObjLayer : public SPL::BaseHeaderSimple {
public:
    static constexpr uint32_t kDefaultWidth = 320;
    static constexpr uint32_t kDefaultHeight = 240;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    // video_object_layer_shape values.
    static constexpr uint8_t kShapeRectangular = 0;
    static constexpr uint8_t kShapeBinary = 1;
    static constexpr uint8_t kShapeBinaryOnly = 2;
    static constexpr uint8_t kShapeGrayscale = 3;
    // sprite_enable values.
    static constexpr uint8_t kSpriteStatic = 1;
    static constexpr uint8_t kSpriteGmc = 2;
    // video_object_type_indication of a fine granularity scalable layer.
    static constexpr uint8_t kTypeFineGranularityScalable = 18;

    // Clears the valid flag and puts back the default size, 320x240.
    void Reset() override;

    // data points at the start code. visualObject, when given, supplies the
    // version of a layer that codes none. Fails on a zero marker bit where
    // one is tested and when the header runs past size.
    virtual bool Parse(const uint8_t* data, int32_t size, const MPEG4HdrVisObjStart* visualObject);

    // data holds at least 4 bytes.
    static bool IsStartCode(const uint8_t* data);

    // Bits of vop_time_increment for a resolution: the significant bits of
    // resolution - 1, at least 1; 32 for a resolution of 0.
    static uint32_t TimeIncrementWidthOf(uint16_t resolution);
    // Aux components of a grayscale shape for video_object_layer_shape_extension.
    static uint32_t AuxComponentCountOf(uint16_t shapeExtension);

    // ticks of 1 / vop_time_increment_resolution second in 100 ns; kNoTime
    // when the resolution is 0 (unknown).
    int64_t TicksTo100ns(int64_t ticks) const;
    // The fixed distance between VOPs in 100 ns; kNoTime unless fixed_vop_rate
    // is set with a non-zero increment and resolution.
    int64_t GetFixedVopPeriod() const;

    // identification
    uint8_t random_accessible_vol = 0;
    uint8_t video_object_type_indication = 0;
    uint8_t is_object_layer_identifier = 0;
    uint8_t video_object_layer_verid = 0;
    uint8_t video_object_layer_priority = 0;
    // aspect
    uint8_t aspect_ratio_info = 0;
    uint8_t par_width = 0;
    uint8_t par_height = 0;
    // control
    uint8_t vol_control_parameters = 0;
    uint8_t chroma_format = 0;
    uint8_t low_delay = 0;
    uint8_t vbv_parameters = 0;
    // shape
    uint8_t video_object_layer_shape = 0;
    // timing
    uint16_t vop_time_increment_resolution = 0;
    uint8_t fixed_vop_rate = 0;
    uint32_t vopTimeIncrementWidth = 0;
    uint32_t fixed_vop_time_increment = 0;
    // size
    uint32_t video_object_layer_width = kDefaultWidth;
    uint32_t video_object_layer_height = kDefaultHeight;
    // coding flags
    uint8_t interlaced = 0;
    uint8_t obmc_disable = 0;
    uint8_t sprite_enable = 0;
    uint8_t sadct_disable = 0;
    uint8_t not_8_bit = 0;
    uint8_t quant_precision = 0;
    uint8_t bits_per_pixel = 0;
    uint8_t no_gray_quant_update = 0;
    uint8_t composition_method = 0;
    uint8_t linear_composition = 0;
    uint8_t quant_type = 0;
    uint8_t quarter_sample = 0;
    uint8_t complexity_estimation_disable = 0;
    uint8_t resync_marker_disable = 0;
    uint8_t data_partitioned = 0;
    uint8_t reversible_vlc = 0;
    uint8_t newpred_enable = 0;
    uint8_t scalability = 0;
    // fine granularity scalable layer (video_object_type_indication 18)
    uint8_t fgs_layer_type = 0;
    uint8_t fgs_field_3bit = 0;
    uint8_t fgs_field_4bit = 0;
    uint8_t fgs_flags[5] = {0, 0, 0, 0, 0};
    // VBV
    uint16_t first_half_bit_rate = 0;
    uint16_t latter_half_bit_rate = 0;
    uint16_t first_half_vbv_buffer_size = 0;
    uint8_t latter_half_vbv_buffer_size = 0;
    uint16_t first_half_vbv_occupancy = 0;
    uint16_t latter_half_vbv_occupancy = 0;
    // shape extension
    uint16_t video_object_layer_shape_extension = 0;
    // sprite
    uint16_t sprite_width = 0;
    uint16_t sprite_height = 0;
    uint16_t sprite_left_coordinate = 0;
    uint16_t sprite_top_coordinate = 0;
    uint8_t no_of_sprite_warping_points = 0;
    uint8_t sprite_warping_accuracy = 0;
    uint8_t sprite_brightness_change = 0;
    uint8_t low_latency_sprite_enable = 0;
    // quantiser (the matrices themselves are not kept)
    uint8_t load_intra_quant_mat = 0;
    uint8_t load_nonintra_quant_mat = 0;
    // newpred
    uint8_t requested_upstream_message_type = 0;
    uint8_t newpred_segment_type = 0;
    uint8_t reduced_resolution_vop_enable = 0;
    // complexity estimation
    uint8_t estimation_method = 0;
    uint8_t shape_complexity_estimation_disable = 0;
    uint8_t opaque = 0;
    uint8_t transparent = 0;
    uint8_t intra_cae = 0;
    uint8_t inter_cae = 0;
    uint8_t no_update = 0;
    uint8_t upsampling = 0;
    uint8_t texture_complexity_estimation_set_1_disable = 0;
    uint8_t intra_blocks = 0;
    uint8_t inter_blocks = 0;
    uint8_t inter4v_blocks = 0;
    uint8_t not_coded_blocks = 0;
    uint8_t texture_complexity_estimation_set_2_disable = 0;
    uint8_t dct_coefs = 0;
    uint8_t dct_lines = 0;
    uint8_t vlc_symbols = 0;
    uint8_t vlc_bits = 0;
    uint8_t motion_compensation_complexity_disable = 0;
    uint8_t apm = 0;
    uint8_t npm = 0;
    uint8_t interpolate_q = 0;
    uint8_t forw_back_q = 0;
    uint8_t halfpel2 = 0;
    uint8_t halfpel4 = 0;
    uint8_t version2_complexity_estimation_disable = 0;
    uint8_t sadct = 0;
    uint8_t quarterpel = 0;
    // scalability
    uint8_t hierarchy_type = 0;
    uint8_t ref_layer_id = 0;
    uint8_t ref_layer_sampling_direc = 0;
    uint8_t hor_sampling_factor_n = 0;
    uint8_t hor_sampling_factor_m = 0;
    uint8_t vert_sampling_factor_n = 0;
    uint8_t vert_sampling_factor_m = 0;
    uint8_t enhancement_type = 0;
    uint8_t use_ref_shape = 0;
    uint8_t use_ref_texture = 0;
    uint8_t shape_hor_sampling_factor_n = 0;
    uint8_t shape_hor_sampling_factor_m = 0;
    uint8_t shape_vert_sampling_factor_n = 0;
    uint8_t shape_vert_sampling_factor_m = 0;

private:
    class Reader;

    bool ParseLayer(Reader& reader, const MPEG4HdrVisObjStart* visualObject);
    bool ParseFineGranularityScalable(Reader& reader);
    void ParseAspectAndControl(Reader& reader, bool withVbv);
    bool ParseTiming(Reader& reader, bool readFixedIncrement);
    bool ParseSize(Reader& reader);
    void ParseSprite(Reader& reader);
    void ParseQuantiser(Reader& reader);
    void ParseComplexityEstimation(Reader& reader);
    void ParseScalability(Reader& reader);
};

}  // namespace SPL_MPEG4
