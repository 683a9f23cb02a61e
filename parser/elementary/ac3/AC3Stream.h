#pragma once
// The stream of AC-3 or E-AC-3 payload, bare or inside a container: every sync frame
// notifies the listeners (state AC3StreamState_SyncFrame) and is consumed
// whole. The demultiplexer's adapters override its handlers.

#include <cstdint>

#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/common/FrameStream.h"

namespace SPL_AC3 {

enum E_AC3StreamState : uint32_t {
    AC3StreamState_SyncFrame = 0,  // a sync frame
};

class AC3Stream : public SPL::FrameStream<AC3Hdr, E_AC3StreamState, AC3StreamState_SyncFrame> {
public:
    AC3Stream() = default;
    explicit AC3Stream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_AC3
