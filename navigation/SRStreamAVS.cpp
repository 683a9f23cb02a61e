#include "navigation/SRStreamAVS.h"

#include <limits>

namespace DMX {

SRStreamAVS::SRStreamAVS(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                         const SPL_AVS::AVSStreamDetector& detector)
    : SRStreamMachinery(streamId, SRStreamKind_AVS), detector(detector) {
    OwnBaseMembers(false);
    this->bitRate = bitRate;
}

uint32_t SRStreamAVS::GetFrameDuration() const {
    const double rate = detector.GetSeqHdr().frame_rate;
    if (!(rate > 0.0)) {
        return kDefaultAVSFrameDuration;
    }
    const double duration = 10'000'000.0 / rate;
    if (duration >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return kDefaultAVSFrameDuration;
    }
    return static_cast<uint32_t>(duration);
}

}  // namespace DMX
