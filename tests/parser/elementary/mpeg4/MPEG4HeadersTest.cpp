/*
 * Checks the MPEG-4 header parsers field by field against bytes of known content, along with the
 * time conversions and the unwrapping of raw time values. A typical test builds its bytes with
 * VolBytes or StartCodeWith, parses them and compares the public fields with the values put in.
 * Layer does the first two steps for a video object layer, and a plane can then be parsed with the
 * result, because the layer decides which plane fields exist and how wide they are. Several tests
 * parse into the same record more than once, so their later checks also show what a parse clears
 * or leaves.
 */
#include "parser/elementary/mpeg4/MPEG4HdrGOV.h"
#include "parser/elementary/mpeg4/MPEG4HdrUD.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObj.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"
#include "parser/elementary/mpeg4/MPEG4TimeState.h"
#include "tests/parser/elementary/mpeg4/MPEG4Builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL_MPEG4::MPEG4HdrGOV;
using SPL_MPEG4::MPEG4HdrUD;
using SPL_MPEG4::MPEG4HdrVidObj;
using SPL_MPEG4::MPEG4HdrVidObjLayer;
using SPL_MPEG4::MPEG4HdrVidObjPlane;
using SPL_MPEG4::MPEG4HdrVisObjSeqStart;
using SPL_MPEG4::MPEG4HdrVisObjStart;
using SPL_MPEG4::MPEG4TimeState;
using VideoTest::StartCodeWith;
using VideoTest::VolBytes;
using VideoTest::VolOptions;
using VideoTest::Size;

// Uses EXPECT_TRUE because the ASSERT macros of GoogleTest need a function that returns void. A
// failed parse is therefore reported, but the record still goes back to the caller. The null third
// argument means no visual object supplies a version.
MPEG4HdrVidObjLayer Layer(const VolOptions& o) {
    const std::vector<uint8_t> bytes = VolBytes(o);
    MPEG4HdrVidObjLayer vol;
    EXPECT_TRUE(vol.Parse(bytes.data(), Size(bytes), nullptr));
    return vol;
}

TEST(MPEG4HeadersTest, FreshRecordsAreZeroAndInvalid) {
    const MPEG4HdrVidObjLayer vol;
    EXPECT_FALSE(vol.IsValid());
    // The size is the exception among the fresh fields: it starts at 320x240, so width and height
    // alone do not tell whether a layer was parsed.
    EXPECT_EQ(vol.video_object_layer_width, 320u);
    EXPECT_EQ(vol.video_object_layer_height, 240u);
    EXPECT_EQ(vol.vop_time_increment_resolution, 0);
    EXPECT_EQ(vol.vopTimeIncrementWidth, 0u);
    EXPECT_EQ(vol.newpred_enable, 0);
    EXPECT_EQ(vol.shape_vert_sampling_factor_m, 0);
    const MPEG4HdrVidObjPlane vop;
    EXPECT_FALSE(vop.IsValid());
    EXPECT_EQ(vop.vop_time_increment, 0u);
    EXPECT_EQ(vop.vop_rounding_type, 0);
    EXPECT_EQ(vop.alternate_vertical_scan_flag, 0);
    const MPEG4HdrVisObjStart visual;
    EXPECT_EQ(visual.visual_object_verid, 0);
    EXPECT_EQ(visual.matrix_coefficients, 0);
    const MPEG4HdrGOV gov;
    EXPECT_EQ(gov.broken_link, 0);
    EXPECT_EQ(MPEG4HdrVisObjSeqStart().profile_and_level_indication, 0);
}

TEST(MPEG4HeadersTest, LayerResetRestoresTheDefaultSize) {
    MPEG4HdrVidObjLayer vol = Layer({});
    ASSERT_TRUE(vol.IsValid());
    EXPECT_EQ(vol.video_object_layer_width, 720u);
    // The 720 read from the bytes has to give way to the default size, not to 0, and the record
    // becomes invalid again.
    vol.Reset();
    EXPECT_FALSE(vol.IsValid());
    EXPECT_EQ(vol.video_object_layer_width, 320u);
    EXPECT_EQ(vol.video_object_layer_height, 240u);
}

TEST(MPEG4HeadersTest, TimeIncrementWidth) {
    // The width is the bit count of resolution - 1, so the step comes just after a power of two:
    // 32768 gives 32767 and 15 bits, 32769 gives 32768 and 16 bits. Resolution 1 still takes one
    // bit, and 0 gives 32.
    const std::pair<uint16_t, uint32_t> cases[] = {{30000, 15}, {1, 1}, {25, 5}, {0, 32}, {2, 1}, {3, 2},
                                                   {24, 5},     {65535, 16}, {32768, 15}, {32769, 16}};
    for (const auto& [resolution, width] : cases) {
        EXPECT_EQ(MPEG4HdrVidObjLayer::TimeIncrementWidthOf(resolution), width) << resolution;
    }
    VolOptions zero;
    zero.resolution = 0;
    // Without a fixed rate no increment is coded, so the 32-bit width is derived but not used to
    // read anything. The layer itself still parses with resolution 0.
    zero.fixedRate = false;
    const MPEG4HdrVidObjLayer vol = Layer(zero);
    EXPECT_EQ(vol.vopTimeIncrementWidth, 32u);
}

TEST(MPEG4HeadersTest, AuxComponentCounts) {
    // The builder has the same table for the number of matrix pairs it writes, so a change to one
    // has to be made in both. Values 13 to 15 give no components.
    const uint32_t expected[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};
    for (uint16_t e = 0; e < 16; ++e) EXPECT_EQ(MPEG4HdrVidObjLayer::AuxComponentCountOf(e), expected[e]) << e;
}

TEST(MPEG4HeadersTest, RectangularLayerFields) {
    // Version 2 is chosen so that sprite_enable has two bits and the newpred and reduced
    // resolution fields exist. With nearly every optional block present at once, a block of the
    // wrong length shifts the fields after it and fails their checks.
    VolOptions o;
    o.identifier = true;
    o.verid = 2;
    o.aspect = 15;
    o.parWidth = 12;
    o.parHeight = 11;
    o.control = true;
    o.vbv = true;
    o.fixedRate = true;
    o.interlaced = 1;
    o.sprite = 2;
    o.complexity = true;
    o.newpred = 1;
    o.reducedResolution = 1;
    o.scalability = true;
    o.enhancementType = 1;
    const MPEG4HdrVidObjLayer vol = Layer(o);
    EXPECT_EQ(vol.video_object_type_indication, 1);
    EXPECT_EQ(vol.video_object_layer_verid, 2);
    EXPECT_EQ(vol.video_object_layer_priority, 3);
    EXPECT_EQ(vol.aspect_ratio_info, 15);
    EXPECT_EQ(vol.par_width, 12);
    EXPECT_EQ(vol.par_height, 11);
    EXPECT_EQ(vol.chroma_format, 1);
    EXPECT_EQ(vol.low_delay, 1);
    EXPECT_EQ(vol.first_half_bit_rate, 1000);
    EXPECT_EQ(vol.latter_half_bit_rate, 2000);
    EXPECT_EQ(vol.first_half_vbv_buffer_size, 300);
    // The two halves of the buffer size have different widths, 15 bits for the 300 and 3 bits for
    // the 5.
    EXPECT_EQ(vol.latter_half_vbv_buffer_size, 5);
    EXPECT_EQ(vol.first_half_vbv_occupancy, 700);
    EXPECT_EQ(vol.latter_half_vbv_occupancy, 800);
    EXPECT_EQ(vol.vop_time_increment_resolution, 30000);
    EXPECT_EQ(vol.vopTimeIncrementWidth, 15u);
    EXPECT_EQ(vol.fixed_vop_rate, 1);
    EXPECT_EQ(vol.fixed_vop_time_increment, 1001u);
    EXPECT_EQ(vol.video_object_layer_width, 720u);
    EXPECT_EQ(vol.video_object_layer_height, 480u);
    EXPECT_EQ(vol.interlaced, 1);
    EXPECT_EQ(vol.sprite_enable, 2);
    EXPECT_EQ(vol.no_of_sprite_warping_points, 3);
    EXPECT_EQ(vol.sprite_warping_accuracy, 2);
    EXPECT_EQ(vol.sprite_brightness_change, 1);
    EXPECT_EQ(vol.quarter_sample, 1);
    EXPECT_EQ(vol.complexity_estimation_disable, 0);
    EXPECT_EQ(vol.estimation_method, 1);
    EXPECT_EQ(vol.opaque, 1);
    EXPECT_EQ(vol.upsampling, 0);
    // The expected flags come from the builder's bit patterns. 0x5 is 0101, so vlc_bits, the last
    // of its four, is 1; 0x15 is 010101, so apm is 0 while npm and halfpel4 are 1.
    EXPECT_EQ(vol.intra_blocks, 1);
    EXPECT_EQ(vol.vlc_bits, 1);
    EXPECT_EQ(vol.apm, 0);
    EXPECT_EQ(vol.npm, 1);
    EXPECT_EQ(vol.halfpel4, 1);
    EXPECT_EQ(vol.sadct, 1);
    EXPECT_EQ(vol.quarterpel, 0);
    EXPECT_EQ(vol.resync_marker_disable, 1);
    EXPECT_EQ(vol.data_partitioned, 1);
    EXPECT_EQ(vol.reversible_vlc, 1);
    EXPECT_EQ(vol.newpred_enable, 1);
    EXPECT_EQ(vol.requested_upstream_message_type, 2);
    EXPECT_EQ(vol.newpred_segment_type, 1);
    EXPECT_EQ(vol.reduced_resolution_vop_enable, 1);
    EXPECT_EQ(vol.scalability, 1);
    EXPECT_EQ(vol.ref_layer_id, 5);
    EXPECT_EQ(vol.hor_sampling_factor_n, 1);
    EXPECT_EQ(vol.vert_sampling_factor_m, 4);
    EXPECT_EQ(vol.enhancement_type, 1);
    // 1001 ticks of 1/30000 second are 333666.67 units of 100 ns, and the fraction is dropped.
    EXPECT_EQ(vol.GetFixedVopPeriod(), 333666);
}

TEST(MPEG4HeadersTest, QuantiserMatricesArePassedOver) {
    struct Case {
        int intra;
        int nonIntra;
    };
    // Full matrices, matrices ended early by a 0, and one of each.
    const Case cases[] = {{64, -1}, {64, 64}, {5, 0}, {-1, 64}, {63, 10}};
    for (const Case& c : cases) {
        VolOptions o;
        o.quantType = true;
        o.intraValues = c.intra;
        o.nonIntraValues = c.nonIntra;
        // Scalability puts distinctive values such as ref_layer_id 5 behind the matrices. Reading
        // one matrix byte too many or too few would move all of those fields by 8 bits.
        o.scalability = true;
        const MPEG4HdrVidObjLayer vol = Layer(o);
        EXPECT_EQ(vol.quant_type, 1);
        EXPECT_EQ(vol.load_intra_quant_mat, c.intra >= 0 ? 1 : 0);
        EXPECT_EQ(vol.load_nonintra_quant_mat, c.nonIntra >= 0 ? 1 : 0);
        // The fields after the matrices are read from the right bits.
        EXPECT_EQ(vol.resync_marker_disable, 1) << c.intra << " " << c.nonIntra;
        EXPECT_EQ(vol.data_partitioned, 1) << c.intra << " " << c.nonIntra;
        EXPECT_EQ(vol.ref_layer_id, 5) << c.intra << " " << c.nonIntra;
        EXPECT_EQ(vol.vert_sampling_factor_m, 4) << c.intra << " " << c.nonIntra;
    }
}

TEST(MPEG4HeadersTest, OtherShapes) {
    VolOptions binaryOnly;
    binaryOnly.shape = 2;
    binaryOnly.identifier = true;
    binaryOnly.verid = 2;
    MPEG4HdrVidObjLayer vol = Layer(binaryOnly);
    EXPECT_EQ(vol.video_object_layer_shape, MPEG4HdrVidObjLayer::kShapeBinaryOnly);
    EXPECT_EQ(vol.video_object_layer_width, 320u) << "not coded";
    // This flag is the last field of a binary-only layer, so a 1 here shows that the parser took
    // the short path and stopped at the right bit.
    EXPECT_EQ(vol.resync_marker_disable, 1);

    VolOptions gray;
    gray.shape = 3;
    gray.identifier = true;
    gray.verid = 2;
    gray.shapeExtension = 4;  // three aux components
    gray.quantType = true;
    gray.intraValues = 64;
    gray.nonIntraValues = 64;
    gray.scalability = true;
    const std::vector<uint8_t> grayBytes = VolBytes(gray);
    // The record that held the binary-only layer is used again, so the values below have to come
    // from this parse.
    ASSERT_TRUE(vol.Parse(grayBytes.data(), Size(grayBytes), nullptr));
    EXPECT_EQ(vol.video_object_layer_shape_extension, 4);
    EXPECT_EQ(vol.sadct_disable, 1);
    EXPECT_EQ(vol.no_gray_quant_update, 1);
    EXPECT_EQ(vol.composition_method, 0);
    EXPECT_EQ(vol.linear_composition, 1);
    // Three components put six extra matrices, 3078 bits with their flags, before this field. It
    // reads 5 if the parser passed over exactly that many.
    EXPECT_EQ(vol.ref_layer_id, 5);
    EXPECT_EQ(vol.vert_sampling_factor_m, 4);

    VolOptions binary;
    binary.shape = 1;
    binary.scalability = true;
    const MPEG4HdrVidObjLayer withShape = Layer(binary);
    // The second set of sampling factors is coded for shape 1 with scalability, which is why both
    // options are set.
    EXPECT_EQ(withShape.use_ref_shape, 1);
    EXPECT_EQ(withShape.shape_hor_sampling_factor_n, 5);
    EXPECT_EQ(withShape.shape_vert_sampling_factor_m, 8);

    VolOptions sprite;
    // A static sprite is possible in the version 1 layout, whose single bit can hold the 1. It
    // brings the sprite's size and position, and one more flag after the warping fields.
    sprite.sprite = 1;
    const MPEG4HdrVidObjLayer withSprite = Layer(sprite);
    EXPECT_EQ(withSprite.sprite_width, 100);
    EXPECT_EQ(withSprite.sprite_height, 200);
    EXPECT_EQ(withSprite.sprite_left_coordinate, 10);
    EXPECT_EQ(withSprite.sprite_top_coordinate, 20);
    EXPECT_EQ(withSprite.low_latency_sprite_enable, 1);
}

TEST(MPEG4HeadersTest, LayerVersionComesFromTheVisualObjectWhenNotCoded) {
    // The fields are the identifier flag, version 2, priority 1, visual object type 1 and no video
    // signal type.
    const std::vector<uint8_t> visualBytes = StartCodeWith(0xB5, {{1, 1}, {2, 4}, {1, 3}, {1, 4}, {0, 1}}, 2);
    MPEG4HdrVisObjStart visual;
    ASSERT_TRUE(visual.Parse(visualBytes.data(), Size(visualBytes)));
    ASSERT_EQ(visual.visual_object_verid, 2);
    // Coded as a version 2 layer (2-bit sprite_enable, quarter_sample, ...)
    // but without an identifier of its own.
    VolOptions o;
    o.identifier = false;
    std::vector<uint8_t> v2 = VolBytes(o);
    MPEG4HdrVidObjLayer vol;
    // The same bytes are parsed twice and just the third argument changes. With no identifier in
    // the layer, a null visual object leaves version 1, while the one parsed above passes on its
    // 2.
    ASSERT_TRUE(vol.Parse(v2.data(), Size(v2), nullptr));
    EXPECT_EQ(vol.video_object_layer_verid, 1);
    ASSERT_TRUE(vol.Parse(v2.data(), Size(v2), &visual));
    EXPECT_EQ(vol.video_object_layer_verid, 2);
}

TEST(MPEG4HeadersTest, LayerFailures) {
    // The marker is a fixed 1 bit in front of the resolution. A 0 there means the reader has lost
    // its place, so the whole layer is refused instead of keeping the fields read so far.
    VolOptions zeroMarker;
    zeroMarker.firstMarker = 0;
    const std::vector<uint8_t> marker = VolBytes(zeroMarker);
    MPEG4HdrVidObjLayer vol;
    EXPECT_FALSE(vol.Parse(marker.data(), Size(marker), nullptr));
    EXPECT_FALSE(vol.IsValid());

    // Cut anywhere before its last field, the layer fails instead of making
    // its fields up from the 1 bits the reader returns past the end.
    VolOptions full;
    full.quantType = true;
    full.intraValues = 64;
    full.scalability = true;
    const std::vector<uint8_t> bytes = VolBytes(full);
    // Without the padding the last coded field lies in the final byte, so exact is the shortest
    // size that can succeed, and the loop tries each size from the bare start code up to one byte
    // less.
    const int32_t exact = Size(bytes) - 8;  // the builder's padding
    for (int32_t size = 4; size < exact; ++size) {
        EXPECT_FALSE(vol.Parse(bytes.data(), size, nullptr)) << size;
    }
    EXPECT_TRUE(vol.Parse(bytes.data(), exact, nullptr));

    // 0x30 lies just past the layer start codes 0x20 to 0x2F, and the length of 8 rules out a
    // refusal for size. The second call is also too short to hold a start code.
    const uint8_t notLayer[] = {0, 0, 1, 0x30, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(vol.Parse(notLayer, 8, nullptr));
    EXPECT_FALSE(vol.Parse(notLayer, 3, nullptr));
}

TEST(MPEG4HeadersTest, LayerDoesNotKeepFieldsOfAnEarlierLayer) {
    VolOptions v2;
    v2.identifier = true;
    v2.verid = 2;
    v2.reducedResolution = 1;
    v2.newpred = 1;
    v2.sprite = 2;
    MPEG4HdrVidObjLayer vol = Layer(v2);
    ASSERT_EQ(vol.reduced_resolution_vop_enable, 1);
    // The version 1 layout has no bits for newpred or reduced resolution, so their zeros have to
    // come from Parse clearing the record first. Otherwise the values of the version 2 layer would
    // still be there.
    const std::vector<uint8_t> v1 = VolBytes({});
    ASSERT_TRUE(vol.Parse(v1.data(), Size(v1), nullptr));
    EXPECT_EQ(vol.reduced_resolution_vop_enable, 0);
    EXPECT_EQ(vol.newpred_enable, 0);
    EXPECT_EQ(vol.sprite_enable, 0);
    EXPECT_EQ(vol.requested_upstream_message_type, 0);
}

TEST(MPEG4HeadersTest, FineGranularityScalableLayer) {
    using VideoTest::Field;
    // Builds a layer with type indication 18, which has its own layout. The layer type selects the
    // optional parts: 2 and 3 add the 4-bit field and a later pair of flags, 1 and 3 add the block
    // between them. Type 3 thus covers every branch.
    auto fgs = [](uint32_t layerType, uint32_t resolution, uint32_t fixed) {
        std::vector<Field> f = {{0, 1},    {18, 8},          {layerType, 2}, {5, 3},     {2, 4}, {0, 1},
                                {1, 1},    {resolution, 16}, {1, 1},         {fixed, 1}, {1, 1}, {352, 13},
                                {1, 1},    {288, 13},        {1, 1},         {1, 1}};
        if (layerType >= 2) f.push_back({9, 4});
        if (layerType == 1 || layerType == 3) f.insert(f.end(), {{1, 1}, {1, 1}, {7, 4}, {1, 2}, {0, 1}});
        if (layerType >= 2) f.insert(f.end(), {{1, 1}, {0, 1}});
        f.insert(f.end(), {{1, 1}, {1, 1}});
        return StartCodeWith(0x21, f, 4);
    };
    MPEG4HdrVidObjLayer vol;
    const std::vector<uint8_t> three = fgs(3, 25, 1);
    ASSERT_TRUE(vol.Parse(three.data(), Size(three), nullptr));
    EXPECT_EQ(vol.fgs_layer_type, 3);
    EXPECT_EQ(vol.fgs_field_3bit, 5);
    EXPECT_EQ(vol.fgs_field_4bit, 9);
    EXPECT_EQ(vol.aspect_ratio_info, 2);
    EXPECT_EQ(vol.vop_time_increment_resolution, 25);
    EXPECT_EQ(vol.vopTimeIncrementWidth, 5u);
    EXPECT_EQ(vol.fixed_vop_rate, 1);
    EXPECT_EQ(vol.fixed_vop_time_increment, 0u) << "not coded in this layer";
    // The fixed rate flag is set, yet this layout codes no increment, so there is no period to
    // report. A caller has to test for kNoTime instead of relying on fixed_vop_rate.
    EXPECT_EQ(vol.GetFixedVopPeriod(), MPEG4HdrVidObjLayer::kNoTime);
    EXPECT_EQ(vol.video_object_layer_width, 352u);
    EXPECT_EQ(vol.video_object_layer_height, 288u);
    EXPECT_EQ(vol.interlaced, 1);
    EXPECT_EQ(vol.fgs_flags[0], 1);
    EXPECT_EQ(vol.fgs_flags[1], 1);
    EXPECT_EQ(vol.fgs_flags[2], 1);
    EXPECT_EQ(vol.fgs_flags[3], 0);
    EXPECT_EQ(vol.quarter_sample, 1);
    EXPECT_EQ(vol.fgs_flags[4], 1);

    // Unlike the ordinary layer, which accepts resolution 0 and takes 32 as the width, this layout
    // fails on it.
    const std::vector<uint8_t> zero = fgs(1, 0, 0);
    EXPECT_FALSE(vol.Parse(zero.data(), Size(zero), nullptr)) << "resolution 0";

    // The runs of 1 bits end with the data: the parse fails, it does not hang.
    std::vector<uint8_t> endless = fgs(1, 25, 0);
    // Drops the 4 padding bytes and the last byte of the header, so the appended 0xFF bytes
    // continue from inside the header's fields.
    endless.resize(endless.size() - 5);
    std::vector<uint8_t> ones(4000, 0xFF);
    endless.insert(endless.end(), ones.begin(), ones.end());
    EXPECT_FALSE(vol.Parse(endless.data(), Size(endless), nullptr));
}

TEST(MPEG4HeadersTest, TimeConversions) {
    VolOptions o;
    o.resolution = 25;
    o.fixedRate = true;
    o.fixedIncrement = 1;
    MPEG4HdrVidObjLayer vol = Layer(o);
    // One tick of 1/25 second is 0.04 s, or 400000 units of 100 ns. A 26th tick adds the same
    // amount to a full second: 10000000 + 400000 = 10400000.
    EXPECT_EQ(vol.GetFixedVopPeriod(), 400000);
    EXPECT_EQ(vol.TicksTo100ns(25), 10000000);
    EXPECT_EQ(vol.TicksTo100ns(26), 10400000);
    // Large tick counts do not overflow.
    EXPECT_EQ(vol.TicksTo100ns(25LL * 3600 * 24 * 365 * 1000), 10000000LL * 3600 * 24 * 365 * 1000);
    o.fixedRate = false;
    vol = Layer(o);
    EXPECT_EQ(vol.GetFixedVopPeriod(), MPEG4HdrVidObjLayer::kNoTime);
    // A resolution of 0 means the time base is unknown.
    o.resolution = 0;
    vol = Layer(o);
    // With resolution 0 the conversion would divide by zero, so callers get kNoTime and must not
    // add it to other times.
    EXPECT_EQ(vol.TicksTo100ns(10), MPEG4HdrVidObjLayer::kNoTime);
    EXPECT_EQ(vol.GetFixedVopPeriod(), MPEG4HdrVidObjLayer::kNoTime);
}

// Appends 4 bytes of padding to the fields, so a test that should succeed does not run out of
// data.
std::vector<uint8_t> VopBytes(std::vector<VideoTest::Field> fields) { return StartCodeWith(0xB6, fields, 4); }

TEST(MPEG4HeadersTest, PlaneNeedsAValidLayer) {
    // In order: type I, the 0 that ends modulo_time_base, a marker, the increment 5, a marker,
    // vop_coded and the threshold 3. The increment has 15 bits because the default layer's
    // resolution is 30000, and without a layer that width is unknown.
    const std::vector<uint8_t> bytes = VopBytes({{0, 2}, {0, 1}, {1, 1}, {5, 15}, {1, 1}, {1, 1}, {3, 3}});
    MPEG4HdrVidObjLayer layer;
    MPEG4HdrVidObjPlane vop;
    EXPECT_FALSE(vop.Parse(bytes.data(), Size(bytes), layer));
    EXPECT_FALSE(vop.Parse(bytes.data(), Size(bytes)));
    layer = Layer({});
    ASSERT_TRUE(vop.Parse(bytes.data(), Size(bytes), layer));
    EXPECT_EQ(vop.vop_coding_type, MPEG4HdrVidObjPlane::kVopI);
    EXPECT_EQ(vop.pictureType, 0u);
    EXPECT_EQ(vop.modulo_time_base, 0u);
    EXPECT_EQ(vop.vop_time_increment, 5u);
    EXPECT_EQ(vop.vop_coded, 1);
    // An I-VOP has no rounding type, and kNotCoded keeps that apart from a coded 0.
    EXPECT_EQ(vop.vop_rounding_type, MPEG4HdrVidObjPlane::kNotCoded);
    EXPECT_EQ(vop.intra_dc_vlc_thr, 3);
    // A layer given to an earlier call is not remembered: the short form of Parse fails even right
    // after a success.
    EXPECT_FALSE(vop.Parse(bytes.data(), Size(bytes))) << "without its layer";
}

TEST(MPEG4HeadersTest, PlaneFields) {
    const MPEG4HdrVidObjLayer layer = Layer({});
    MPEG4HdrVidObjPlane vop;
    // P-VOP two seconds on: modulo_time_base 11 0, rounding type, threshold.
    const std::vector<uint8_t> p =
        VopBytes({{1, 2}, {3, 2}, {0, 1}, {1, 1}, {29999, 15}, {1, 1}, {1, 1}, {1, 1}, {6, 3}});
    ASSERT_TRUE(vop.Parse(p.data(), Size(p), layer));
    EXPECT_EQ(vop.vop_coding_type, MPEG4HdrVidObjPlane::kVopP);
    EXPECT_EQ(vop.pictureType, 1u);
    EXPECT_EQ(vop.modulo_time_base, 2u);
    EXPECT_EQ(vop.vop_time_increment, 29999u);
    EXPECT_EQ(vop.vop_rounding_type, 1);
    EXPECT_EQ(vop.intra_dc_vlc_thr, 6);

    // vop_coded 0: valid, and the fields after it are left as they were.
    const std::vector<uint8_t> skipped = VopBytes({{2, 2}, {0, 1}, {1, 1}, {7, 15}, {1, 1}, {0, 1}});
    ASSERT_TRUE(vop.Parse(skipped.data(), Size(skipped), layer));
    EXPECT_EQ(vop.vop_coding_type, MPEG4HdrVidObjPlane::kVopB);
    EXPECT_EQ(vop.vop_coded, 0);
    EXPECT_EQ(vop.vop_time_increment, 7u);
    EXPECT_EQ(vop.vop_rounding_type, 1);
    EXPECT_EQ(vop.intra_dc_vlc_thr, 6);

    // A zero marker after the time fails.
    const std::vector<uint8_t> broken = VopBytes({{0, 2}, {0, 1}, {1, 1}, {7, 15}, {0, 1}, {1, 1}, {1, 3}});
    // The time was already read when the marker fails, but the record must not stay valid with a
    // partial result.
    EXPECT_FALSE(vop.Parse(broken.data(), Size(broken), layer));
    EXPECT_FALSE(vop.IsValid());

    VolOptions interlaced;
    interlaced.interlaced = 1;
    interlaced.resolution = 25;
    // Resolution 25 shrinks the increment to 5 bits. The two bits after the threshold are the
    // field flags, which are coded because the layer is interlaced.
    const std::vector<uint8_t> field = VopBytes({{0, 2}, {0, 1}, {1, 1}, {3, 5}, {1, 1}, {1, 1}, {2, 3}, {1, 1}, {1, 1}});
    ASSERT_TRUE(vop.Parse(field.data(), Size(field), Layer(interlaced)));
    EXPECT_EQ(vop.vop_time_increment, 3u);
    EXPECT_EQ(vop.top_field_first, 1);
    EXPECT_EQ(vop.alternate_vertical_scan_flag, 1);
}

TEST(MPEG4HeadersTest, PlaneFieldsThatDependOnTheLayer) {
    VolOptions o;
    o.identifier = true;
    o.verid = 2;
    o.newpred = 1;
    o.reducedResolution = 1;
    o.sprite = 2;
    // The id is three bits wider than the increment: 5 + 3 = 8, so the 200 used below fits.
    o.resolution = 25;  // 5 bits: vop_id of 8
    const MPEG4HdrVidObjLayer layer = Layer(o);
    MPEG4HdrVidObjPlane vop;
    // S-VOP of a GMC layer: rounding type; no reduced resolution (I or P only).
    const std::vector<uint8_t> s = VopBytes(
        {{3, 2}, {0, 1}, {1, 1}, {4, 5}, {1, 1}, {1, 1}, {200, 8}, {1, 1}, {100, 8}, {1, 1}, {0, 1}, {5, 3}});
    ASSERT_TRUE(vop.Parse(s.data(), Size(s), layer));
    EXPECT_EQ(vop.vop_id, 200);
    EXPECT_EQ(vop.vop_id_for_prediction_indication, 1);
    EXPECT_EQ(vop.vop_id_for_prediction, 100);
    EXPECT_EQ(vop.vop_rounding_type, 0);
    EXPECT_EQ(vop.intra_dc_vlc_thr, 5);
    // I-VOP: reduced resolution.
    const std::vector<uint8_t> i = VopBytes({{0, 2}, {0, 1}, {1, 1}, {4, 5}, {1, 1}, {1, 1}, {9, 8}, {0, 1}, {1, 1}, {2, 3}});
    ASSERT_TRUE(vop.Parse(i.data(), Size(i), layer));
    EXPECT_EQ(vop.vop_id, 9);
    // This type does carry the reduced resolution bit, which the S-VOP before it did not.
    EXPECT_EQ(vop.vop_reduced_resolution, 1);
    EXPECT_EQ(vop.intra_dc_vlc_thr, 2);

    VolOptions binaryOnly;
    binaryOnly.shape = 2;
    binaryOnly.resolution = 25;
    // A P-VOP normally has a rounding type, but not in a binary-only layer, so the 13-bit width
    // follows vop_coded directly. Size and position are coded here because the shape is not
    // rectangular, and the final 77 is there because the constant alpha flag is 1.
    const std::vector<uint8_t> shapeOnly =
        VopBytes({{1, 2}, {0, 1}, {1, 1}, {4, 5}, {1, 1}, {1, 1}, {64, 13}, {1, 1}, {48, 13}, {1, 1}, {8, 13},
                  {1, 1}, {16, 13}, {1, 1}, {1, 1}, {1, 1}, {77, 8}});
    ASSERT_TRUE(vop.Parse(shapeOnly.data(), Size(shapeOnly), Layer(binaryOnly)));
    EXPECT_EQ(vop.vop_rounding_type, MPEG4HdrVidObjPlane::kNotCoded);
    EXPECT_EQ(vop.vop_width, 64);
    EXPECT_EQ(vop.vop_height, 48);
    EXPECT_EQ(vop.vop_horizontal_spatial_reference, 8);
    EXPECT_EQ(vop.vop_vertical_spatial_reference, 16);
    EXPECT_EQ(vop.change_conv_ratio_disable, 1);
    EXPECT_EQ(vop.vop_constant_alpha, 1);
    EXPECT_EQ(vop.vop_constant_alpha_value, 77);
    // The I-VOP before left a threshold of 2 in this record, so kNotCoded shows that Parse cleared
    // it. This differs from a plane with vop_coded 0, which keeps the old value.
    EXPECT_EQ(vop.intra_dc_vlc_thr, MPEG4HdrVidObjPlane::kNotCoded);
}

TEST(MPEG4HeadersTest, PlaneRunOfOnesEndsWithTheData) {
    const MPEG4HdrVidObjLayer layer = Layer({});
    std::vector<uint8_t> bytes = {0, 0, 1, 0xB6};
    // The first two 1 bits are the coding type, and the other 39998 look like a modulo_time_base
    // that never reaches its closing 0. Since the reader returns 1 bits past the end, the loop has
    // to check for the end of the data or it would run on.
    bytes.insert(bytes.end(), 5000, 0xFF);
    MPEG4HdrVidObjPlane vop;
    EXPECT_FALSE(vop.Parse(bytes.data(), Size(bytes), layer));
    EXPECT_FALSE(vop.IsValid());
}

TEST(MPEG4HeadersTest, CodingTypeAlone) {
    // 0x80 starts with the bits 10, which is type 2, a B-VOP. No layer is needed, as the type
    // comes before any field whose width depends on one.
    const uint8_t b[] = {0, 0, 1, 0xB6, 0x80};
    MPEG4HdrVidObjPlane vop;
    ASSERT_TRUE(vop.ParseCodingType(b, 5));
    // Valid here covers the coding type alone; the time and the other fields have not been read.
    EXPECT_TRUE(vop.IsValid());
    EXPECT_EQ(vop.vop_coding_type, MPEG4HdrVidObjPlane::kVopB);
    EXPECT_EQ(vop.pictureType, 2u);
    EXPECT_FALSE(vop.ParseCodingType(b, 4)) << "no bits for the type";
    // A failed call also withdraws the validity left by the successful one before it.
    EXPECT_FALSE(vop.IsValid());
    EXPECT_FALSE(vop.ParseCodingType(nullptr, 5));
}

TEST(MPEG4HeadersTest, SmallHeaders) {
    const std::vector<uint8_t> vos = StartCodeWith(0xB0, {{0xF1, 8}});
    MPEG4HdrVisObjSeqStart seq;
    ASSERT_TRUE(seq.Parse(vos.data(), Size(vos)));
    EXPECT_EQ(seq.profile_and_level_indication, 0xF1);
    // Four bytes hold the start code but not the profile byte after it.
    EXPECT_FALSE(seq.Parse(vos.data(), 4));

    const std::vector<uint8_t> colour =
        StartCodeWith(0xB5, {{0, 1}, {1, 4}, {1, 1}, {5, 3}, {1, 1}, {1, 1}, {1, 8}, {4, 8}, {6, 8}}, 1);
    MPEG4HdrVisObjStart visual;
    ASSERT_TRUE(visual.Parse(colour.data(), Size(colour)));
    EXPECT_EQ(visual.is_visual_object_identifier, 0);
    // The identifier flag is 0, so the version is not in the data and falls back to 1.
    EXPECT_EQ(visual.visual_object_verid, 1);
    EXPECT_EQ(visual.visual_object_type, 1);
    EXPECT_EQ(visual.video_signal_type, 1);
    EXPECT_EQ(visual.video_format, 5);
    EXPECT_EQ(visual.video_range, 1);
    EXPECT_EQ(visual.colour_description, 1);
    EXPECT_EQ(visual.colour_primaries, 1);
    EXPECT_EQ(visual.transfer_characteristics, 4);
    EXPECT_EQ(visual.matrix_coefficients, 6);
    // Taking 3 bytes off removes more than the padding and reaches into the three colour bytes.
    // The description was announced by its flag, so the header fails instead of keeping part of
    // it.
    EXPECT_FALSE(visual.Parse(colour.data(), Size(colour) - 3)) << "colour cut off";

    const std::vector<uint8_t> gov = StartCodeWith(0xB3, {{1, 5}, {2, 6}, {1, 1}, {3, 6}, {1, 1}, {0, 1}});
    MPEG4HdrGOV group;
    ASSERT_TRUE(group.Parse(gov.data(), Size(gov)));
    EXPECT_EQ(group.time_code_hours, 1);
    EXPECT_EQ(group.time_code_minutes, 2);
    EXPECT_EQ(group.time_code_seconds, 3);
    EXPECT_EQ(group.closed_gov, 1);
    EXPECT_EQ(group.broken_link, 0);
    // The changed bit is the marker between minutes and seconds; the other fields equal those of
    // the accepted header.
    const std::vector<uint8_t> badMarker = StartCodeWith(0xB3, {{1, 5}, {2, 6}, {0, 1}, {3, 6}, {1, 1}, {0, 1}});
    EXPECT_FALSE(group.Parse(badMarker.data(), Size(badMarker)));

    // The ranges touch: 0x00 to 0x1F are video objects and 0x20 begins the layers, so the last two
    // arrays of that range test both sides of the border.
    const uint8_t vo0[] = {0, 0, 1, 0x00};
    const uint8_t vo31[] = {0, 0, 1, 0x1F};
    const uint8_t vol[] = {0, 0, 1, 0x20};
    const uint8_t ud[] = {0, 0, 1, 0xB2};
    EXPECT_TRUE(MPEG4HdrVidObj().Parse(vo0, 4));
    EXPECT_TRUE(MPEG4HdrVidObj().Parse(vo31, 4));
    EXPECT_FALSE(MPEG4HdrVidObj().Parse(vol, 4));
    EXPECT_FALSE(MPEG4HdrVidObj().Parse(vo0, 3));
    EXPECT_TRUE(MPEG4HdrUD().Parse(ud, 4));
    EXPECT_FALSE(MPEG4HdrUD().Parse(vo0, 4));
    // No size is passed here, so the caller has to make sure that four bytes can be read.
    EXPECT_TRUE(MPEG4HdrVidObjLayer::IsStartCode(vol));
    EXPECT_FALSE(MPEG4HdrVidObjLayer::IsStartCode(vo31));
}

TEST(MPEG4HeadersTest, Unwrap) {
    MPEG4TimeState state;
    EXPECT_EQ(state.GetLastRaw(), MPEG4TimeState::kUnset);
    EXPECT_EQ(state.GetLastResult(), MPEG4TimeState::kUnset);
    // The second value falls far below the first, which counts as one wrap: 500 + 65536 = 66036.
    // The jump back up to 65400 is taken as a late value from before the wrap, so the range is not
    // added to it. Results depend on the previous call, so the order of these lines matters.
    EXPECT_EQ(state.Unwrap(65000, 65536), 65000);
    EXPECT_EQ(state.Unwrap(500, 65536), 500 + 65536);
    EXPECT_EQ(state.Unwrap(65400, 65536), 65400) << "a value from before the wrap";
    EXPECT_EQ(state.GetLastResult(), 65400);
    state.Reset();
    EXPECT_EQ(state.GetOffset(), 0);
    EXPECT_EQ(state.Unwrap(10, 25), 10);
    EXPECT_EQ(state.Unwrap(22, 25), 22);
    // From 22 down to 2 is a wrap, giving 2 + 25 = 27. The 24 that follows belongs before it and
    // stays 24 instead of becoming 49.
    EXPECT_EQ(state.Unwrap(2, 25), 27);
    EXPECT_EQ(state.Unwrap(24, 25), 24);
    // A range of 0 (an unknown resolution) never wraps.
    state.Reset();
    EXPECT_EQ(state.Unwrap(5, 0), 5);
    EXPECT_EQ(state.Unwrap(900, 0), 900);
    // A drop from 900 to 1 would look like a wrap with a known range, but with 0 there is nothing
    // to add and the raw value is returned.
    EXPECT_EQ(state.Unwrap(1, 0), 1);
}

}  // namespace
