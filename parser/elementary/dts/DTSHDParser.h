#pragma once
// Sync scanner of the DTS-HD extension substream: stops where its sync test passes.

#include "parser/elementary/dts/DTSHDHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_DTS {

class DTSHDParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 12;

    DTSHDParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return DTSHDHdr::IsSyncWord(p); }
};

}  // namespace SPL_DTS
