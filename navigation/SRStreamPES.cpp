/*
 * Builds the record of a stream navigated by its packets. It shares the audio kind and index
 * builder with SRStreamAudio but has its own analyser, scanner and calculator, and inherits
 * EstimateBitrate from SRStream.
 */
#include "navigation/SRStreamPES.h"

#include "analysis/NavAnalyzePES.h"
#include "analysis/NavScanerPES.h"
#include "analysis/seek/NavScanerCalculatorPES.h"
#include "navigation/index/IDXStreamAudio.h"

namespace DMX {

SRStreamPES::SRStreamPES(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    Own(std::make_unique<NavAnalyzePES>(streamId, &units, this), std::make_unique<NavScanerPES>(streamId, &units),
        std::make_unique<IDXStreamAudio>(streamId), std::make_unique<NavScanerCalculatorPES>(this, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
