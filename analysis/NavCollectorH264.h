#pragma once
// Builds an H.264 group of pictures from its header units: one picture per
// frame (the slice that begins it), keyed by its picture order count, lasting
// the frame duration or what a picture-timing message's pic_struct makes of
// it. Picture-timing delays give a coded time on the time line that
// buffering periods anchor; the durations are derived from the coded times
// when the walk is done. The caller resets the group.

#include "analysis/NavCollector.h"
#include "analysis/NavGopBase.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264StateSlices.h"

namespace DMX {

class NavCollectorH264 : public NavCollector {
public:
    // The stream's parameter sets (copies kept).
    NavCollectorH264(NavGopH264* gop, const SPL_H264::H264HdrSeqParSet& sps, const SPL_H264::H264HdrPictParSet& pps);

    void Collect(const NavCollection& units);

    void VisitH264SeqParSet(int64_t position, const NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>& unit) override;
    void VisitH264PictParSet(int64_t position,
                             const NavCollectionUnitTemplate<SPL_H264::H264HdrPictParSet>& unit) override;
    void VisitH264AccessUD(int64_t position, const NavCollectionUnitTemplate<SPL_H264::H264HdrAccessUD>& unit) override;
    void VisitH264SEI(int64_t position, const NavCollectionUnitTemplate<SPL_H264::H264HdrSEI>& unit) override;
    void VisitH264Slice(int64_t position, const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>& unit) override;

    // (dpb_output_delay + cpb_removal_delay, as a signed 32-bit sum) ticks of
    // the parameter set's clock in 100 ns, saturated; none without a usable
    // clock (time_scale 0 included).
    static int64_t DelayTime(uint32_t dpbOutputDelay, uint32_t cpbRemovalDelay, const SPL_H264::H264HdrSeqParSet& sps);

private:
    NavGopH264* gop_;
    SPL_H264::H264HdrSeqParSet sps_;
    SPL_H264::H264HdrPictParSet pps_;
    uint32_t frameDuration_ = 0;
    uint32_t currentDuration_ = 0;
    SPL_H264::H264StateSlices slices_;
    int64_t pendingCodedTime_ = TimeLine::kNone;
    int64_t referenceTime_ = 0;
};

}  // namespace DMX
