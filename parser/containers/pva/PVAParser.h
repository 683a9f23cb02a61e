#pragma once
// The sync scanner of PVA streams: it stops at every "AV". Its 48-byte
// look-ahead covers the longest packet header (12 bytes) and the PES header
// an audio packet begins with.

#include "parser/containers/pva/PVAHdr.h"
#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_PVA {

class PVAParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 48;

    PVAParser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return PVAHdr::IsSync(p); }
};

}  // namespace SPL_PVA
