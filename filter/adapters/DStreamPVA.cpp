/*
 * Decides which streams of a PVA input get a detector. The stream id settles the kind first, and
 * the caller's kind counts only for other ids; the new detector is bound to this stream and to
 * handler_, which must therefore be set beforehand.
 */
#include "filter/adapters/DStreamPVA.h"

#include <new>

#include "filter/adapters/DCommonStreamDetector.h"
#include "filter/adapters/DStreamEPVA.h"
#include "parser/containers/pva/PVAHdr.h"

namespace DMX {

SPL_PVA::PVAStreamDetector* DStreamPVA::CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) {
    if (handler_ == nullptr) return nullptr;
    if (identifier.streamId == SPL_PVA::PVAHdr::kVideo) {
        kind = SPL::StreamKind_MPEGVideo;
    } else if (identifier.streamId == SPL_PVA::PVAHdr::kAudio) {
        kind = SPL::StreamKind_MPEGAudio;
    }
    if (kind == SPL::StreamKind_Unknown) return nullptr;
    try {
        return new DCommonStreamDetector<SPL_PVA::PVAStream, SPL_PVA::PVAEStream, DStreamEPVA>(identifier, kind, this,
                                                                                              handler_, false);
    } catch (const std::bad_alloc&) {
        // Running out of memory gives the caller the same null as an unwanted stream.
        return nullptr;
    }
}

}  // namespace DMX
