#pragma once
// Two stateless tests that decide whether a probe of bytes is an MPEG-2
// program stream or a plain stream of PES packets. The demultiplexer runs
// them in this order after the transport-stream test and before the MPEG-1
// system-stream tests.

#include <cstdint>

namespace SPL_PS {

class DetectPES {
public:
    DetectPES() = default;
    virtual ~DetectPES() = default;

    // A pack header and a PES header in either order, where a bounded PES
    // packet counts only when the start code at its end is another PES
    // header; a bounded PES packet followed at its end by a pack header is
    // enough on its own.
    static bool DetectProgramStream(const uint8_t* data, uint32_t size);
    // Five PES packets in a chain (see DetectPacketChain), the first not a
    // padding packet.
    static bool DetectPESStream(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_PS
