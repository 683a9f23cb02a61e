#pragma once
// The record of a VC-1 stream. Its creator copies the detector's sequence
// layer and entry point into it.

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"

namespace DMX {

class SRStreamVC1 : public SRStreamMachinery {
public:
    SRStreamVC1(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration);

    // The stored sequence layer's frame duration.
    uint32_t GetFrameDuration() const override { return sequenceLayer.GetAvgTimePerFrame(); }
    void EstimateBitrate(int64_t length, uint32_t /*initMode*/) override { EstimateByTimestampSpan(length); }

    // The duration the record was made with (the analyser's and the index
    // builder's).
    uint32_t frameDuration;
    SPL_VC1::VC1HdrSequenceLayer sequenceLayer;
    SPL_VC1::VC1HdrEntryPoint entryPoint;
};

}  // namespace DMX
