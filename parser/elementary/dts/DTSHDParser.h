/*
 * Plugs the DTS-HD sync test into the generic scanner base, for use by DetectFrameRun.
 */
#pragma once
// The sync scanner of DTS-HD extension substreams (64 58 20 25).

#include "parser/elementary/dts/DTSHDHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_DTS {

class DTSHDParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 12;

    DTSHDParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    // Four bytes must be readable at p.
    bool IsSync(const uint8_t* p) override { return DTSHDHdr::IsSyncWord(p); }
};

}  // namespace SPL_DTS
