#include "navigation/SRStreamVC1.h"
#include "navigation/index/IDXStreamVC1.h"

#include "analysis/NavAnalyzeVC1.h"
#include "analysis/NavScanerVC1.h"

namespace DMX {

SRStreamVC1::SRStreamVC1(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration)
    : SRStreamMachinery(streamId, SRStreamKind_VC1), frameDuration(frameDuration) {
    OwnBaseMembers(true, std::make_unique<NavAnalyzeVC1>(streamId, &units, this),
                   std::make_unique<NavScanerVC1>(streamId, &units));
    OwnIndex(std::make_unique<IDXStreamVC1>(streamId, this->frameDuration));
    this->bitRate = bitRate;
}

}  // namespace DMX
