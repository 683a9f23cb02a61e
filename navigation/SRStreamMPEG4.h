#pragma once
// The record of an MPEG-4 Part 2 video stream.

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"

namespace DMX {

// fixed_vop_time_increment x 10,000,000 / vop_time_increment_resolution for
// a valid layer with a fixed VOP rate; 333333 otherwise, and for an increment
// or resolution of 0 or a period beyond 32 bits.
uint32_t GetMPEG4FrameDuration(const SPL_MPEG4::MPEG4HdrVidObjLayer& layer);

class SRStreamMPEG4 : public SRStreamMachinery {
public:
    SRStreamMPEG4(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                  const SPL_MPEG4::MPEG4StreamDescriptor& detector);

    uint32_t GetFrameDuration() const override { return GetMPEG4FrameDuration(vidObjLayer); }
    void EstimateBitrate(int64_t length, uint32_t /*initMode*/) override { EstimateByTimestampSpan(length); }

    SPL_MPEG4::MPEG4HdrVidObjLayer vidObjLayer;
};

}  // namespace DMX
