#include "navigation/SRStreamPES.h"

namespace DMX {

SRStreamPES::SRStreamPES(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    OwnBaseMembers(false);
    this->bitRate = bitRate;
}

}  // namespace DMX
