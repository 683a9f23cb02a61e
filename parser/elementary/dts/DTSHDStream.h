#pragma once
// The stream of a bare or embedded DTS-HD extension substream elementary stream: each
// DTSHDHdr event notifies the listeners with state DTSHDStreamState_SubstreamHeader and
// consumes the whole frame. The demultiplexer overrides the handlers.

#include "parser/elementary/common/FrameStream.h"
#include "parser/elementary/dts/DTSHDHdr.h"

#include <cstdint>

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
