#include "navigation/SRStreamH263.h"

namespace DMX {

SRStreamH263::SRStreamH263(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                           const SPL_H263::H263StreamDescriptor& detector)
    : SRStreamMachinery(streamId, SRStreamKind_MPEG4), detector(detector) {
    OwnBaseMembers(false);
    this->bitRate = bitRate;
}

}  // namespace DMX
