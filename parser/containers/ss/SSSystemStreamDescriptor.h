#pragma once
// Decides whether a probe of bytes is an MPEG-1 system stream: by its pack
// headers, or, for a stream of back-to-back packets without packs, by a chain
// of packets. The demultiplexer runs the two tests in this order after the
// program-stream tests and before the PVA test.

#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_SS {

class SSSystemStreamDescriptor : public SPL::BaseStreamDetector {
public:
    // More pack headers than this in the probe make a system stream.
    static constexpr uint32_t kPackCount = 5;

    SSSystemStreamDescriptor() = default;
    ~SSSystemStreamDescriptor() override = default;

    // Six MPEG-1 pack headers anywhere in the probe (they need not be
    // adjacent). Sets the detected flag on success.
    bool Detect(const uint8_t* data, uint32_t size);
    // From the first start code where a packet header parses, four further
    // packets, each exactly packet_length + 6 bytes after the previous one
    // (after an unbounded packet, any start code that parses as a packet
    // header). A pack header breaks the chain. Sets the detected flag on
    // success.
    bool DetectPacketChain(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_SS
