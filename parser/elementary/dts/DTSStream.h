#pragma once
// The stream of a bare or embedded DTS core elementary stream: each
// DTSHdr event notifies the listeners with state DTSStreamState_CoreFrame and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/dts/DTSHdr.h"

#include <cstdint>

namespace SPL_DTS {

enum E_DTSStreamState : uint32_t {
    DTSStreamState_CoreFrame = 0,  // a core frame
};

class DTSStream : public SPL::FrameStream<DTSHdr, E_DTSStreamState, DTSStreamState_CoreFrame> {
public:
    DTSStream() = default;
    explicit DTSStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_DTS
