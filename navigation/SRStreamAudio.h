#pragma once
// The record of an MPEG audio, AC-3 or AAC stream.

#include "navigation/SRStreamMachinery.h"

namespace DMX {

class SRStreamAudio : public SRStreamMachinery {
public:
    SRStreamAudio(const SPL::StreamIdentifier& streamId, uint32_t bitRate);

    bool IsVideo() const override { return false; }
    bool IsAudio() const override { return true; }
    uint32_t GetFrameDuration() const override { return 0; }
    // The settings' rate := the bit-rate field (the measured one for a
    // counted stream), 100,000 when that is 0. Always overwrites.
    void EstimateBitrate(int64_t length, uint32_t initMode) override;
};

}  // namespace DMX
