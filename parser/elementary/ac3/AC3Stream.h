#pragma once
// The stream of a bare or embedded AC-3 or E-AC-3 sync elementary stream: each
// AC3Hdr event notifies the listeners with state AC3StreamState_SyncFrame and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/ac3/AC3Hdr.h"

#include <cstdint>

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
