/*
 * Checks the H.264 slice header parser against headers that the fixtures encode from chosen field
 * values. The layout of a slice header depends on its parameter sets, so a test builds a ParSets
 * pair from field structs, encodes slices from the same structs and gives both to the parser.
 * ParseBoth runs the raw NAL entry and the start code entry on one unit and requires them to
 * agree. Several tests send one slice object through successive parses, so values left over from
 * the previous slice show up. slice_qp_delta comes late in the header, so reading it back
 * correctly shows that the optional syntax before it was consumed with the right length.
 */
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// The structs given here must also be the ones used to encode the slices, or the parser would
// expect other field widths and flags than were written. The checks are EXPECT and not ASSERT
// because a fatal gtest assertion returns from its function, which a constructor does not allow.
struct ParSets {
    H264HdrSeqParSet sps;
    H264HdrPictParSet pps;

    ParSets(const SpsFields& s, const PpsFields& p) {
        const auto spsNal = SpsNal(s);
        const auto ppsNal = PpsNal(p);
        EXPECT_TRUE(sps.ParseNalUnit(spsNal.data(), static_cast<int32_t>(spsNal.size())));
        EXPECT_TRUE(pps.ParseNalUnit(ppsNal.data(), static_cast<int32_t>(ppsNal.size())));
    }
};

// Returns the result of the start code entry and leaves its fields in the caller's slice, while
// the raw NAL result goes into a fresh local object. As the caller's object may have been used
// before, a stale frame_num or slice_qp_delta in it would differ from the fresh one.
bool ParseBoth(const std::vector<uint8_t>& nal, const ParSets& sets, H264HdrSlice& slice) {
    const auto annexB = AnnexB(nal);
    H264HdrSlice fromNal;
    const bool viaNal = fromNal.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()), sets.sps, sets.pps);
    const bool viaStartCode =
        slice.ParseWithParSets(annexB.data(), static_cast<int32_t>(annexB.size()), sets.sps, sets.pps);
    EXPECT_EQ(viaNal, viaStartCode);
    EXPECT_EQ(fromNal.IsValid(), viaNal);
    // Fields are compared only after a successful parse; a failed one promises just that IsValid()
    // is false.
    if (viaNal) {
        EXPECT_EQ(fromNal.frame_num, slice.frame_num);
        EXPECT_EQ(fromNal.slice_qp_delta, slice.slice_qp_delta);
        EXPECT_EQ(fromNal.startCodeLength, 0);
        EXPECT_EQ(slice.startCodeLength, 4);
    }
    return viaStartCode;
}

}  // namespace

TEST(H264HdrSliceTest, IdrAndPSlicesOfAMainProfileStream) {
    SpsFields spsFields;
    // Widths are coded minus 4, so frame_num takes 1 + 4 = 5 bits and the order count lsb 2 + 4 =
    // 6 bits. The lsb of 17 used below needs 5 bits and would not fit the minimum width of 4.
    spsFields.log2_max_frame_num_minus4 = 1;
    spsFields.log2_max_pic_order_cnt_lsb_minus4 = 2;
    PpsFields ppsFields;
    ppsFields.num_ref_idx_l0_default_active_minus1 = 2;
    ParSets sets(spsFields, ppsFields);

    SliceFields idr;
    idr.idr = true;
    idr.nal_ref_idc = 3;
    idr.slice_type = 7;
    idr.idr_pic_id = 5;
    idr.slice_qp_delta = -14;
    H264HdrSlice slice;
    ASSERT_TRUE(ParseBoth(SliceNal(idr, spsFields, ppsFields), sets, slice));
    EXPECT_TRUE(slice.IsIdr());
    EXPECT_TRUE(slice.IsIntra());
    EXPECT_TRUE(slice.IsSliceTypeI());
    EXPECT_EQ(slice.nal_ref_idc, 3);
    EXPECT_EQ(slice.slice_type, 7);
    EXPECT_EQ(slice.idr_pic_id, 5u);
    EXPECT_EQ(slice.pic_order_cnt_lsb, 0u);
    EXPECT_EQ(slice.slice_qp_delta, -14);
    // The slice carries no override, so this is the default of 2 from the picture parameter set.
    // The P slice below overrides it with 0.
    EXPECT_EQ(slice.num_ref_idx_l0_active_minus1, 2u);

    SliceFields p;
    p.slice_type = 5;
    p.frame_num = 3;
    p.pic_order_cnt_lsb = 17;
    p.num_ref_idx_active_override_flag = true;
    p.num_ref_idx_l0_active_minus1 = 0;
    p.slice_qp_delta = 2;
    ASSERT_TRUE(ParseBoth(SliceNal(p, spsFields, ppsFields), sets, slice));
    EXPECT_FALSE(slice.IsIdr());
    EXPECT_TRUE(slice.IsSliceTypeP());
    EXPECT_FALSE(slice.IsIntra());
    // idr_pic_id is coded only in IDR slices, so the 5 from the previous parse has to be cleared.
    EXPECT_EQ(slice.idr_pic_id, 0u);
    EXPECT_EQ(slice.frame_num, 3u);
    EXPECT_EQ(slice.pic_order_cnt_lsb, 17u);
    EXPECT_EQ(slice.num_ref_idx_active_override_flag, 1);
    EXPECT_EQ(slice.num_ref_idx_l0_active_minus1, 0u);
    EXPECT_EQ(slice.slice_qp_delta, 2);
    EXPECT_EQ(slice.disable_deblocking_filter_idc, 0u);
}

TEST(H264HdrSliceTest, SliceTypes) {
    SpsFields spsFields;
    PpsFields ppsFields;
    ppsFields.entropy_coding_mode_flag = true;
    ParSets sets(spsFields, ppsFields);
    for (uint32_t type = 0; type <= 11; ++type) {
        SliceFields s;
        s.slice_type = type;
        s.slice_qp_delta = -5;
        H264HdrSlice slice;
        const bool parses = ParseBoth(SliceNal(s, spsFields, ppsFields), sets, slice);
        EXPECT_EQ(parses, type <= 10) << type;
        if (!parses) continue;
        // Type 10 is the accepted upper bound, yet 10 % 5 is 0, so the modulo checks below would
        // wrongly expect a P slice.
        if (type == 10) {
            // Neither P, B nor I: nothing of the reference syntax is read.
            EXPECT_FALSE(slice.IsSliceTypeP() || slice.IsSliceTypeB() || slice.IsSliceTypeI());
            continue;
        }
        EXPECT_EQ(slice.slice_qp_delta, -5) << type;
        EXPECT_EQ(slice.IsSliceTypeB(), type % 5 == 1) << type;
        EXPECT_EQ(slice.IsSliceTypeP(), type % 5 == 0 || type % 5 == 3) << type;
        // SI slices count as I slices.
        EXPECT_EQ(slice.IsSliceTypeI(), type % 5 == 2 || type % 5 == 4) << type;
        EXPECT_TRUE(slice.IsIntra() == slice.IsSliceTypeI()) << type;
    }
}

TEST(H264HdrSliceTest, NeedsValidParameterSetsInBothEntries) {
    SpsFields spsFields;
    PpsFields ppsFields;
    ParSets sets(spsFields, ppsFields);
    const auto nal = SliceNal(SliceFields{}, spsFields, ppsFields);
    const auto annexB = AnnexB(nal);
    H264HdrSeqParSet noSps;
    H264HdrPictParSet noPps;
    H264HdrSlice slice;
    EXPECT_FALSE(slice.ParseWithParSets(annexB.data(), static_cast<int32_t>(annexB.size()), noSps, sets.pps));
    EXPECT_FALSE(slice.ParseWithParSets(annexB.data(), static_cast<int32_t>(annexB.size()), sets.sps, noPps));
    EXPECT_FALSE(slice.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()), noSps, sets.pps));
    EXPECT_FALSE(slice.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()), sets.sps, noPps));
    EXPECT_FALSE(slice.IsValid());
    // Parse() gets no parameter sets, so it refuses even a well-formed slice.
    EXPECT_FALSE(slice.Parse(annexB.data(), static_cast<int32_t>(annexB.size())));
    // The same object parses once both sets are valid, so the earlier refusals leave nothing
    // behind that blocks it.
    EXPECT_TRUE(slice.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()), sets.sps, sets.pps));
}

TEST(H264HdrSliceTest, AHeaderRunningPastItsBytesFailsInBothEntries) {
    SpsFields spsFields;
    PpsFields ppsFields;
    ParSets sets(spsFields, ppsFields);
    SliceFields s;
    s.padding = 0;
    // A large delta makes a long code at the end of the header: 1000 maps to code number 1999,
    // written as 10 zero bits and the 11 bits of 2000, 21 bits in all. With no padding after it,
    // short prefixes end inside the header.
    s.slice_qp_delta = 1000;
    const auto nal = SliceNal(s, spsFields, ppsFields);
    H264HdrSlice slice;
    ASSERT_TRUE(ParseBoth(nal, sets, slice));
    // Prefixes run from 1 byte to size - 2, so the one lacking just the last byte is not tried.
    // The slice was valid before the loop, so each failure must also clear that state.
    for (size_t cut = 1; cut + 1 < nal.size(); ++cut) {
        std::vector<uint8_t> part(nal.begin(), nal.begin() + static_cast<long>(cut));
        EXPECT_FALSE(ParseBoth(part, sets, slice)) << cut;
        EXPECT_FALSE(slice.IsValid());
    }
}

TEST(H264HdrSliceTest, ReorderingEntryWithFewerThanFourBitsLeftFails) {
    SpsFields spsFields;
    PpsFields ppsFields;
    ParSets sets(spsFields, ppsFields);
    // P slice: first_mb 0, type 0, pps 0, frame_num (4 bits), lsb (4 bits),
    // no override, reordering flag set, then one entry and the end.
    RbspWriter w;
    // The entry is idc 0 with a difference of 2. The two 1 bits after it read as two zero codes,
    // which is another idc 0 entry and not the closing idc 3, so the list is still open when the
    // data runs out.
    w.UE(0).UE(0).UE(0).Bits(1, 4).Bits(2, 4).Flag(false).Flag(true).UE(0).UE(2).Bits(0x3, 2);
    auto nal = NalUnit(2, 1, w.Bytes());
    H264HdrSlice slice;
    EXPECT_FALSE(ParseBoth(nal, sets, slice));

    // With the list closed by idc 3 the rest parses.
    RbspWriter ok;
    // Two entries, idc 0 with difference 2 and idc 2 with long-term number 9, then the closing 3.
    // What follows is the marking flag, present because nal_ref_idc is 2, then the QP delta 3 and
    // the deblocking idc 1. The 0xA5 bytes stand in for slice data.
    ok.UE(0).UE(0).UE(0).Bits(1, 4).Bits(2, 4).Flag(false).Flag(true).UE(0).UE(2).UE(2).UE(9).UE(3);
    ok.Flag(false).SE(3).UE(1).Byte(0xA5).Byte(0xA5).Trailing();
    nal = NalUnit(2, 1, ok.Bytes());
    ASSERT_TRUE(ParseBoth(nal, sets, slice));
    EXPECT_EQ(slice.ref_pic_list_reordering_flag_l0, 1);
    // The fields keep the last value read of each kind, so the idc is the terminator 3 while the
    // difference and long-term number come from the two separate entries.
    EXPECT_EQ(slice.reordering_of_pic_nums_idc, 3);
    EXPECT_EQ(slice.abs_diff_pic_num_minus1, 2);
    EXPECT_EQ(slice.long_term_pic_num, 9);
    EXPECT_EQ(slice.slice_qp_delta, 3);
    EXPECT_EQ(slice.disable_deblocking_filter_idc, 1u);
}

TEST(H264HdrSliceTest, WeightedPredictionTableIsReadPast) {
    SpsFields spsFields;
    PpsFields ppsFields;
    ppsFields.weighted_pred_flag = true;
    ParSets sets(spsFields, ppsFields);
    SliceFields s;
    s.num_ref_idx_active_override_flag = true;
    s.num_ref_idx_l0_active_minus1 = 1;  // two references
    s.memory_management_5 = true;
    s.slice_qp_delta = -7;
    H264HdrSlice slice;
    // Both the weight table for two references and the marking operations lie before
    // slice_qp_delta, so -7 is found only if each is read to its exact end.
    ASSERT_TRUE(ParseBoth(SliceNal(s, spsFields, ppsFields), sets, slice));
    EXPECT_EQ(slice.luma_log2_weight_denom, 5);
    EXPECT_EQ(slice.chroma_log2_weight_denom, 4);
    EXPECT_EQ(slice.adaptive_ref_pic_marking_mode_flag, 1);
    EXPECT_EQ(slice.memoryManagementReset, 1);
    EXPECT_EQ(slice.slice_qp_delta, -7);

    // The reset flag belongs to the slice that carries the operation.
    s.memory_management_5 = false;
    ASSERT_TRUE(ParseBoth(SliceNal(s, spsFields, ppsFields), sets, slice));
    EXPECT_EQ(slice.memoryManagementReset, 0);
    EXPECT_EQ(slice.adaptive_ref_pic_marking_mode_flag, 0);

    // Bi-predicted slices use the table only with weighted_bipred_idc 1.
    PpsFields bipred = ppsFields;
    bipred.weighted_pred_flag = false;
    bipred.weighted_bipred_idc = 1;
    ParSets bipredSets(spsFields, bipred);
    SliceFields b;
    b.slice_type = 1;
    // A non-reference slice has no marking syntax, so here the QP delta depends on the weight
    // table alone.
    b.nal_ref_idc = 0;
    b.slice_qp_delta = 4;
    ASSERT_TRUE(ParseBoth(SliceNal(b, spsFields, bipred), bipredSets, slice));
    EXPECT_EQ(slice.direct_spatial_mv_pred_flag, 1);
    EXPECT_EQ(slice.slice_qp_delta, 4);
}

TEST(H264HdrSliceTest, MonochromeAndSeparateColourPlanesHaveNoChromaWeights) {
    // Format 0 has no chroma, and format 3 with separate planes codes each plane like a monochrome
    // picture. The second case also puts a 2-bit colour plane id before frame_num, which the check
    // for 9 would expose if it were not read.
    for (uint32_t chroma : {0u, 3u}) {
        SpsFields spsFields;
        // chroma_format_idc is coded only for certain profiles, of which 100 is one.
        spsFields.profile_idc = 100;
        spsFields.chroma_format_idc = chroma;
        spsFields.separate_colour_plane_flag = chroma == 3;
        PpsFields ppsFields;
        ppsFields.weighted_pred_flag = true;
        ParSets sets(spsFields, ppsFields);
        SliceFields s;
        s.frame_num = 9;
        s.num_ref_idx_active_override_flag = true;
        s.num_ref_idx_l0_active_minus1 = 2;
        s.slice_qp_delta = -9;
        H264HdrSlice slice;
        ASSERT_TRUE(ParseBoth(SliceNal(s, spsFields, ppsFields), sets, slice)) << chroma;
        EXPECT_EQ(slice.frame_num, 9u) << chroma;
        EXPECT_EQ(slice.luma_log2_weight_denom, 5) << chroma;
        EXPECT_EQ(slice.slice_qp_delta, -9) << chroma;
    }
}

TEST(H264HdrSliceTest, FieldsAndBottomOrderCountDelta) {
    SpsFields spsFields;
    // field_pic_flag is coded only when the sequence allows more than frame macroblocks.
    spsFields.frame_mbs_only_flag = false;
    PpsFields ppsFields;
    ppsFields.bottom_field_pic_order_in_frame_present_flag = true;
    ParSets sets(spsFields, ppsFields);

    SliceFields frame;
    frame.pic_order_cnt_lsb = 4;
    frame.delta_pic_order_cnt_bottom = -1;
    H264HdrSlice slice;
    ASSERT_TRUE(ParseBoth(SliceNal(frame, spsFields, ppsFields), sets, slice));
    EXPECT_EQ(slice.field_pic_flag, 0);
    EXPECT_EQ(slice.delta_pic_order_cnt_bottom, -1);

    SliceFields bottom;
    bottom.field_pic_flag = true;
    bottom.bottom_field_flag = true;
    bottom.pic_order_cnt_lsb = 5;
    ASSERT_TRUE(ParseBoth(SliceNal(bottom, spsFields, ppsFields), sets, slice));
    EXPECT_EQ(slice.field_pic_flag, 1);
    EXPECT_EQ(slice.bottom_field_flag, 1);
    EXPECT_EQ(slice.pic_order_cnt_lsb, 5u);
    EXPECT_EQ(slice.delta_pic_order_cnt_bottom, 0);  // not coded for fields
}

TEST(H264HdrSliceTest, OrderCountDeltasOfTypeOne) {
    SpsFields spsFields;
    spsFields.pic_order_cnt_type = 1;
    spsFields.offset_for_ref_frame = {2};
    PpsFields ppsFields;
    // The second delta of a frame is coded only with this flag; without it just
    // delta_pic_order_cnt[0] would be present.
    ppsFields.bottom_field_pic_order_in_frame_present_flag = true;
    ParSets sets(spsFields, ppsFields);
    SliceFields s;
    s.delta_pic_order_cnt[0] = -3;
    s.delta_pic_order_cnt[1] = 6;
    H264HdrSlice slice;
    ASSERT_TRUE(ParseBoth(SliceNal(s, spsFields, ppsFields), sets, slice));
    EXPECT_EQ(slice.delta_pic_order_cnt[0], -3);
    EXPECT_EQ(slice.delta_pic_order_cnt[1], 6);

    // Deltas that a set does not code are 0, not left from the last slice.
    SpsFields zero = spsFields;
    zero.delta_pic_order_always_zero_flag = true;
    ParSets zeroSets(zero, ppsFields);
    // s still holds -3 and 6, and slice still holds them from the parse above, so the zeros below
    // show that the parser clears both.
    ASSERT_TRUE(ParseBoth(SliceNal(s, zero, ppsFields), zeroSets, slice));
    EXPECT_EQ(slice.delta_pic_order_cnt[0], 0);
    EXPECT_EQ(slice.delta_pic_order_cnt[1], 0);
}
