#include "navigation/SRStreamPES.h"

#include "analysis/NavAnalyzePES.h"
#include "analysis/NavScanerPES.h"

namespace DMX {

SRStreamPES::SRStreamPES(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    OwnBaseMembers(false, std::make_unique<NavAnalyzePES>(streamId, &units, this),
                   std::make_unique<NavScanerPES>(streamId, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
