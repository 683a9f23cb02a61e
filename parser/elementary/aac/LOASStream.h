#pragma once
// The stream of a bare or embedded LOAS elementary stream: each
// LOASAudioSyncStreamHdr event notifies the listeners with state AACStreamState_LOASFrame and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"

#include <cstdint>

namespace SPL_AAC {

class LOASStream : public SPL::FrameStream<LOASAudioSyncStreamHdr, E_AACStreamState, AACStreamState_LOASFrame> {
public:
    LOASStream() = default;
    explicit LOASStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_AAC
