#include "navigation/SRStreamVC1.h"

namespace DMX {

SRStreamVC1::SRStreamVC1(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration)
    : SRStreamMachinery(streamId, SRStreamKind_VC1), frameDuration(frameDuration) {
    OwnBaseMembers(true);
    this->bitRate = bitRate;
}

}  // namespace DMX
