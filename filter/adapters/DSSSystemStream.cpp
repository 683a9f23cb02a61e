/*
 * Supplies detectors that bind new streams to pins, and copies the streams already found into
 * another system stream for navigation.
 */
#include "filter/adapters/DSSSystemStream.h"

#include <new>

#include "filter/adapters/DCommonStreamDetector.h"
#include "filter/adapters/DSSESStream.h"
#include "parser/containers/StreamCopies.h"

namespace DMX {

SPL_SS::SSStreamDetector* DSSSystemStream::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    if (handler_ == nullptr) return nullptr;
    try {
        // Running out of memory gives the caller the same null as a missing handler.
        return new DSystemStreamDetector<SPL_SS::SSSystemStream, SPL_SS::SSESStream, DSSESStream>(
            identifier, kind, this, handler_, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DSSSystemStream::CreateStreams(SPL_SS::SSSystemStream& target) {
    // Each copy is made from the stream's descriptor and keeps its id; the streams here stay
    // unchanged.
    for (const auto& [id, stream] : GetStreams()) {
        target.AddStream(SPL::StreamCopies<SPL_SS::SSESStream>::Make(stream->GetDescriptor(), id,
                                                                     SPL::CopiedFormats::VideoAndAudio));
    }
}

}  // namespace DMX
