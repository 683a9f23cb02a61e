#pragma once
// The record of an H.263 stream (kind 9, as MPEG-4 video).

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"

namespace DMX {

class SRStreamH263 : public SRStreamMachinery {
public:
    SRStreamH263(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                 const SPL_H263::H263StreamDescriptor& detector);

    // The stored picture header's frame duration.
    uint32_t GetFrameDuration() const override { return detector.GetPicture().GetAvgTimePerFrame(); }
    void EstimateBitrate(int64_t length, uint32_t /*initMode*/) override { EstimateByTimestampSpan(length); }

    SPL_H263::H263StreamDescriptor detector;
};

}  // namespace DMX
