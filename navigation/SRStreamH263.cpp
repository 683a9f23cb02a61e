/*
 * Wires the H.263 analyser, scanner and calculator to the plain index builder. The record carries
 * the same kind as SRStreamMPEG4, so the kind alone does not tell which of the two classes a
 * record is.
 */
#include "navigation/SRStreamH263.h"

#include "analysis/NavAnalyzeH263.h"
#include "analysis/NavScanerH263.h"
#include "analysis/seek/NavScanerCalculatorVideoH263.h"
#include "navigation/index/IDXStreamBase.h"

namespace DMX {

SRStreamH263::SRStreamH263(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                           const SPL_H263::H263StreamDescriptor& detector)
    : SRStreamMachinery(streamId, SRStreamKind_MPEG4), detector(detector) {
    Own(std::make_unique<NavAnalyzeH263>(streamId, &units, this), std::make_unique<NavScanerH263>(streamId, &units),
        std::make_unique<IDXStreamBase>(streamId), std::make_unique<NavScanerCalculatorVideoH263>(this, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
