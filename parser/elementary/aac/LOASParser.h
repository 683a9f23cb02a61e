#pragma once
// The sync scanner of LOAS frames (11-bit sync 0x2B7).

#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"
#include "parser/framework/BaseParserSimple.h"

namespace SPL_AAC {

class LOASParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    static constexpr uint32_t kMinimumRemaining = 10;

    LOASParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return LOASAudioSyncStreamHdr::IsSync(p); }
};

}  // namespace SPL_AAC
