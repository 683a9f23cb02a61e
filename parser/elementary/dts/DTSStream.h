#pragma once
// The stream of DTS core payload, bare or inside a container: every core frame
// notifies the listeners (state DTSStreamState_CoreFrame) and is consumed
// whole. The demultiplexer's adapters override its handlers.

#include <cstdint>

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/dts/DTSHdr.h"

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
