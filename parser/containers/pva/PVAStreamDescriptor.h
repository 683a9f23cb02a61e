#pragma once
// Decides whether a probe of bytes is a PVA stream: from the probe's first
// "AV", a chain of packets, each starting exactly one packet size after the
// previous one, through seven packets or to the end of the probe. The first
// "AV" must start the chain: a break anywhere refuses the probe. The
// demultiplexer runs it last among the container tests.

#include "parser/containers/pva/PVAHdr.h"
#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>

namespace SPL_PVA {

class PVAStreamDescriptor : public SPL::BaseStreamDetector {
public:
    // More chained packets than this after the first make a PVA stream.
    static constexpr uint32_t kChainCount = 5;

    PVAStreamDescriptor() = default;
    PVAStreamDescriptor(const PVAStreamDescriptor& other);
    PVAStreamDescriptor& operator=(const PVAStreamDescriptor& other);
    ~PVAStreamDescriptor() override = default;

    // Sets the detected flag on success.
    bool Detect(const uint8_t* data, uint32_t size);

    // The header the chain compared the last packet with.
    const PVAHdr& GetReferenceHeader() const { return reference; }

private:
    PVAHdr reference;
};

}  // namespace SPL_PVA
