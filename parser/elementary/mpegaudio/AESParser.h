#pragma once
// The sync scanner of MPEG audio frames (11-bit sync).

#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_AES {

class AESParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 2;
    static constexpr uint32_t kMinimumRemaining = 6;

    AESParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return AESHdr::IsSync(p); }
};

}  // namespace SPL_AES
