#pragma once
// The stream of DTS-HD payload, bare or inside a container: every extension substream
// notifies the listeners (state DTSHDStreamState_SubstreamHeader) and is consumed
// whole. The demultiplexer's adapters override its handlers.

#include <cstdint>

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/dts/DTSHDHdr.h"

namespace SPL_DTS {

enum E_DTSHDStreamState : uint32_t {
    DTSHDStreamState_SubstreamHeader = 0,  // an extension substream header
};

class DTSHDStream : public SPL::FrameStream<DTSHDHdr, E_DTSHDStreamState, DTSHDStreamState_SubstreamHeader> {
public:
    DTSHDStream() = default;
    explicit DTSHDStream(const SPL::StreamIdentifier& identifier) : FrameStream(identifier) {}
};

}  // namespace SPL_DTS
