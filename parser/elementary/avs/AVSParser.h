#pragma once
// Sync scanner of AVS video: a sync is every start code 00 00 01 B0 to
// 00 00 01 BF (the sequence and picture level ones; slice start codes are
// passed over).

#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_AVS {

class AVSParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    // More than the 18 bytes of a sequence header.
    static constexpr uint32_t kMinimumRemaining = 32;

    AVSParser();

    bool IsSync(const uint8_t* p) override;
    // Where a start code may still begin in the last bytes at hand.
    const uint8_t* NextTailCandidate(const uint8_t* p, const uint8_t* end) const override;
};

}  // namespace SPL_AVS
