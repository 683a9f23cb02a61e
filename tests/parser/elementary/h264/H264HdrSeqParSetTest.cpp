/*
 * Checks the sequence parameter set parser from the raw syntax up to the values computed from it:
 * chroma array type, frame duration and bit rate. Most tests change a few members of an SpsFields
 * record, let the fixtures encode it and compare what the parser stored, while hand-written or
 * shortened units cover counts and lengths that do not fit the data. Fields coded behind optional
 * or variable-length parts are checked on purpose, because they are right only if those parts were
 * consumed to the exact bit. The limit tests come in pairs, the largest accepted value and the
 * first refused one.
 */
#include "parser/elementary/h264/H264HdrSeqParSet.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// The result covers the whole route: fields are encoded and escaped, a four-byte start code is put
// in front, and Parse finds the unit again.
bool ParseSps(const SpsFields& fields, H264HdrSeqParSet& sps) {
    const auto bytes = AnnexB(SpsNal(fields));
    return sps.Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Profile 100 is one of those that code chroma format, bit depths and scaling lists. Without it
// the fixture's chroma and scaling members would have no place in the set.
SpsFields High(uint32_t chromaFormat = 1) {
    SpsFields f;
    f.profile_idc = 100;
    f.chroma_format_idc = chromaFormat;
    return f;
}

}  // namespace

TEST(H264HdrSeqParSetTest, MainProfileSetFromStartCodeAndFromNalUnit) {
    SpsFields f;
    f.level_idc = 31;
    f.seq_parameter_set_id = 5;
    f.log2_max_frame_num_minus4 = 2;
    f.log2_max_pic_order_cnt_lsb_minus4 = 3;
    f.max_num_ref_frames = 4;
    f.frame_cropping_flag = true;
    const auto nal = SpsNal(f);
    // The short start code is asked for here, which is why a length of 3 is expected below.
    const auto annexB = AnnexB(nal, true);

    H264HdrSeqParSet fromStartCode;
    ASSERT_TRUE(fromStartCode.Parse(annexB.data(), static_cast<int32_t>(annexB.size())));
    EXPECT_EQ(fromStartCode.startCodeLength, 3);
    H264HdrSeqParSet fromNal;
    ASSERT_TRUE(fromNal.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size())));
    EXPECT_EQ(fromNal.startCodeLength, 0);

    for (const H264HdrSeqParSet* sps : {&fromStartCode, &fromNal}) {
        EXPECT_TRUE(sps->IsValid());
        EXPECT_EQ(sps->nal_ref_idc, 3);
        EXPECT_EQ(sps->nal_unit_type, 7);
        EXPECT_EQ(sps->profile_idc, 77);
        EXPECT_EQ(sps->level_idc, 31);
        EXPECT_EQ(sps->seq_parameter_set_id, 5u);
        EXPECT_EQ(sps->log2_max_frame_num_minus4, 2u);
        EXPECT_EQ(sps->pic_order_cnt_type, 0);
        EXPECT_EQ(sps->log2_max_pic_order_cnt_lsb_minus4, 3u);
        EXPECT_EQ(sps->max_num_ref_frames, 4u);
        // The two sizes count 16-sample macroblocks less one: (10 + 1) x 16 = 176 wide and (8 + 1)
        // x 16 = 144 high.
        EXPECT_EQ(sps->pic_width_in_mbs_minus1, 10u);
        EXPECT_EQ(sps->pic_height_in_map_units_minus1, 8u);
        EXPECT_EQ(sps->frame_mbs_only_flag, 1);
        EXPECT_EQ(sps->direct_8x8_inference_flag, 1);
        EXPECT_EQ(sps->frame_cropping_flag, 1);
        EXPECT_EQ(sps->frame_crop_bottom_offset, 4u);
        EXPECT_EQ(sps->vui_parameters_present_flag, 0);
        // Main profile carries no chroma syntax: the fields stay as constructed.
        EXPECT_EQ(sps->chroma_format_idc, 0u);
        EXPECT_EQ(sps->seq_scaling_matrix_present_flag, 0);
        // The stored chroma_format_idc of 0 would mean monochrome. For a profile that does not
        // code the field 4:2:0 is implied, so code that needs the format should use this method
        // and not the field.
        EXPECT_EQ(sps->GetChromaArrayType(), 1u);
    }
}

TEST(H264HdrSeqParSetTest, LimitsOfTheSyntax) {
    struct Case {
        std::string name;
        std::function<void(SpsFields&)> change;
        bool parses;
    };
    // Cases based on High replace the whole record, so that assignment has to come before their
    // other changes. The reserved bits are tried one at a time: 8 is 1000 and 4 is 0100 in binary,
    // and either is enough for a refusal.
    const std::vector<Case> cases = {
        {"constraint_set4_flag", [](SpsFields& f) { f.reserved_zero_4bits = 8; }, false},
        {"constraint_set5_flag", [](SpsFields& f) { f.reserved_zero_4bits = 4; }, false},
        {"sps id 31", [](SpsFields& f) { f.seq_parameter_set_id = 31; }, true},
        {"sps id 32", [](SpsFields& f) { f.seq_parameter_set_id = 32; }, false},
        {"log2_max_frame_num_minus4 12", [](SpsFields& f) { f.log2_max_frame_num_minus4 = 12; }, true},
        {"log2_max_frame_num_minus4 13", [](SpsFields& f) { f.log2_max_frame_num_minus4 = 13; }, false},
        {"log2_max_frame_num_minus4 30", [](SpsFields& f) { f.log2_max_frame_num_minus4 = 30; }, false},
        {"poc lsb 12", [](SpsFields& f) { f.log2_max_pic_order_cnt_lsb_minus4 = 12; }, true},
        {"poc lsb 13", [](SpsFields& f) { f.log2_max_pic_order_cnt_lsb_minus4 = 13; }, false},
        {"poc type 2", [](SpsFields& f) { f.pic_order_cnt_type = 2; }, true},
        {"poc type 3", [](SpsFields& f) { f.pic_order_cnt_type = 3; }, false},
        {"poc cycle 255",
         [](SpsFields& f) {
             f.pic_order_cnt_type = 1;
             // The fixture takes the cycle count from the size of this vector, so 255 entries give
             // the largest count that the parser accepts.
             f.offset_for_ref_frame.assign(255, 2);
         },
         true},
        {"poc cycle 256",
         [](SpsFields& f) {
             f.pic_order_cnt_type = 1;
             f.offset_for_ref_frame.assign(256, 2);
         },
         false},
        {"chroma_format_idc 4", [](SpsFields& f) { f = High(4); }, false},
        {"bit depth 4", [](SpsFields& f) { f = High(); f.bit_depth_luma_minus8 = 4; f.bit_depth_chroma_minus8 = 4; }, true},
        {"luma bit depth 5", [](SpsFields& f) { f = High(); f.bit_depth_luma_minus8 = 5; }, false},
        {"chroma bit depth 5", [](SpsFields& f) { f = High(); f.bit_depth_chroma_minus8 = 5; }, false},
        {"cpb_cnt_minus1 31",
         [](SpsFields& f) {
             f.vui = true;
             f.nal_hrd = true;
             // The field is a count less one, so 31 stands for 32 schedules, each with its own
             // rate, size and flag.
             f.hrd_cpb_cnt_minus1 = 31;
         },
         true},
        {"cpb_cnt_minus1 32",
         [](SpsFields& f) {
             f.vui = true;
             f.nal_hrd = true;
             f.hrd_cpb_cnt_minus1 = 32;
         },
         false},
        {"vcl cpb_cnt_minus1 32",
         [](SpsFields& f) {
             f.vui = true;
             // With the NAL record absent, this shows that the limit holds for the second record
             // by itself.
             f.vcl_hrd = true;
             f.hrd_cpb_cnt_minus1 = 32;
         },
         false},
    };
    for (const Case& c : cases) {
        // Fields and parser are new for each case, so a refusal cannot leak into the next one.
        SpsFields f;
        c.change(f);
        H264HdrSeqParSet sps;
        EXPECT_EQ(ParseSps(f, sps), c.parses) << c.name;
        EXPECT_EQ(sps.IsValid(), c.parses) << c.name;
    }
}

TEST(H264HdrSeqParSetTest, HugeCountsEndAtTheEndOfTheUnit) {
    // A cycle count or schedule count far beyond the bytes at hand must fail
    // quickly, not loop over billions of entries.
    RbspWriter w;
    // Profile 77, no constraint flags and level 30 come first, then set id 0 and order count type
    // 1. The last code is the cycle count, and the unit ends without a single offset.
    w.Byte(77).Byte(0).Byte(30).UE(0).UE(0).UE(1).Flag(false).SE(0).SE(0).UE(0xFFFFFFF0u);
    const auto nal = NalUnit(3, 7, w.Bytes());
    H264HdrSeqParSet sps;
    EXPECT_FALSE(sps.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size())));

    // A set cut short fails. (Its last few bytes may hold only flags that
    // read as 0 from the zero bits the reader delivers after the data.)
    SpsFields f;
    f.vui = true;
    f.timing = true;
    f.nal_hrd = true;
    // No zero runs, so no emulation-prevention bytes whose removal would
    // lengthen the data the reader delivers.
    f.num_units_in_tick = 0x10101010;
    f.time_scale = 0x20202020;
    const auto whole = SpsNal(f);
    // This pins down that SpsNal only wraps SpsRbsp in a header of nal_ref_idc 3 and type 7.
    ASSERT_EQ(whole, NalUnit(3, 7, SpsRbsp(f)));
    // Confirms on the finished bytes that no 00 00 03 occurs, so each cut below removes exactly
    // the data it seems to.
    for (size_t i = 2; i < whole.size(); ++i) {
        ASSERT_FALSE(whole[i - 2] == 0 && whole[i - 1] == 0 && whole[i] == 3);
    }
    ASSERT_TRUE(sps.ParseNalUnit(whole.data(), static_cast<int32_t>(whole.size())));
    // The longest part tried still lacks five bytes. Shorter cuts at the end are left out because
    // the set could then parse with zeros in place of the missing flags.
    for (size_t cut = 1; cut + 4 < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        EXPECT_FALSE(sps.ParseNalUnit(part.data(), static_cast<int32_t>(part.size()))) << cut;
    }
}

TEST(H264HdrSeqParSetTest, OrderCountCycleKeepsEveryOffsetAndTheFieldsAfterIt) {
    SpsFields f;
    f.pic_order_cnt_type = 1;
    f.delta_pic_order_always_zero_flag = true;
    f.offset_for_non_ref_pic = -3;
    f.offset_for_top_to_bottom_field = 7;
    for (int i = 0; i < 200; ++i) {
        // Signs alternate, so positive and negative codes of growing length follow each other:
        // entry 127 is -127 and entry 198 is 198.
        f.offset_for_ref_frame.push_back(i % 2 == 0 ? i : -i);
    }
    // The reference frame count and the width follow the cycle, so they are right only if all 200
    // offsets were read.
    f.max_num_ref_frames = 9;
    f.pic_width_in_mbs_minus1 = 119;
    H264HdrSeqParSet sps;
    ASSERT_TRUE(ParseSps(f, sps));
    EXPECT_EQ(sps.pic_order_cnt_type, 1);
    EXPECT_EQ(sps.delta_pic_order_always_zero_flag, 1);
    EXPECT_EQ(sps.offset_for_non_ref_pic, -3);
    EXPECT_EQ(sps.offset_for_top_to_bottom_field, 7);
    EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 200u);
    EXPECT_EQ(sps.offset_for_ref_frame[0], 0);
    EXPECT_EQ(sps.offset_for_ref_frame[127], -127);
    EXPECT_EQ(sps.offset_for_ref_frame[198], 198);
    EXPECT_EQ(sps.offset_for_ref_frame[199], -199);
    EXPECT_EQ(sps.max_num_ref_frames, 9u);
    EXPECT_EQ(sps.pic_width_in_mbs_minus1, 119u);
}

TEST(H264HdrSeqParSetTest, ScalingListsAreStoredTransposed) {
    SpsFields f = High();
    f.seq_scaling_matrix_present_flag = true;
    // Outside 4:4:4 a set has six 4x4 lists and two 8x8 lists. A list left empty here is coded as
    // absent.
    f.scalingLists.resize(8);
    // List 0: 8 + 1 + 2 + ... (the deltas 1, 1, ...) then nextScale 0 after
    // three entries repeats the last value.
    f.scalingLists[0] = {1, 1, 1, -11};
    // List 6 (8x8 intra luma): a rising run of 64 entries.
    f.scalingLists[6].assign(64, 1);
    // List 1: a first delta that makes nextScale 0 asks for the default matrix.
    f.scalingLists[1] = {-8};
    // Coded right behind the lists. List 0 stops after four deltas and list 1 after one, and
    // reading on in either would spoil this value.
    f.log2_max_frame_num_minus4 = 5;
    H264HdrSeqParSet sps;
    ASSERT_TRUE(ParseSps(f, sps));
    EXPECT_EQ(sps.seq_scaling_matrix_present_flag, 1);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[0], 1);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[2], 0);
    // Scan order 0, 4, 1, 2, ... : coefficient j lands at index scan[j].
    EXPECT_EQ(sps.ScalingList4x4[0][0], 9);
    // List 0 starts from 8 and gives 9, 10, 11 and then 11 - 11 = 0, from where 11 is repeated.
    // The second value belongs to scan position 1, which is index 4 and not index 1.
    EXPECT_EQ(sps.ScalingList4x4[0][4], 10);
    EXPECT_EQ(sps.ScalingList4x4[0][1], 11);
    EXPECT_EQ(sps.ScalingList4x4[0][2], 11);  // nextScale 0: the last value again
    EXPECT_EQ(sps.ScalingList4x4[0][15], 11);
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[0], 0);
    // 8 - 8 = 0 on the very first entry selects the default matrix, while the same zero later in
    // list 0 only ends the coding.
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[1], 1);
    // 8x8 scan 0, 8, 1, 2, 9, 16, 24, 17, 10, 3, ... 47, 54, 61, 62, 55, 63.
    EXPECT_EQ(sps.ScalingList8x8[0][0], 9);
    EXPECT_EQ(sps.ScalingList8x8[0][8], 10);
    EXPECT_EQ(sps.ScalingList8x8[0][1], 11);
    // Scan position p holds 9 + p in this list. Index 3 is position 9 and gives 18; index 47 is
    // position 58 and gives 67.
    EXPECT_EQ(sps.ScalingList8x8[0][3], 18);
    EXPECT_EQ(sps.ScalingList8x8[0][47], 67);
    EXPECT_EQ(sps.ScalingList8x8[0][55], 71);
    EXPECT_EQ(sps.ScalingList8x8[0][63], 72);
    EXPECT_EQ(sps.log2_max_frame_num_minus4, 5u);
}

TEST(H264HdrSeqParSetTest, FourFourFourSetReadsTwelveLists) {
    SpsFields f = High(3);
    f.profile_idc = 244;
    f.separate_colour_plane_flag = true;
    f.bit_depth_luma_minus8 = 2;
    f.bit_depth_chroma_minus8 = 2;
    f.seq_scaling_matrix_present_flag = true;
    // 4:4:4 codes six 8x8 lists instead of two, which makes twelve in all.
    f.scalingLists.resize(12);
    // The values go 8 + 4 = 12, 12 - 8 = 4 and 4 - 4 = 0. The zero comes third, so 4 fills the
    // rest.
    f.scalingLists[5] = {4, -8, -4};  // list 5: 12, then 4 repeated
    f.scalingLists[8].assign(64, 2);
    f.scalingLists[11].assign(64, 3);
    f.log2_max_frame_num_minus4 = 3;
    // Order count type 2 has no fields of its own, so the lists are followed almost at once by the
    // picture size.
    f.pic_order_cnt_type = 2;
    f.pic_width_in_mbs_minus1 = 79;
    f.vui = true;
    f.timing = true;
    H264HdrSeqParSet sps;
    ASSERT_TRUE(ParseSps(f, sps));
    EXPECT_EQ(sps.chroma_format_idc, 3u);
    EXPECT_EQ(sps.separate_colour_plane_flag, 1);
    // With separately coded colour planes each plane is treated as monochrome, so the result is 0
    // although chroma_format_idc is 3.
    EXPECT_EQ(sps.GetChromaArrayType(), 0u);
    EXPECT_EQ(sps.bit_depth_luma_minus8, 2u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(sps.seq_scaling_list_present_flag[i], (i == 5 || i == 8 || i == 11) ? 1 : 0) << i;
    }
    EXPECT_EQ(sps.ScalingList4x4[5][0], 12);
    EXPECT_EQ(sps.ScalingList4x4[5][4], 4);
    EXPECT_EQ(sps.ScalingList4x4[5][15], 4);
    // The 8x8 lists are stored from index 0, so list n is found at n - 6. List 8 rises by 2 from
    // 8, giving 10 first and 8 + 2 x 64 = 136 last.
    EXPECT_EQ(sps.ScalingList8x8[2][0], 10);   // list 8
    EXPECT_EQ(sps.ScalingList8x8[2][63], 136);
    EXPECT_EQ(sps.ScalingList8x8[5][0], 11);   // list 11
    EXPECT_EQ(sps.ScalingList8x8[5][63], 200);  // 8 + 3 x 64 modulo 256
    // The fields after the lists are right.
    EXPECT_EQ(sps.log2_max_frame_num_minus4, 3u);
    EXPECT_EQ(sps.pic_order_cnt_type, 2);
    EXPECT_EQ(sps.pic_width_in_mbs_minus1, 79u);
    EXPECT_EQ(sps.timing_info_present_flag, 1);
    EXPECT_EQ(sps.time_scale, 50u);
}

TEST(H264HdrSeqParSetTest, VuiAndBothHrdRecords) {
    SpsFields f;
    f.vui = true;
    f.timing = true;
    f.num_units_in_tick = 1001;
    f.time_scale = 60000;
    f.nal_hrd = true;
    f.vcl_hrd = true;
    // Three schedules per record; the checks at index 2 therefore look at the last one.
    f.hrd_cpb_cnt_minus1 = 2;
    f.hrd_bit_rate_scale = 3;
    f.hrd_bit_rate_value_minus1 = 3124;
    f.hrd_delay_length_minus1 = 17;
    f.hrd_time_offset_length = 9;
    f.pic_struct_present_flag = true;
    f.bitstream_restriction_flag = true;
    H264HdrSeqParSet sps;
    ASSERT_TRUE(ParseSps(f, sps));
    EXPECT_EQ(sps.aspect_ratio_info_present_flag, 1);
    // 255 is the extended value, the only one for which a width and height are coded; hence the 4
    // and 3 that follow.
    EXPECT_EQ(sps.aspect_ratio_idc, 255u);
    EXPECT_EQ(sps.sar_width, 4u);
    EXPECT_EQ(sps.sar_height, 3u);
    EXPECT_EQ(sps.video_signal_type_present_flag, 1);
    EXPECT_EQ(sps.video_format, 5u);
    EXPECT_EQ(sps.colour_description_present_flag, 1);
    EXPECT_EQ(sps.matrix_coefficients, 1u);
    EXPECT_EQ(sps.chroma_sample_loc_type_top_field, 1u);
    EXPECT_EQ(sps.chroma_sample_loc_type_bottom_field, 2u);
    EXPECT_EQ(sps.num_units_in_tick, 1001u);
    EXPECT_EQ(sps.time_scale, 60000u);
    EXPECT_EQ(sps.fixed_frame_rate_flag, 1);
    // Both records are written from the same members and have to read alike. An error in the
    // length of the NAL record would show up in the VCL record.
    for (const H264HrdParameters* hrd : {&sps.nalHrd, &sps.vclHrd}) {
        EXPECT_EQ(hrd->cpb_cnt_minus1, 2u);
        EXPECT_EQ(hrd->bit_rate_scale, 3u);
        EXPECT_EQ(hrd->cpb_size_scale, 4u);
        EXPECT_EQ(hrd->bit_rate_value_minus1[2], 3124u);
        EXPECT_EQ(hrd->cpb_size_value_minus1[2], 1000u);
        EXPECT_EQ(hrd->cbr_flag[2], 1);
        EXPECT_EQ(hrd->initial_cpb_removal_delay_length_minus1, 17u);
        EXPECT_EQ(hrd->cpb_removal_delay_length_minus1, 17u);
        EXPECT_EQ(hrd->dpb_output_delay_length_minus1, 17u);
        EXPECT_EQ(hrd->time_offset_length, 9u);
    }
    EXPECT_EQ(sps.low_delay_hrd_flag, 0);
    EXPECT_EQ(sps.pic_struct_present_flag, 1);
    EXPECT_EQ(sps.bitstream_restriction_flag, 1);
    EXPECT_EQ(sps.max_bytes_per_pic_denom, 2u);
    EXPECT_EQ(sps.log2_max_mv_length_vertical, 16u);
    EXPECT_EQ(sps.max_num_reorder_frames, 2u);
    EXPECT_EQ(sps.max_dec_frame_buffering, 4u);
    // A frame lasts two ticks, counted in units of 100 ns: 2 x 1001 x 10000000 / 60000 =
    // 333666.67, cut to 333666.
    EXPECT_EQ(sps.GetAvgTimePerFrame(), 333666u);
    // The rate is (3124 + 1) shifted left by 6 + 3, the fixed six bits plus the scale, which makes
    // 1600000 bits per second.
    EXPECT_EQ(sps.GetBitRate(), 3125u << 9);
}

TEST(H264HdrSeqParSetTest, FrameDuration) {
    struct Case {
        std::string name;
        std::function<void(SpsFields&)> change;
        uint32_t duration;
    };
    // Without usable timing the duration is taken from the picture height: 576 and 288 lines give
    // 400000, other heights 333333. Field coding doubles the map units, so (8 + 1) x 16 x 2 = 288
    // counts like (17 + 1) x 16 = 288. In the truncating case 20000000 / 20000001 is 0 in whole
    // numbers, and a duration of 0 is treated as no timing.
    const std::vector<Case> cases = {
        {"30000/1001", [](SpsFields& f) { f.vui = f.timing = true; f.num_units_in_tick = 1001; f.time_scale = 60000; }, 333666},
        {"25 fps", [](SpsFields& f) { f.vui = f.timing = true; f.num_units_in_tick = 1; f.time_scale = 50; }, 400000},
        {"1088 lines", [](SpsFields& f) { f.pic_height_in_map_units_minus1 = 67; }, 333333},
        {"576 lines", [](SpsFields& f) { f.pic_height_in_map_units_minus1 = 35; }, 400000},
        {"288-line fields", [](SpsFields& f) { f.pic_height_in_map_units_minus1 = 8; f.frame_mbs_only_flag = false; }, 400000},
        {"288-line frames", [](SpsFields& f) { f.pic_height_in_map_units_minus1 = 17; }, 400000},
        {"zero time scale", [](SpsFields& f) { f.vui = f.timing = true; f.time_scale = 0; f.pic_height_in_map_units_minus1 = 35; }, 400000},
        {"vui without timing", [](SpsFields& f) { f.vui = true; f.timing = false; }, 333333},
        {"a tick under 50 ns truncating to 0 falls back",
         [](SpsFields& f) { f.vui = f.timing = true; f.num_units_in_tick = 1; f.time_scale = 20000001; f.pic_height_in_map_units_minus1 = 35; }, 400000},
        {"a duration beyond 32 bits saturates",
         [](SpsFields& f) { f.vui = f.timing = true; f.num_units_in_tick = 0xFFFFFFFFu; f.time_scale = 1; }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SpsFields f;
        c.change(f);
        H264HdrSeqParSet sps;
        ASSERT_TRUE(ParseSps(f, sps)) << c.name;
        EXPECT_EQ(sps.GetAvgTimePerFrame(), c.duration) << c.name;
    }
    // Its height is that of the 576-line case, but the object was never parsed. The duration must
    // be the general default and not 400000.
    H264HdrSeqParSet invalid;
    invalid.pic_height_in_map_units_minus1 = 35;
    EXPECT_EQ(invalid.GetAvgTimePerFrame(), 333333u);
}

TEST(H264HdrSeqParSetTest, BitRate) {
    struct Case {
        std::string name;
        std::function<void(SpsFields&)> change;
        uint32_t rate;
    };
    // Only the NAL record counts, so a VCL record alone yields 0. The last case gives 0x4A5A5A5 x
    // 64 = 4989741376; cut to 32 bits that would look like a plausible 694774080, so the limit has
    // to be applied before narrowing.
    const std::vector<Case> cases = {
        {"no vui", [](SpsFields&) {}, 0},
        {"no hrd", [](SpsFields& f) { f.vui = true; }, 0},
        {"only a vcl hrd", [](SpsFields& f) { f.vui = f.vcl_hrd = true; f.hrd_bit_rate_value_minus1 = 10; }, 0},
        {"smallest", [](SpsFields& f) { f.vui = f.nal_hrd = true; }, 64},
        {"200 kbit/s", [](SpsFields& f) { f.vui = f.nal_hrd = true; f.hrd_bit_rate_value_minus1 = 3124; }, 200000},
        {"scaled", [](SpsFields& f) { f.vui = f.nal_hrd = true; f.hrd_bit_rate_scale = 4; f.hrd_bit_rate_value_minus1 = 9; }, 10u << 10},
        {"saturates",
         [](SpsFields& f) { f.vui = f.nal_hrd = true; f.hrd_bit_rate_scale = 15; f.hrd_bit_rate_value_minus1 = 0xFFFFFFFEu; },
         0xFFFFFFFFu},
        {"saturates just above 32 bits",
         [](SpsFields& f) { f.vui = f.nal_hrd = true; f.hrd_bit_rate_value_minus1 = 0x4A5A5A4; }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SpsFields f;
        c.change(f);
        H264HdrSeqParSet sps;
        ASSERT_TRUE(ParseSps(f, sps)) << c.name;
        EXPECT_EQ(sps.GetBitRate(), c.rate) << c.name;
    }
}

TEST(H264HdrSeqParSetTest, RefusesOtherUnitsAndKeepsValidityHonest) {
    H264HdrSeqParSet sps;
    // The object starts out valid, so the refusal of the picture parameter set has to clear the
    // flag and not just leave it alone.
    ASSERT_TRUE(ParseSps(SpsFields{}, sps));
    const auto pps = AnnexB(NalUnit(3, 8, {0xCE, 0x38, 0x80}));
    EXPECT_FALSE(sps.Parse(pps.data(), static_cast<int32_t>(pps.size())));
    EXPECT_FALSE(sps.IsValid());
    auto forbidden = SpsNal(SpsFields{});
    forbidden[0] |= 0x80;
    EXPECT_FALSE(sps.ParseNalUnit(forbidden.data(), static_cast<int32_t>(forbidden.size())));
    // A null pointer is refused even with a positive length, and a length of 0 even with a real
    // pointer.
    EXPECT_FALSE(sps.ParseNalUnit(nullptr, 10));
    EXPECT_FALSE(sps.ParseNalUnit(forbidden.data(), 0));

    // Copies take the valid flag and every field.
    ASSERT_TRUE(ParseSps(SpsFields{}, sps));
    H264HdrSeqParSet copy;
    // Assignment to an existing object is used, so each default in it has to be overwritten.
    copy = sps;
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.level_idc, sps.level_idc);
}

TEST(H264HdrSeqParSetTest, ValuesFullOfZeroBytesReadBackThroughPreventionBytes) {
    // A large width and timing values of mostly zero bytes give units whose
    // prevention bytes lie four bytes apart; the set id moves them to every
    // place relative to the reader's word loads.
    int closePairs = 0;
    // The id is coded in 1 to 11 bits: id 0 takes one bit, 1 and 2 take three, and 31 takes
    // eleven. All later fields move along with it.
    for (uint32_t id = 0; id < 32; ++id) {
        // The largest width has the code number 0x20000, which is 17 zero bits, a one and 17 more
        // zero bits, and so adds zero runs of its own.
        for (uint32_t width : {10u, 1000u, 0x1FFFFu}) {
            SpsFields f;
            f.seq_parameter_set_id = id;
            f.pic_width_in_mbs_minus1 = width;
            f.vui = true;
            f.timing = true;
            f.num_units_in_tick = 0x00000200;
            f.time_scale = 0x00010000;
            const auto nal = SpsNal(f);
            // Looks for 00 00 03 xx 00 00 03, two prevention bytes with three bytes between them.
            // The bound keeps nal[i + 4] inside the unit.
            for (size_t i = 2; i + 4 < nal.size(); ++i) {
                if (nal[i - 2] == 0 && nal[i - 1] == 0 && nal[i] == 3 && nal[i + 2] == 0 && nal[i + 3] == 0 &&
                    nal[i + 4] == 3) {
                    ++closePairs;
                }
            }
            H264HdrSeqParSet sps;
            ASSERT_TRUE(sps.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()))) << id << " " << width;
            EXPECT_EQ(sps.seq_parameter_set_id, id);
            EXPECT_EQ(sps.pic_width_in_mbs_minus1, width);
            EXPECT_EQ(sps.pic_height_in_map_units_minus1, f.pic_height_in_map_units_minus1);
            EXPECT_EQ(sps.num_units_in_tick, f.num_units_in_tick) << id << " " << width;
            EXPECT_EQ(sps.time_scale, f.time_scale) << id << " " << width;
        }
    }
    // Guards the test itself: if the fixture's encoding changed so that such pairs no longer
    // arose, the loop would pass without trying them.
    EXPECT_GT(closePairs, 4);
}
