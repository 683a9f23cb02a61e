#pragma once
// Start-code scanner of MPEG-1/2 video (also used for VC-1): a sync is every
// 00 00 01. Besides the parse loop's FindNext it offers FindNextStartCode, a
// scan that also looks at the last bytes of a buffer, for code that walks the
// start codes of a delivered sample on its own.

#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/ParserHelpers.h"

#include <cstdint>

namespace SPL_VES {

class VESParser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 1;
    // A parse loop tests a start code only once the longest header its
    // consumer reads fits behind it: a sequence header with its intra matrix
    // is 76 bytes. A start code refused for want of bytes would otherwise be
    // lost when the loop keeps no more than these bytes for the next input.
    static constexpr uint32_t kMinimumRemaining = 75;
    // What a scan over one whole buffer needs (the detector's): the start code
    // and a few bytes of its header.
    static constexpr uint32_t kScanMinimumRemaining = 10;

    explicit VESParser(uint32_t minimumRemaining = kMinimumRemaining);

    // 00 00 01 at p; p has at least 4 bytes behind it.
    bool IsSync(const uint8_t* p) override;
    // The next 00 00 01.
    const uint8_t* NextCandidate(const uint8_t* p, const uint8_t* end) override;
    // Where a start code may still begin in the last bytes at hand.
    // Inline: the in-place loop asks it for every piece of payload.
    const uint8_t* NextTailCandidate(const uint8_t* p, const uint8_t* end) const override {
        return SPL::FirstPossibleStartCode(p, end, false);
    }

    // The next 00 00 01 from the current position that has at least one byte
    // (the start code value) after it. On a hit the position moves 4 bytes past
    // its start and *complete is false. Without one the position moves to 4
    // bytes before the buffer end (never backwards), the result is null, and
    // *complete tells whether the buffer's last bytes cannot begin a start
    // code that a following buffer completes: false when the buffer ends in 00
    // or in 00 00 01. complete may be null.
    const uint8_t* FindNextStartCode(bool* complete);

private:
    bool EndsInPartialStartCode() const;
};

}  // namespace SPL_VES
