#pragma once
// The Annex B start-code scanner of H.264: stops at 00 00 00 01 and 00 00 01.

#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_H264 {

class H264Parser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    // Far less than most headers need: the consumer reports a header cut by
    // the end of an input, and the loops keep it (see H264ParserConsumer).
    static constexpr uint32_t kMinimumRemaining = 21;

    H264Parser() : SPL::BaseParserSimple(kStep, kMinimumRemaining) {}

    bool IsSync(const uint8_t* p) override;
    // Up to three bytes before the next 0x01.
    const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* end) override;
    // Where a start code may still begin in the last bytes at hand.
    const uint8_t* NextTailCandidate(const uint8_t* p, const uint8_t* end) const override;
};

}  // namespace SPL_H264
