#pragma once
// Start-code scanner of MPEG-4 Part 2 video: a sync is every 00 00 01.

#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4Parser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    // A parse loop tests a start code only once the longest header its
    // consumer reads fits behind it: a video object layer of grayscale shape
    // with every quantiser matrix loaded is 559 bytes. A start code refused
    // for want of bytes would otherwise be lost when the loop keeps no more
    // than these bytes for the next input.
    static constexpr uint32_t kMinimumRemaining = 558;
    // What a scan over one whole buffer needs (the detector's).
    static constexpr uint32_t kScanMinimumRemaining = 16;

    explicit MPEG4Parser(uint32_t step = kStep, uint32_t minimumRemaining = kMinimumRemaining);

    // 00 00 01 at p.
    bool IsSync(const uint8_t* p) override;
    // Where a start code may still begin in the last bytes at hand.
    const uint8_t* NextTailCandidate(const uint8_t* p, const uint8_t* end) const override;
};

}  // namespace SPL_MPEG4
