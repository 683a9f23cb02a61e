/*
 * Builds the navigation record of an AVS stream from its own analyser, scanner and index builder
 * plus the do-nothing calculator, and derives the frame duration from the stored sequence header.
 */
#include "navigation/SRStreamAVS.h"
#include "navigation/index/IDXStreamAVS.h"

#include "analysis/NavAnalyzeAVS.h"
#include "analysis/NavScanerAVS.h"

#include <limits>

namespace DMX {

SRStreamAVS::SRStreamAVS(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                         const SPL_AVS::AVSStreamDetector& detector)
    : SRStreamMachinery(streamId, SRStreamKind_AVS), detector(detector) {
    OwnBaseMembers(false, std::make_unique<NavAnalyzeAVS>(streamId, &units, this),
                   std::make_unique<NavScanerAVS>(streamId, &units));
    OwnIndex(std::make_unique<IDXStreamAVS>(streamId));
    this->bitRate = bitRate;
}

uint32_t SRStreamAVS::GetFrameDuration() const {
    const double rate = detector.GetSeqHdr().frame_rate;
    // Written as a negation so that NaN also takes the default.
    if (!(rate > 0.0)) {
        return kDefaultAVSFrameDuration;
    }
    const double duration = 10'000'000.0 / rate;
    // Tested before the cast, because converting a double beyond the range of uint32_t is
    // undefined; 30 frames per second gives 333333.
    if (duration >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return kDefaultAVSFrameDuration;
    }
    return static_cast<uint32_t>(duration);
}

}  // namespace DMX
