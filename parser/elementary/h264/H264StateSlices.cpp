/*
 * Derives the picture order count of each slice and tells whether the slice begins a new frame.
 * ProcessSlice picks one of three calculations by pic_order_cnt_type, then UpdateNewFrame compares
 * the slice with the previous one and publishes the result. The prev... fields carry the
 * wrap-around state from slice to slice, so slices have to be given in decoding order, with Reset
 * before an unrelated stream.
 */
#include "parser/elementary/h264/H264StateSlices.h"

#include "parser/elementary/h264/H264HdrSeqParSet.h"

#include <algorithm>

namespace SPL_H264 {

namespace {

// Two's-complement arithmetic without signed overflow.
int64_t Add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// frame_num counts modulo this value: log2_max_frame_num_minus4 of 0 gives 1 << 4 = 16. The cap
// bounds the shift whatever the parameter set holds.
int64_t MaxFrameNum(const H264HdrSeqParSet& sps) {
    return int64_t{1} << (std::min(sps.log2_max_frame_num_minus4, H264HdrSeqParSet::kMaxLog2Minus4) + 4);
}

int64_t MaxPicOrderCntLsb(const H264HdrSeqParSet& sps) {
    return int64_t{1}
           << (std::min(sps.log2_max_pic_order_cnt_lsb_minus4, H264HdrSeqParSet::kMaxLog2Minus4) + 4);
}

bool IsFrame(const H264HdrSlice& slice) { return slice.field_pic_flag == 0; }
// bottom_field_flag counts only together with field_pic_flag, so a frame is never taken for a
// bottom field.
bool IsBottomField(const H264HdrSlice& slice) { return slice.field_pic_flag != 0 && slice.bottom_field_flag != 0; }

}  // namespace

void H264StateSlices::Reset() {
    // No frame_num can equal -1, so the first field after a reset starts a frame.
    pairingFrameNum = -1;
    previousSlice = H264HdrSlice();
    pictureOrderCount = 0;
    newFrame = 1;
    topFieldSeen = 0;
    bottomFieldSeen = 0;
    PicOrderCntMsb = 0;
    prevPicOrderCntLsb = 0;
    prevPicOrderCntMsb = 0;
    prevFrameNum = 0;
    BottomFieldOrderCnt = 0;
    TopFieldOrderCnt = 0;
    tempPicOrderCnt = 0;
    PicOrderCnt = 0;
    pictureCounter = 0;
    idrCounter = 0;
    absFrameNum = 0;
    FrameNumOffset = 0;
    ExpectedDeltaPerPicOrderCntCycle = 0;
    picOrderCntCycleCnt = 0;
    frameNumInPicOrderCntCycle = 0;
    expectedPicOrderCnt = 0;
    prevFrameNumOffset = 0;
}

// Compares header fields only, so it finds a picture's first slice even when the slice with
// first_mb_in_slice 0 was lost.
bool H264StateSlices::IsNewPicture(const H264HdrSlice& previous, const H264HdrSlice& slice,
                                   const H264HdrSeqParSet& sps) {
    // Headers that cannot be compared count as a new picture.
    if (!previous.IsValid() || !slice.IsValid() || !sps.IsValid()) {
        return true;
    }
    // Two IDR pictures in a row can agree in frame_num and order count, so idr_pic_id has to
    // separate them.
    if (previous.IsIdr() && slice.IsIdr() && previous.idr_pic_id != slice.idr_pic_id) {
        return true;
    }
    // A reference and a non-reference picture, or an IDR and a non-IDR
    // picture, are never one picture, even with equal frame_num and order
    // count fields (under types 1 and 2 they often have them).
    if ((previous.nal_ref_idc == 0) != (slice.nal_ref_idc == 0) || previous.IsIdr() != slice.IsIdr()) {
        return true;
    }
    if (previous.pic_parameter_set_id != slice.pic_parameter_set_id || previous.frame_num != slice.frame_num ||
        previous.field_pic_flag != slice.field_pic_flag) {
        return true;
    }
    // Two fields of opposite parity are two pictures here, even when they form one frame;
    // UpdateNewFrame does the pairing.
    if (previous.field_pic_flag != 0 && slice.field_pic_flag != 0 &&
        previous.bottom_field_flag != slice.bottom_field_flag) {
        return true;
    }
    switch (sps.pic_order_cnt_type) {
        case 0:
            return (previous.field_pic_flag == 0 && previous.pic_order_cnt_lsb != slice.pic_order_cnt_lsb) ||
                   previous.delta_pic_order_cnt_bottom != slice.delta_pic_order_cnt_bottom;
        case 1:
            return previous.delta_pic_order_cnt[0] != slice.delta_pic_order_cnt[0] ||
                   previous.delta_pic_order_cnt[1] != slice.delta_pic_order_cnt[1];
        // Type 2 has no order count fields in the slice header, so the checks above decide alone.
        default:
            return false;
    }
}

void H264StateSlices::ProcessSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
    // Without a valid sequence parameter set the slice is ignored and the whole state,
    // previousSlice included, stays as it was.
    if (!sps.IsValid()) {
        return;
    }
    if (slice.IsIdr()) {
        idrCounter = Add(idrCounter, pictureCounter + 1);
        pictureCounter = 0;
    }
    switch (sps.pic_order_cnt_type) {
        case 0:
            ProcessType0(slice, sps);
            break;
        case 1:
            ProcessType1(slice, sps);
            break;
        default:
            ProcessType2(slice, sps);
            break;
    }
    // Needs the PicOrderCnt just computed and the old previousSlice, so it runs after the switch
    // and before the assignment below.
    UpdateNewFrame(slice, sps);
    previousSlice = slice;
}

// The slice carries only the low part of the order count; the high part is rebuilt from the last
// reference picture. Further slices of the same picture repeat its lsb and so give the same
// result.
void H264StateSlices::ProcessType0(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
    const int64_t maxLsb = MaxPicOrderCntLsb(sps);
    if (slice.IsIdr()) {
        prevPicOrderCntMsb = 0;
        prevPicOrderCntLsb = 0;
    }
    const int64_t lsb = slice.pic_order_cnt_lsb;
    // A jump of half the range or more is read as a wrap. With maxLsb 16, going from lsb 14 to 2
    // is a drop of 12, so the high part grows by 16 and the count becomes 18. Going from 2 back to
    // 14 lowers it by 16 in the branch below, for a picture that precedes the wrap in output
    // order.
    if (lsb < prevPicOrderCntLsb && prevPicOrderCntLsb - lsb >= maxLsb / 2) {
        PicOrderCntMsb = Add(prevPicOrderCntMsb, maxLsb);
    } else if (lsb > prevPicOrderCntLsb && lsb - prevPicOrderCntLsb > maxLsb / 2) {
        PicOrderCntMsb = Sub(prevPicOrderCntMsb, maxLsb);
    } else {
        PicOrderCntMsb = prevPicOrderCntMsb;
    }
    if (!IsBottomField(slice)) {
        TopFieldOrderCnt = Add(PicOrderCntMsb, lsb);
    }
    if (IsFrame(slice)) {
        // A frame codes its bottom field as a difference from the top one, so TopFieldOrderCnt has
        // to be set first.
        BottomFieldOrderCnt = Add(TopFieldOrderCnt, slice.delta_pic_order_cnt_bottom);
    } else if (IsBottomField(slice)) {
        BottomFieldOrderCnt = Add(PicOrderCntMsb, lsb);
    }
    SetPictureOrderCount(slice);
    prevFrameNum = slice.frame_num;
    // Only reference pictures become the base for the next comparison; a non-reference picture can
    // be dropped without changing later counts.
    if (slice.nal_ref_idc != 0) {
        prevPicOrderCntLsb = lsb;
        prevPicOrderCntMsb = PicOrderCntMsb;
    }
}

// Extends frame_num past its wrap. With maxFrameNum 16, a step from 15 to 0 raises the offset from
// 0 to 16, so the sum of offset and frame_num goes from 15 to 16. An equal frame_num, as in
// further slices of one picture, leaves the offset alone.
int64_t H264StateSlices::NextFrameNumOffset(const H264HdrSlice& slice, int64_t maxFrameNum) const {
    if (static_cast<int64_t>(slice.frame_num) < prevFrameNum) {
        return Add(prevFrameNumOffset, maxFrameNum);
    }
    return prevFrameNumOffset;
}

// Predicts the order count from frame_num and a repeating cycle of offsets in the sequence
// parameter set; the slice adds only small corrections.
void H264StateSlices::ProcessType1(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
    FrameNumOffset = slice.IsIdr() ? 0 : NextFrameNumOffset(slice, MaxFrameNum(sps));
    // The cap keeps the loops below inside the offset table.
    const uint32_t cycle = std::min(sps.num_ref_frames_in_pic_order_cnt_cycle,
                                    H264HdrSeqParSet::kMaxRefFramesInPicOrderCntCycle);
    // An empty cycle forces absFrameNum to 0, which also keeps the divisions by cycle below from
    // being reached with zero.
    absFrameNum = cycle != 0 ? Add(FrameNumOffset, slice.frame_num) : 0;
    if (slice.nal_ref_idc == 0 && absFrameNum > 0) {
        absFrameNum = Sub(absFrameNum, 1);
    }
    ExpectedDeltaPerPicOrderCntCycle = 0;
    for (uint32_t i = 0; i < cycle; ++i) {
        ExpectedDeltaPerPicOrderCntCycle = Add(ExpectedDeltaPerPicOrderCntCycle, sps.offset_for_ref_frame[i]);
    }
    if (absFrameNum > 0) {
        // With offsets 2 and 4 the cycle sum is 6. For absFrameNum 5, two full cycles are done and
        // the index is 0, so the expected count is 2 * 6 + 2 = 14. The loop includes the entry at
        // the index itself, hence the <=.
        picOrderCntCycleCnt = (absFrameNum - 1) / cycle;
        frameNumInPicOrderCntCycle = (absFrameNum - 1) % cycle;
        expectedPicOrderCnt = Mul(picOrderCntCycleCnt, ExpectedDeltaPerPicOrderCntCycle);
        for (int64_t i = 0; i <= frameNumInPicOrderCntCycle; ++i) {
            expectedPicOrderCnt = Add(expectedPicOrderCnt, sps.offset_for_ref_frame[i]);
        }
    } else {
        expectedPicOrderCnt = 0;
    }
    if (slice.nal_ref_idc == 0) {
        expectedPicOrderCnt = Add(expectedPicOrderCnt, sps.offset_for_non_ref_pic);
    }
    if (IsFrame(slice)) {
        TopFieldOrderCnt = Add(expectedPicOrderCnt, slice.delta_pic_order_cnt[0]);
        BottomFieldOrderCnt = Add(Add(TopFieldOrderCnt, sps.offset_for_top_to_bottom_field),
                                  slice.delta_pic_order_cnt[1]);
    } else if (IsBottomField(slice)) {
        // A single field carries one correction, so the bottom field also takes
        // delta_pic_order_cnt[0]; the second entry applies to frames.
        BottomFieldOrderCnt =
            Add(Add(expectedPicOrderCnt, sps.offset_for_top_to_bottom_field), slice.delta_pic_order_cnt[0]);
    } else {
        TopFieldOrderCnt = Add(expectedPicOrderCnt, slice.delta_pic_order_cnt[0]);
    }
    SetPictureOrderCount(slice);
    prevFrameNum = slice.frame_num;
    prevFrameNumOffset = FrameNumOffset;
}

// Output order equals decoding order here, so the count follows from frame_num alone.
void H264StateSlices::ProcessType2(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
    if (slice.IsIdr()) {
        FrameNumOffset = 0;
        tempPicOrderCnt = 0;
    } else {
        FrameNumOffset = NextFrameNumOffset(slice, MaxFrameNum(sps));
        // Doubling leaves an odd value free for non-reference pictures: with offset 0 and
        // frame_num 3, a reference picture gets 6 and a non-reference picture 5.
        tempPicOrderCnt = Mul(2, Add(FrameNumOffset, slice.frame_num));
        if (slice.nal_ref_idc == 0) {
            tempPicOrderCnt = Sub(tempPicOrderCnt, 1);
        }
    }
    if (IsFrame(slice)) {
        TopFieldOrderCnt = tempPicOrderCnt;
        BottomFieldOrderCnt = tempPicOrderCnt;
    } else if (IsBottomField(slice)) {
        BottomFieldOrderCnt = tempPicOrderCnt;
    } else {
        TopFieldOrderCnt = tempPicOrderCnt;
    }
    PicOrderCnt = tempPicOrderCnt;
    if (slice.nal_ref_idc != 0) {
        prevFrameNum = slice.frame_num;
    }
    prevFrameNumOffset = FrameNumOffset;
}

// A field takes its own count, because the other member may still hold the value of an earlier
// picture. A frame takes the smaller of its two, which were both just set.
void H264StateSlices::SetPictureOrderCount(const H264HdrSlice& slice) {
    if (IsFrame(slice)) {
        PicOrderCnt = std::min(TopFieldOrderCnt, BottomFieldOrderCnt);
    } else if (IsBottomField(slice)) {
        PicOrderCnt = BottomFieldOrderCnt;
    } else {
        PicOrderCnt = TopFieldOrderCnt;
    }
}

// newFrame is 1 only for the first slice of a frame or of a frame's first field; further slices
// and the second field give 0. pictureOrderCount changes only at a new picture, while PicOrderCnt
// is recomputed for every slice.
void H264StateSlices::UpdateNewFrame(const H264HdrSlice& slice, const H264HdrSeqParSet& sps) {
    newFrame = 0;
    if (IsNewPicture(previousSlice, slice, sps)) {
        pictureOrderCount = PicOrderCnt;
        if (IsFrame(slice)) {
            newFrame = 1;
        } else {
            auto startFrame = [this]() {
                newFrame = 1;
                topFieldSeen = 0;
                bottomFieldSeen = 0;
            };
            if (static_cast<int64_t>(slice.frame_num) != pairingFrameNum) {
                startFrame();
            }
            // An IDR field after a non-IDR one cannot complete the earlier frame, even when the
            // frame_num values match.
            if (slice.IsIdr() && previousSlice.IsValid() && !previousSlice.IsIdr()) {
                startFrame();
            }
            uint8_t& seen = IsBottomField(slice) ? bottomFieldSeen : topFieldSeen;
            // Both parities were already seen, so this field belongs to another frame with the
            // same frame_num. After a top and a bottom field with frame_num 7, a third field with
            // 7 starts a new frame.
            if (topFieldSeen != 0 && bottomFieldSeen != 0) {
                startFrame();
            }
            // Set last, because startFrame clears both flags and would otherwise erase the mark of
            // the current field.
            seen = 1;
        }
        pairingFrameNum = slice.frame_num;
    }
}

}  // namespace SPL_H264
