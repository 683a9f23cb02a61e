#pragma once
// The record of a stream known only by its PES packets (LPCM, DTS, AES3,
// subtitles and the like): navigated by the packets' timestamps.

#include "navigation/SRStreamMachinery.h"

namespace DMX {

class SRStreamPES : public SRStreamMachinery {
public:
    SRStreamPES(const SPL::StreamIdentifier& streamId, uint32_t bitRate);

    bool IsVideo() const override { return false; }
    uint32_t GetFrameDuration() const override { return 0; }
};

}  // namespace DMX
