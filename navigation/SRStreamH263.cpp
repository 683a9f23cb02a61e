#include "navigation/SRStreamH263.h"
#include "navigation/index/IDXStreamH263.h"

#include "analysis/NavAnalyzeH263.h"
#include "analysis/NavScanerH263.h"

namespace DMX {

SRStreamH263::SRStreamH263(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                           const SPL_H263::H263StreamDescriptor& detector)
    : SRStreamMachinery(streamId, SRStreamKind_MPEG4), detector(detector) {
    OwnBaseMembers(false, std::make_unique<NavAnalyzeH263>(streamId, &units, this),
                   std::make_unique<NavScanerH263>(streamId, &units));
    OwnIndex(std::make_unique<IDXStreamH263>(streamId, this->detector));
    this->bitRate = bitRate;
}

}  // namespace DMX
