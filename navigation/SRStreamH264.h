#pragma once
// The record of an H.264 stream. The first H.264 stream to estimate sets the
// source's bit rate.

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"

namespace DMX {

class SRStreamH264 : public SRStreamMachinery {
public:
    SRStreamH264(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                 const SPL_H264::H264StreamDescriptor& detector);

    // The stored sequence parameter set's frame duration.
    uint32_t GetFrameDuration() const override;
    // Writes the settings' rate only while it is 0.
    void EstimateBitrate(int64_t length, uint32_t initMode) override;
    // Accepts the media type and keeps nothing.
    void SetMediaType(const CMediaType& /*type*/) override {}

    // Set by the analyser on an I or SI slice.
    uint8_t intraPictures = 0;
    // The sequence and picture parameter sets and the first slice.
    SPL_H264::H264StreamDescriptor detector;
};

}  // namespace DMX
