#include "navigation/SRStreamPES.h"

#include "analysis/seek/NavScanerCalculatorPES.h"

namespace DMX {

SRStreamPES::SRStreamPES(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    OwnBaseMembers(std::make_unique<NavScanerCalculatorPES>(this, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
