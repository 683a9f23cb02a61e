#pragma once
// The sync scanner of program streams and MPEG-1 system streams: it stops at
// every start-code prefix 00 00 01. Its 34-byte look-ahead covers the fixed
// fields every header test reads.

#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_PS {

class PSProgramStreamParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 1;
    static constexpr uint32_t kMinimumRemaining = 34;

    PSProgramStreamParser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

    // 00 00 01, any fourth byte.
    bool IsSync(const uint8_t* p) override { return p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01; }
};

}  // namespace SPL_PS
