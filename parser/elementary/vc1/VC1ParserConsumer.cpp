/*
 * Tries the header kinds at a start code in turn and returns the event of the one that parses. The
 * events are reused, so a later header of the same kind overwrites what an earlier result shows.
 */
#include "parser/elementary/vc1/VC1ParserConsumer.h"

namespace SPL_VC1 {

VC1ParserConsumer::VC1ParserConsumer()
    : sequenceLayerEvent_(&sequenceLayer_), entryPointEvent_(&entryPoint_), pictureLayerEvent_(&pictureLayer_) {}

SPL::BaseEvent* VC1ParserConsumer::OnHeader(uint64_t position, const uint8_t* data, int32_t available) {
    if (sequenceLayer_.IsValid()) {
        if (pictureLayer_.ParseWithSequenceLayer(data, available, sequenceLayer_)) {
            return Fill(pictureLayerEvent_, position, data, available);
        }
        if (entryPoint_.ParseWithSequenceLayer(data, available, sequenceLayer_)) {
            return Fill(entryPointEvent_, position, data, available);
        }
    }
    // Parsed into a local, because Parse clears its object even when it fails, and the kept layer
    // must survive other start codes.
    VC1HdrSequenceLayer parsed;
    if (!parsed.Parse(data, available)) {
        return nullptr;
    }
    sequenceLayer_ = parsed;
    return Fill(sequenceLayerEvent_, position, data, available);
}

}  // namespace SPL_VC1
