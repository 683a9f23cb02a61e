/*
 * Converts the fixed VOP period of a video object layer into a frame duration and builds the
 * MPEG-4 record. Of the detector passed in, the record keeps only that layer, from which
 * GetFrameDuration computes its answer on each call.
 */
#include "navigation/SRStreamMPEG4.h"

#include "analysis/NavAnalyzeMPEG4.h"
#include "analysis/NavScanerMPEG4.h"
#include "analysis/seek/NavScanerCalculatorVideoMPEG4.h"
#include "navigation/index/IDXStreamBase.h"

#include <limits>

namespace DMX {

uint32_t GetMPEG4FrameDuration(const SPL_MPEG4::MPEG4HdrVidObjLayer& layer) {
    if (!layer.IsValid()) {
        return SRStream::kDefaultFrameDuration;
    }
    // Held in 64 bits so that a period too large for the result is still seen by the range test
    // instead of being cut off. An increment of 1 at a resolution of 25 gives 400000.
    const int64_t period = layer.GetFixedVopPeriod();
    if (period <= 0 || period > std::numeric_limits<uint32_t>::max()) {
        return SRStream::kDefaultFrameDuration;  // no fixed rate, or none that fits
    }
    return static_cast<uint32_t>(period);
}

SRStreamMPEG4::SRStreamMPEG4(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                             const SPL_MPEG4::MPEG4StreamDescriptor& detector)
    : SRStreamMachinery(streamId, SRStreamKind_MPEG4), vidObjLayer(detector.GetVidObjLayer()) {
    Own(std::make_unique<NavAnalyzeMPEG4>(streamId, &units, this), std::make_unique<NavScanerMPEG4>(streamId, &units),
        std::make_unique<IDXStreamBase>(streamId), std::make_unique<NavScanerCalculatorVideoMPEG4>(this, &units));
    this->bitRate = bitRate;
}

}  // namespace DMX
