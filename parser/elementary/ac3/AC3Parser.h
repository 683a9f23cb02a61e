#pragma once
// The sync scanner of AC-3 and E-AC-3 sync frames: 0B 77, and the
// byte-swapped 77 0B, which the consumer then refuses.

#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_AC3 {

class AC3Parser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 10;

    AC3Parser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return AC3Hdr::IsSyncWord(p); }
};

}  // namespace SPL_AC3
