#pragma once
// The stream of LOAS/LATM AAC payload: every LOAS frame notifies the
// listeners (state AACStreamState_LOASFrame) and is consumed whole. No parse
// loop of the system runs over it; it completes the LOAS family.

#include <cstdint>

#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"
#include "parser/elementary/common/FrameStream.h"

namespace SPL_AAC {

class LOASStream : public SPL::FrameStream<LOASAudioSyncStreamHdr, E_AACStreamState, AACStreamState_LOASFrame> {
public:
    LOASStream() = default;
    explicit LOASStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_AAC
