/*
 * Runs hand-made slice headers through H264StateSlices and checks whether a slice opens a new
 * frame and which picture order count it gets. A Stream object serialises its parameter sets,
 * parses them back and turns field values into parsed slices; Feed passes a slice to the state and
 * reads both answers. The state remembers earlier slices, so the order of the Feed calls is part
 * of a test: an expected count often depends on the pictures fed before it. IsNewPicture is also
 * tested directly, on pairs of slices without any state.
 */
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/h264/H264StateSlices.h"

#include "tests/parser/elementary/h264/H264Fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;
using namespace H264Fixtures;

namespace {

// Parameter sets and a slice maker over them.
class Stream {
public:
    // The sets take the path of stream data, from fields to NAL bytes to parser. EXPECT is used
    // because ASSERT returns from the function, which a constructor does not allow.
    Stream(const SpsFields& spsFields, const PpsFields& ppsFields = PpsFields{})
        : spsFields_(spsFields), ppsFields_(ppsFields) {
        const auto spsNal = SpsNal(spsFields);
        const auto ppsNal = PpsNal(ppsFields);
        EXPECT_TRUE(sps.ParseNalUnit(spsNal.data(), static_cast<int32_t>(spsNal.size())));
        EXPECT_TRUE(pps.ParseNalUnit(ppsNal.data(), static_cast<int32_t>(ppsNal.size())));
    }

    // Writing and parsing must use the same parameter sets: these decide which slice fields are
    // coded and how wide they are, so a mismatch would shift the fields that follow.
    H264HdrSlice Slice(const SliceFields& fields) const {
        const auto nal = SliceNal(fields, spsFields_, ppsFields_);
        H264HdrSlice slice;
        EXPECT_TRUE(slice.ParseNalUnit(nal.data(), static_cast<int32_t>(nal.size()), sps, pps));
        return slice;
    }

    // Feeds the slice; returns (new frame, picture order count).
    std::pair<bool, int64_t> Feed(const SliceFields& fields) {
        // The getters describe the slice processed last, so both are read before another slice is
        // fed.
        state.ProcessSlice(Slice(fields), sps);
        return {state.IsNewFrame(), state.GetPicOrderCnt()};
    }

    H264HdrSeqParSet sps;
    H264HdrPictParSet pps;
    H264StateSlices state;

private:
    SpsFields spsFields_;
    PpsFields ppsFields_;
};

SliceFields Frame(uint32_t frameNum, uint8_t nalRefIdc, bool idr = false) {
    SliceFields s;
    s.frame_num = frameNum;
    s.nal_ref_idc = nalRefIdc;
    s.idr = idr;
    s.slice_type = idr ? 7 : (nalRefIdc == 0 ? 1 : 0);
    return s;
}

SliceFields Lsb(uint32_t frameNum, uint32_t lsb, uint8_t nalRefIdc, bool idr = false) {
    SliceFields s = Frame(frameNum, nalRefIdc, idr);
    s.pic_order_cnt_lsb = lsb;
    return s;
}

SliceFields Field(uint32_t frameNum, bool bottom, uint8_t nalRefIdc, bool idr = false) {
    SliceFields s = Frame(frameNum, nalRefIdc, idr);
    s.field_pic_flag = true;
    s.bottom_field_flag = bottom;
    return s;
}

}  // namespace

// A state that has seen no slice already reports a new frame, so callers cannot take IsNewFrame
// alone as proof of a picture.
TEST(H264StateSlicesTest, StartsWithANewFrame) {
    H264StateSlices state;
    EXPECT_TRUE(state.IsNewFrame());
    EXPECT_EQ(state.GetPicOrderCnt(), 0);
    EXPECT_FALSE(state.GetPreviousSlice().IsValid());
}

// Type 0 codes just the low bits; the high part is derived from the previous reference picture.
// With a modulus of 16, falling back by 8 or more adds 16, and jumping ahead by more than 8 takes
// 16 away.
TEST(H264StateSlicesTest, TypeZeroOrderCountsWrapTheirLsb) {
    SpsFields f;  // MaxPicOrderCntLsb 16
    Stream s(f);
    EXPECT_EQ(s.Feed(Lsb(0, 0, 3, true)), std::make_pair(true, int64_t{0}));
    EXPECT_EQ(s.Feed(Lsb(1, 6, 2)).second, 6);
    // 14 is exactly 8 ahead of 6, which is not more than half the modulus, so the high part stays
    // 0.
    EXPECT_EQ(s.Feed(Lsb(2, 14, 2)).second, 14);
    // lsb 2 after 14: PicOrderCntMsb 16.
    EXPECT_EQ(s.Feed(Lsb(3, 2, 2)).second, 18);
    // A non-reference picture lies before it (12 is more than half ahead of
    // 2) and does not move the reference point.
    EXPECT_EQ(s.Feed(Lsb(4, 12, 0)).second, 12);
    // The reference point is still lsb 2 with high part 16, so lsb 6 gives 16 + 6. Had the picture
    // with lsb 12 moved it, the result would be 6.
    EXPECT_EQ(s.Feed(Lsb(4, 6, 2)).second, 22);
    // Backwards across the wrap: lsb 15 after 6 is more than half ahead.
    EXPECT_EQ(s.Feed(Lsb(5, 15, 0)).second, 15);
    // An IDR starts over.
    EXPECT_EQ(s.Feed(Lsb(0, 4, 3, true)).second, 4);
}

TEST(H264StateSlicesTest, TypeZeroFrameTakesTheEarlierField) {
    SpsFields f;
    f.log2_max_pic_order_cnt_lsb_minus4 = 4;
    PpsFields p;
    // Without this flag the slice header does not carry delta_pic_order_cnt_bottom, and both
    // fields would get the count 10.
    p.bottom_field_pic_order_in_frame_present_flag = true;
    Stream s(f, p);
    SliceFields idr = Lsb(0, 10, 3, true);
    // The bottom count is the top count plus this delta, 10 - 3 = 7, and the frame reports the
    // smaller of the two.
    idr.delta_pic_order_cnt_bottom = -3;
    s.Feed(idr);
    EXPECT_EQ(s.state.GetTopFieldOrderCnt(), 10);
    EXPECT_EQ(s.state.GetBottomFieldOrderCnt(), 7);
    EXPECT_EQ(s.state.GetPicOrderCnt(), 7);
}

// Type 1 adds up offsets along a repeating cycle, here {2, 4} with a sum of 6. For absFrameNum 4
// that is one full cycle plus both entries, 6 + 2 + 4 = 12, before the delta coded in the slice is
// added.
TEST(H264StateSlicesTest, TypeOneFollowsTheReferenceCycle) {
    SpsFields f;
    f.pic_order_cnt_type = 1;
    f.offset_for_ref_frame = {2, 4};
    f.offset_for_non_ref_pic = -1;
    f.offset_for_top_to_bottom_field = 1;
    Stream s(f);
    EXPECT_EQ(s.Feed(Frame(0, 3, true)).second, 0);  // top 0, bottom 1
    EXPECT_EQ(s.state.GetBottomFieldOrderCnt(), 1);
    EXPECT_EQ(s.Feed(Frame(1, 2)).second, 2);        // absFrameNum 1: first offset
    EXPECT_EQ(s.Feed(Frame(2, 0)).second, 1);        // non-reference: absFrameNum 1, then -1
    EXPECT_EQ(s.Feed(Frame(2, 2)).second, 6);        // absFrameNum 2: 2 + 4
    EXPECT_EQ(s.Feed(Frame(3, 2)).second, 8);        // one full cycle (6) plus 2
    SliceFields delta = Frame(4, 2);
    delta.delta_pic_order_cnt[0] = -5;
    EXPECT_EQ(s.Feed(delta).second, 7);              // 12 - 5
    // frame_num wraps at 16: the offset grows by MaxFrameNum.
    for (uint32_t n = 5; n < 16; ++n) s.Feed(Frame(n, 2));
    // frame_num falling from 15 to 0 without an IDR is what reveals the wrap.
    EXPECT_EQ(s.Feed(Frame(0, 2)).second, 48);       // absFrameNum 16: 8 cycles of 6
}

TEST(H264StateSlicesTest, TypeOneFieldsUseTheTopToBottomOffset) {
    SpsFields f;
    f.pic_order_cnt_type = 1;
    f.offset_for_ref_frame = {4};
    f.offset_for_top_to_bottom_field = 2;
    f.frame_mbs_only_flag = false;
    Stream s(f);
    SliceFields top = Field(0, false, 3, true);
    SliceFields bottom = Field(0, true, 3, true);
    EXPECT_EQ(s.Feed(top), std::make_pair(true, int64_t{0}));
    // After the second field the state reports that field's own count, 0 + 2, and not the minimum
    // of the pair, which would be 0.
    EXPECT_EQ(s.Feed(bottom), std::make_pair(false, int64_t{2}));
    EXPECT_EQ(s.Feed(Field(1, false, 2)), std::make_pair(true, int64_t{4}));
    EXPECT_EQ(s.Feed(Field(1, true, 2)), std::make_pair(false, int64_t{6}));
}

TEST(H264StateSlicesTest, TypeOneCountsBeyondThirtyTwoBits) {
    SpsFields f;
    f.pic_order_cnt_type = 1;
    // The offset is the largest signed 32-bit value, so the sum for absFrameNum 3, 6442450941,
    // fits only if the accumulation is done in 64 bits.
    f.offset_for_ref_frame = {2147483647};
    Stream s(f);
    s.Feed(Frame(0, 3, true));
    s.Feed(Frame(1, 2));
    s.Feed(Frame(2, 2));
    EXPECT_EQ(s.Feed(Frame(3, 2)).second, int64_t{3} * 2147483647);
}

// Type 2 codes no order information: the count is twice the sum of frame_num and the wrap offset,
// less 1 for a non-reference picture.
TEST(H264StateSlicesTest, TypeTwoFollowsFrameNum) {
    SpsFields f;
    f.pic_order_cnt_type = 2;
    Stream s(f);
    EXPECT_EQ(s.Feed(Frame(0, 3, true)).second, 0);
    EXPECT_EQ(s.Feed(Frame(1, 2)).second, 2);
    EXPECT_EQ(s.Feed(Frame(2, 2)).second, 4);
    EXPECT_EQ(s.Feed(Frame(3, 2)).second, 6);
    // A non-reference picture after reference frame_num 3: 2 x 4 - 1.
    EXPECT_EQ(s.Feed(Frame(4, 0)).second, 7);
    // The reference picture after it shares its frame_num and is still a
    // picture (and frame) of its own.
    EXPECT_EQ(s.Feed(Frame(4, 2)), std::make_pair(true, int64_t{8}));
    for (uint32_t n = 5; n < 16; ++n) s.Feed(Frame(n, 2));
    EXPECT_EQ(s.Feed(Frame(0, 2)).second, 32);  // wrapped: offset 16
    // The IDR clears the wrap offset; if it were kept, frame_num 0 would give 32 again.
    EXPECT_EQ(s.Feed(Frame(0, 3, true)).second, 0);
}

TEST(H264StateSlicesTest, FieldPairsMakeOneFrame) {
    SpsFields f;
    f.frame_mbs_only_flag = false;
    // Eight lsb bits give a modulus of 256. The values up to 17 below would not fit in four bits,
    // and the jump from 2 to 12 would be taken for a step back across a wrap.
    f.log2_max_pic_order_cnt_lsb_minus4 = 4;
    Stream s(f);
    SliceFields top = Field(0, false, 3, true);
    SliceFields bottom = Field(0, true, 3, true);
    bottom.pic_order_cnt_lsb = 1;
    EXPECT_EQ(s.Feed(top), std::make_pair(true, int64_t{0}));
    EXPECT_EQ(s.Feed(bottom), std::make_pair(false, int64_t{1}));
    // A second slice of the bottom field is no new picture.
    SliceFields bottom2 = bottom;
    bottom2.first_mb_in_slice = 20;
    EXPECT_EQ(s.Feed(bottom2), std::make_pair(false, int64_t{1}));
    // A third field with the same frame_num starts a new frame.
    SliceFields third = Field(0, false, 3, true);
    // Neighbouring IDR pictures are told apart by idr_pic_id, so it changes along with the lsb.
    third.idr_pic_id = 1;
    third.pic_order_cnt_lsb = 2;
    EXPECT_EQ(s.Feed(third), std::make_pair(true, int64_t{2}));

    // Non-reference field pairs share frame_num with the next reference pair.
    SliceFields p1 = Field(1, false, 2);
    p1.pic_order_cnt_lsb = 12;
    SliceFields p2 = Field(1, true, 2);
    p2.pic_order_cnt_lsb = 13;
    SliceFields b1 = Field(2, false, 0);
    b1.pic_order_cnt_lsb = 8;
    SliceFields b2 = Field(2, true, 0);
    b2.pic_order_cnt_lsb = 9;
    SliceFields b3 = Field(2, false, 0);
    b3.pic_order_cnt_lsb = 10;
    SliceFields b4 = Field(2, true, 0);
    b4.pic_order_cnt_lsb = 11;
    // A frame may also begin with its bottom field. The pair then yields 17 before 16, as a field
    // reports its own count.
    SliceFields bottomFirst = Field(2, true, 2);
    bottomFirst.pic_order_cnt_lsb = 17;
    SliceFields topSecond = Field(2, false, 2);
    topSecond.pic_order_cnt_lsb = 16;
    const std::vector<std::pair<SliceFields, bool>> fields = {
        {p1, true}, {p2, false}, {b1, true}, {b2, false}, {b3, true}, {b4, false}, {bottomFirst, true}, {topSecond, false}};
    // The high part stays 0 through this list, so the lsb itself is the expected count. The pairs
    // p, b1/b2 and b3/b4 follow decoding order, in which the counts step back from 13 to 8.
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto [newFrame, poc] = s.Feed(fields[i].first);
        EXPECT_EQ(newFrame, fields[i].second) << i;
        EXPECT_EQ(poc, fields[i].first.pic_order_cnt_lsb) << i;
    }
}

TEST(H264StateSlicesTest, AnIdrFieldAfterAnUnpairedFieldStartsAFrame) {
    SpsFields f;
    f.frame_mbs_only_flag = false;
    Stream s(f);
    // This pair is complete, so the next field has to open a frame and is left waiting for a
    // partner.
    s.Feed(Field(0, false, 3, true));
    s.Feed(Field(0, true, 3, true));
    s.Feed(Field(1, false, 2));  // a top field whose bottom never comes
    // An IDR with frame_num 1 as well: the frame_num test alone would pair it.
    SliceFields idrBottom = Field(1, true, 3, true);
    EXPECT_TRUE(s.Feed(idrBottom).first);
}

TEST(H264StateSlicesTest, SlicesOfOnePictureMakeOneFrame) {
    SpsFields f;
    Stream s(f);
    EXPECT_TRUE(s.Feed(Lsb(0, 0, 3, true)).first);
    SliceFields second = Lsb(0, 0, 3, true);
    second.first_mb_in_slice = 50;
    EXPECT_FALSE(s.Feed(second).first);
    EXPECT_TRUE(s.Feed(Lsb(1, 4, 2)).first);
    SliceFields again = Lsb(1, 4, 2);
    again.first_mb_in_slice = 50;
    // 5 is P for the whole picture where the first slice has 0, plain P. Neither slice_type nor
    // first_mb_in_slice separates pictures.
    again.slice_type = 5;
    EXPECT_FALSE(s.Feed(again).first);
    // A frame always starts a new frame when it starts a new picture.
    EXPECT_TRUE(s.Feed(Lsb(1, 6, 0)).first);  // same frame_num, other lsb
}

TEST(H264StateSlicesTest, FirstSliceOfPictureTest) {
    SpsFields f;
    // field_pic_flag is coded only when frame_mbs_only_flag is 0; otherwise the field case below
    // would parse as a frame.
    f.frame_mbs_only_flag = false;
    Stream s(f);
    const H264HdrSlice base = s.Slice(Lsb(3, 6, 2));
    struct Case {
        const char* name;
        SliceFields fields;
        bool isNew;
    };
    // nal_ref_idc 2 and 3 both mean a reference picture. A change counts only if one of the two
    // values is 0, as in nonRef.
    SliceFields otherRef = Lsb(3, 6, 3);
    SliceFields nonRef = Lsb(3, 6, 0);
    SliceFields otherLsb = Lsb(3, 8, 2);
    SliceFields otherFrameNum = Lsb(4, 6, 2);
    SliceFields field = Lsb(3, 6, 2);
    field.field_pic_flag = true;
    SliceFields sameButLater = Lsb(3, 6, 2);
    sameButLater.first_mb_in_slice = 7;
    sameButLater.slice_type = 2;
    for (const Case& c : {Case{"another nal_ref_idc", otherRef, false},
                          Case{"reference and non-reference", nonRef, true}, Case{"lsb", otherLsb, true},
                          Case{"frame_num", otherFrameNum, true}, Case{"field_pic_flag", field, true},
                          Case{"a later slice", sameButLater, false}}) {
        EXPECT_EQ(H264StateSlices::IsNewPicture(base, s.Slice(c.fields), s.sps), c.isNew) << c.name;
    }
    const H264HdrSlice idr0 = s.Slice(Lsb(0, 0, 3, true));
    SliceFields idr1Fields = Lsb(0, 0, 3, true);
    idr1Fields.idr_pic_id = 1;
    EXPECT_TRUE(H264StateSlices::IsNewPicture(idr0, s.Slice(idr1Fields), s.sps));
    // These slices agree in frame_num, lsb and nal_ref_idc, so the IDR flag alone makes the
    // difference.
    EXPECT_TRUE(H264StateSlices::IsNewPicture(s.Slice(Lsb(0, 0, 3)), idr0, s.sps));
    EXPECT_FALSE(H264StateSlices::IsNewPicture(idr0, idr0, s.sps));
    // Without a valid previous slice or a valid sequence parameter set there is nothing to compare
    // by, and the answer is a new picture even for identical slices.
    EXPECT_TRUE(H264StateSlices::IsNewPicture(H264HdrSlice(), idr0, s.sps));
    EXPECT_TRUE(H264StateSlices::IsNewPicture(idr0, idr0, H264HdrSeqParSet()));
}

TEST(H264StateSlicesTest, ResetAndInvalidSequenceParameterSet) {
    SpsFields f;
    Stream s(f);
    s.Feed(Lsb(0, 0, 3, true));
    s.Feed(Lsb(1, 6, 2));
    EXPECT_EQ(s.state.GetIdrCounter(), 1);
    // With an invalid set the slice must be ignored completely. Had it been processed, the count
    // would be 8.
    s.state.ProcessSlice(s.Slice(Lsb(2, 8, 2)), H264HdrSeqParSet());
    EXPECT_EQ(s.state.GetPicOrderCnt(), 6);  // nothing happened
    // Repeating the slice fed before the ignored one gives no new frame, which shows that the
    // ignored slice was not stored as the previous one either.
    s.Feed(Lsb(1, 6, 2));
    EXPECT_FALSE(s.state.IsNewFrame());
    s.state.Reset();
    EXPECT_TRUE(s.state.IsNewFrame());
    EXPECT_EQ(s.state.GetPicOrderCnt(), 0);
    EXPECT_EQ(s.state.GetIdrCounter(), 0);
    // The same slice as before the reset opens a frame now, because the previous slice is
    // forgotten.
    EXPECT_TRUE(s.Feed(Lsb(1, 6, 2)).first);
}
