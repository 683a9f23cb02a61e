/*
 * Gives an unnavigated stream do-nothing helpers, so the getters still return objects.
 */
#include "navigation/SRStreamVoid.h"

namespace DMX {

SRStreamVoid::SRStreamVoid(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Void) {
    OwnBaseMembers(false);
    this->bitRate = bitRate;
}

}  // namespace DMX
