/*
 * Tries each start code as a sequence header first, then as a picture, and hands out one of two
 * reused events.
 */
#include "parser/elementary/avs/AVSParserConsumer.h"

namespace SPL_AVS {

AVSParserConsumer::AVSParserConsumer() : seqHdrEvent_(&seqHdr_), sliceEvent_(&slice_) {}

SPL::BaseEvent* AVSParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    // Parsed into a local because Parse clears its object first; parsing into seqHdr_ would lose
    // the kept header at every picture.
    AVSSeqHdr parsed;
    if (parsed.Parse(data, available)) {
        seqHdr_ = parsed;
        seqHdrEvent_.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &seqHdrEvent_;
    }
    if (slice_.ParseWithSequenceHeader(data, available, seqHdr_)) {
        sliceEvent_.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &sliceEvent_;
    }
    return nullptr;
}

}  // namespace SPL_AVS
