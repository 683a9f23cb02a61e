#pragma once
// The record of an AVS video stream.

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/avs/AVSStreamDetector.h"

namespace DMX {

class SRStreamAVS : public SRStreamMachinery {
public:
    // Frame duration of a sequence header without a frame rate.
    static constexpr uint32_t kDefaultAVSFrameDuration = 400000;

    SRStreamAVS(const SPL::StreamIdentifier& streamId, uint32_t bitRate, const SPL_AVS::AVSStreamDetector& detector);

    // 10,000,000 / frame rate, truncated, for a positive frame rate; 400000
    // otherwise (and for a duration beyond 32 bits).
    uint32_t GetFrameDuration() const override;
    void EstimateBitrate(int64_t length, uint32_t /*initMode*/) override { EstimateByTimestampSpan(length); }

    SPL_AVS::AVSStreamDetector detector;
};

}  // namespace DMX
