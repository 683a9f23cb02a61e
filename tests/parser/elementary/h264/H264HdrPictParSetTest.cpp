/*
 * Checks that a picture parameter set is decoded field by field, both behind a start code and as a
 * bare NAL unit, and that damaged or foreign units are refused. Most units are built from a
 * PpsFields record by the fixtures, while the oversized and cut-off ones are written bit by bit
 * with RbspWriter. Since the syntax is one run of variable-length codes, a field that reads back
 * correctly late in the set also proves that everything before it was consumed to the exact bit.
 */
#include "parser/elementary/h264/H264HdrPictParSet.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

bool ParsePps(const PpsFields& fields, H264HdrPictParSet& pps) {
    // The bytes live only in this local buffer, so the tests may rely on nothing but the fields
    // stored in pps once this returns.
    const auto bytes = AnnexB(PpsNal(fields));
    return pps.Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

TEST(H264HdrPictParSetTest, FieldsFromStartCodeAndFromNalUnit) {
    PpsFields f;
    f.pic_parameter_set_id = 3;
    f.seq_parameter_set_id = 1;
    f.entropy_coding_mode_flag = true;
    f.bottom_field_pic_order_in_frame_present_flag = true;
    f.num_ref_idx_l0_default_active_minus1 = 2;
    f.num_ref_idx_l1_default_active_minus1 = 1;
    f.weighted_pred_flag = true;
    f.weighted_bipred_idc = 2;
    f.pic_init_qp_minus26 = -3;
    f.redundant_pic_cnt_present_flag = true;
    const auto nal = PpsNal(f);
    const auto annexB = AnnexB(nal);
    H264HdrPictParSet a, b;
    ASSERT_TRUE(a.Parse(annexB.data(), static_cast<int32_t>(annexB.size())));
    ASSERT_TRUE(b.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size())));
    EXPECT_EQ(a.startCodeLength, 4);
    // ParseNalUnit starts at the header byte, so there is no start code to measure and the length
    // reads 0.
    EXPECT_EQ(b.startCodeLength, 0);
    for (const H264HdrPictParSet* pps : {&a, &b}) {
        EXPECT_EQ(pps->nal_unit_type, 8);
        EXPECT_EQ(pps->pic_parameter_set_id, 3u);
        EXPECT_EQ(pps->seq_parameter_set_id, 1u);
        EXPECT_EQ(pps->entropy_coding_mode_flag, 1);
        EXPECT_EQ(pps->bottom_field_pic_order_in_frame_present_flag, 1);
        EXPECT_EQ(pps->num_slice_groups_minus1, 0u);
        EXPECT_EQ(pps->num_ref_idx_l0_default_active_minus1, 2u);
        EXPECT_EQ(pps->num_ref_idx_l1_default_active_minus1, 1u);
        EXPECT_EQ(pps->weighted_pred_flag, 1);
        EXPECT_EQ(pps->weighted_bipred_idc, 2);
        EXPECT_EQ(pps->pic_init_qp_minus26, -3);
        EXPECT_EQ(pps->pic_init_qs_minus26, 0);
        // The test sets neither this offset nor the deblocking flag; -2 and 1 are what PpsFields
        // holds by default.
        EXPECT_EQ(pps->chroma_qp_index_offset, -2);
        EXPECT_EQ(pps->deblocking_filter_control_present_flag, 1);
        EXPECT_EQ(pps->constrained_intra_pred_flag, 0);
        EXPECT_EQ(pps->redundant_pic_cnt_present_flag, 1);
    }
}

TEST(H264HdrPictParSetTest, SliceGroupMapsAreReadPast) {
    struct Case {
        uint32_t groupsMinus1;
        uint32_t mapType;
        uint32_t mapUnitsMinus1;
        bool parses;
    };
    // Map type 6 codes one group id per map unit, in just enough bits for the group count: {1, 6,
    // 98} gives 99 ids of 1 bit, {7, 6, 395} gives 396 ids of 3 bits, and {2, 6, 0} a single id of
    // 2 bits. The other types vary in how many codes they hold, and type 1 has none at all.
    const std::vector<Case> cases = {
        {1, 0, 0, true},   {7, 0, 0, true},   {3, 2, 0, true},    {1, 3, 0, true},  {2, 4, 0, true},
        {4, 5, 0, true},   {1, 6, 98, true},  {7, 6, 395, true},  {2, 6, 0, true},
        {8, 0, 0, false},  // more slice groups than the standard allows
        {1, 7, 0, false},  // no such map type
    };
    for (const Case& c : cases) {
        PpsFields f;
        f.num_slice_groups_minus1 = c.groupsMinus1;
        f.slice_group_map_type = c.mapType;
        f.pic_size_in_map_units_minus1 = c.mapUnitsMinus1;
        // These two fields lie behind the map. A map read one bit too short or too long would
        // spoil them.
        f.num_ref_idx_l0_default_active_minus1 = 4;
        f.redundant_pic_cnt_present_flag = true;
        H264HdrPictParSet pps;
        const std::string name = std::to_string(c.groupsMinus1) + "/" + std::to_string(c.mapType);
        ASSERT_EQ(ParsePps(f, pps), c.parses) << name;
        // A refused set has no field values worth comparing.
        if (!c.parses) continue;
        EXPECT_EQ(pps.num_slice_groups_minus1, c.groupsMinus1) << name;
        EXPECT_EQ(pps.slice_group_map_type, c.mapType) << name;
        // Only map types 3 to 5 code a direction flag and a change rate; the expected 1 and 7 come
        // from the fixture.
        if (c.mapType >= 3 && c.mapType <= 5) {
            EXPECT_EQ(pps.slice_group_change_direction_flag, 1) << name;
            EXPECT_EQ(pps.slice_group_change_rate_minus1, 7u) << name;
        }
        if (c.mapType == 6) {
            EXPECT_EQ(pps.pic_size_in_map_units_minus1, c.mapUnitsMinus1) << name;
        }
        // The fields after the map are right.
        EXPECT_EQ(pps.num_ref_idx_l0_default_active_minus1, 4u) << name;
        EXPECT_EQ(pps.redundant_pic_cnt_present_flag, 1) << name;
    }
}

TEST(H264HdrPictParSetTest, HugeSliceGroupCountsFailAtOnce) {
    // pic_size_in_map_units_minus1 of about four billion with a handful of
    // bytes behind it: refused without walking the slice_group_id values.
    RbspWriter w;
    w.UE(0).UE(0).Flag(false).Flag(false).UE(1).UE(6).UE(0xFFFFFFF0u).Byte(0xFF).Trailing();
    const auto nal = NalUnit(3, 8, w.Bytes());
    H264HdrPictParSet pps;
    EXPECT_FALSE(pps.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size())));

    // Within the standard's picture size but beyond the unit's bytes.
    RbspWriter w2;
    // This announces 100001 ids of one bit each, with one full byte and the trailing bits behind
    // them.
    w2.UE(0).UE(0).Flag(false).Flag(false).UE(1).UE(6).UE(100000).Byte(0xFF).Trailing();
    const auto nal2 = NalUnit(3, 8, w2.Bytes());
    EXPECT_FALSE(pps.ParseNalUnit(nal2.data(), static_cast<int32_t>(nal2.size())));

    // Run lengths cut off by the end of the unit.
    RbspWriter w3;
    // Eight groups of map type 0 need eight run lengths, and only two are written.
    w3.UE(0).UE(0).Flag(false).Flag(false).UE(7).UE(0).UE(3).UE(3);
    const auto nal3 = NalUnit(3, 8, w3.Bytes());
    EXPECT_FALSE(pps.ParseNalUnit(nal3.data(), static_cast<int32_t>(nal3.size())));
}

TEST(H264HdrPictParSetTest, TruncatedOrForeignUnitsFail) {
    const auto whole = PpsNal(PpsFields{});
    H264HdrPictParSet pps;
    ASSERT_TRUE(pps.ParseNalUnit(whole.data(), static_cast<int32_t>(whole.size())));
    // A length of 1 leaves the header byte alone, with no parameter set data.
    EXPECT_FALSE(pps.ParseNalUnit(whole.data(), 1));
    auto sps = whole;
    // 0x67 keeps nal_ref_idc at 3 but makes the type 7, a sequence parameter set. The object held
    // a valid set at the start of this test, so IsValid must have been cleared since.
    sps[0] = 0x67;
    EXPECT_FALSE(pps.ParseNalUnit(sps.data(), static_cast<int32_t>(sps.size())));
    EXPECT_FALSE(pps.IsValid());
    auto forbidden = whole;
    // The type is still 8 here; only the forbidden bit differs from the unit that parsed.
    forbidden[0] |= 0x80;
    EXPECT_FALSE(pps.ParseNalUnit(forbidden.data(), static_cast<int32_t>(forbidden.size())));
}
