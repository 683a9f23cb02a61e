#pragma once
// The stream of a bare or embedded ADTS elementary stream: each
// AACHdr event notifies the listeners with state AACStreamState_ADTSFrame and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/aac/AACHdr.h"

#include <cstdint>

namespace SPL_AAC {

enum E_AACStreamState : uint32_t {
    AACStreamState_ADTSFrame = 0,  // an ADTS frame
    AACStreamState_LOASFrame = 1,  // a LOAS frame (LOASStream)
};

class AACStream : public SPL::FrameStream<AACHdr, E_AACStreamState, AACStreamState_ADTSFrame> {
public:
    AACStream() = default;
    explicit AACStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_AAC
