#pragma once
// The stream of ADTS AAC payload, bare or inside a container: every frame
// notifies the listeners (state AACStreamState_ADTSFrame) and is consumed
// whole. The demultiplexer's adapters override its handlers.

#include <cstdint>

#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/common/FrameStream.h"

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
