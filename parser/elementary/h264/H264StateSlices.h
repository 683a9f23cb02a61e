#pragma once
// Follows the slices of an H.264 stream in decoding order: the picture order
// count of each picture (types 0, 1 and 2), and whether a slice begins a new
// picture and a new frame (two fields of one frame make one frame).
//
// Order counts are kept in 64 bits; a hostile stream that wraps them beyond
// that range wraps around instead of overflowing.

#include "parser/elementary/h264/H264HdrSlice.h"

#include <cstdint>

namespace SPL_H264 {

class H264HdrSeqParSet;

class H264StateSlices {
public:
    H264StateSlices() { Reset(); }
    virtual ~H264StateSlices() = default;

    // Back to the start: the next slice begins a new picture and a new frame.
    void Reset();

    // Feeds one slice with the current sequence parameter set; nothing
    // happens when that set is not valid.
    void ProcessSlice(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);

    // Set when the last processed slice began a new frame.
    bool IsNewFrame() const { return newFrame != 0; }
    // PicOrderCnt of the picture begun by the last new-picture slice.
    int64_t GetPicOrderCnt() const { return pictureOrderCount; }

    // Whether slice begins a new picture after previous (the standard's
    // first-slice-of-picture test; of nal_ref_idc only whether it is 0 counts).
    static bool IsNewPicture(const H264HdrSlice& previous, const H264HdrSlice& slice, const H264HdrSeqParSet& sps);

    const H264HdrSlice& GetPreviousSlice() const { return previousSlice; }
    int64_t GetTopFieldOrderCnt() const { return TopFieldOrderCnt; }
    int64_t GetBottomFieldOrderCnt() const { return BottomFieldOrderCnt; }
    int64_t GetIdrCounter() const { return idrCounter; }

private:
    void ProcessType0(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
    void ProcessType1(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
    void ProcessType2(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);
    // FrameNumOffset of a non-IDR picture (types 1 and 2).
    int64_t NextFrameNumOffset(const H264HdrSlice& slice, int64_t maxFrameNum) const;
    void SetPictureOrderCount(const H264HdrSlice& slice);
    void UpdateNewFrame(const H264HdrSlice& slice, const H264HdrSeqParSet& sps);

    int64_t pairingFrameNum = -1;
    H264HdrSlice previousSlice;
    int64_t pictureOrderCount = 0;
    uint8_t newFrame = 1;
    uint8_t topFieldSeen = 0;
    uint8_t bottomFieldSeen = 0;
    int64_t PicOrderCntMsb = 0;
    int64_t prevPicOrderCntLsb = 0;
    int64_t prevPicOrderCntMsb = 0;
    int64_t prevFrameNum = 0;
    int64_t BottomFieldOrderCnt = 0;
    int64_t TopFieldOrderCnt = 0;
    int64_t tempPicOrderCnt = 0;
    int64_t PicOrderCnt = 0;
    int64_t pictureCounter = 0;
    int64_t idrCounter = 0;
    int64_t absFrameNum = 0;
    int64_t FrameNumOffset = 0;
    int64_t ExpectedDeltaPerPicOrderCntCycle = 0;
    int64_t picOrderCntCycleCnt = 0;
    int64_t frameNumInPicOrderCntCycle = 0;
    int64_t expectedPicOrderCnt = 0;
    int64_t prevFrameNumOffset = 0;
};

}  // namespace SPL_H264
