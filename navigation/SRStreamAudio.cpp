/*
 * Sets up the record of an audio stream with one calculator and, unlike the video records, settles
 * the source's rate from the two rate fields alone, without looking at length, timestamps or init
 * mode.
 */
#include "navigation/SRStreamAudio.h"

#include "analysis/NavAnalyzeAudio.h"
#include "analysis/NavScanerAudio.h"
#include "analysis/seek/NavScanerCalculatorAudio.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRRootSettings.h"
#include "navigation/index/IDXStreamAudio.h"

namespace DMX {

SRStreamAudio::SRStreamAudio(const SPL::StreamIdentifier& streamId, uint32_t bitRate)
    : SRStreamMachinery(streamId, SRStreamKind_Audio) {
    Own(std::make_unique<NavAnalyzeAudio>(streamId, &units, this), std::make_unique<NavScanerAudio>(streamId, &units),
        std::make_unique<IDXStreamAudio>(streamId), std::make_unique<NavScanerCalculatorAudio>(this, &units));
    this->bitRate = bitRate;
}

void SRStreamAudio::EstimateBitrate(int64_t /*length*/, uint32_t /*initMode*/) {
    // Without settings the call has no effect; the record's own bitRate is left unchanged either
    // way.
    if (SRRootSettings* settings = GetSettings()) {
        settings->bitRate = SRBitrate::AudioRate(bitRate, measuredBitRate);
    }
}

}  // namespace DMX
