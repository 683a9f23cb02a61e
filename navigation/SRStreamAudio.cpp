#include "navigation/SRStreamAudio.h"

#include "navigation/SRBitrate.h"
#include "navigation/SRRootSettings.h"

namespace DMX {

SRStreamAudio::SRStreamAudio(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    OwnBaseMembers(false);
    this->bitRate = bitRate;
}

void SRStreamAudio::EstimateBitrate(int64_t /*length*/, uint32_t /*initMode*/) {
    if (SRRootSettings* settings = GetSettings()) {
        settings->bitRate = SRBitrate::AudioRate(bitRate, measuredBitRate);
    }
}

}  // namespace DMX
