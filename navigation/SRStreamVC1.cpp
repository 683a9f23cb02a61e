/*
 * Builds the VC-1 record with a plain and a lookup calculator. The helpers are created while
 * sequenceLayer and entryPoint still hold their default values; GetFrameDuration reads
 * sequenceLayer, not frameDuration, so the creator must fill it in first.
 */
#include "navigation/SRStreamVC1.h"

#include "analysis/NavAnalyzeVC1.h"
#include "analysis/NavScanerVC1.h"
#include "analysis/seek/NavScanerCalculatorVideoVC1.h"
#include "navigation/index/IDXStreamBase.h"

namespace DMX {

SRStreamVC1::SRStreamVC1(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration)
    : SRStreamMachinery(streamId, SRStreamKind_VC1), frameDuration(frameDuration) {
    Own(std::make_unique<NavAnalyzeVC1>(streamId, &units, this), std::make_unique<NavScanerVC1>(streamId, &units),
        std::make_unique<IDXStreamBase>(streamId),
        std::make_unique<NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBase<NavGopVC1>>>(this, &units),
        std::make_unique<NavScanerCalculatorVideoVC1<NavScanerCalculatorVideoBaseSpecial<NavGopVC1>>>(this, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
