#pragma once
// The sync scanner of MPEG audio frames (11-bit sync).

#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/framework/BaseParserSimple.h"

#include <cstring>

namespace SPL_AES {

class AESParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 2;
    static constexpr uint32_t kMinimumRemaining = 6;

    AESParser() : BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override { return AESHdr::IsSync(p); }
    // The next 0xFF, the sync's first byte.
    const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* end) override {
        const void* found = std::memchr(p, 0xFF, static_cast<size_t>(end - p));
        return found != nullptr ? static_cast<const uint8_t*>(found) : end;
    }
};

}  // namespace SPL_AES
