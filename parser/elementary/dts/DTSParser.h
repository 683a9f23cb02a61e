#pragma once
// The sync scanner of DTS core frames (7F FE 80 01).

#include "parser/elementary/dts/DTSHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_DTS {

class DTSParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 12;

    DTSParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return DTSHdr::IsSyncWord(p); }
};

}  // namespace SPL_DTS
