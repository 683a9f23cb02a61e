#pragma once
// The sync scanner of ADTS frames (12-bit sync).

#include "parser/elementary/aac/AACHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_AAC {

class AACParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 10;

    AACParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return AACHdr::IsSync(p); }
};

}  // namespace SPL_AAC
