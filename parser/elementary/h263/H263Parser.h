#pragma once
// Sync scanner of H.263 video: a sync is every picture start code.

#include "parser/framework/BaseParserSimple.h"

#include <cstdint>

namespace SPL_H263 {

class H263Parser : public SPL::BaseParserSimple {
public:
    static constexpr uint32_t kStep = 4;
    // A parse loop tests a start code only once the longest picture header
    // fits behind it: a PLUSPTYPE header with a custom format, an extended
    // pixel aspect ratio and a custom picture clock is 15 bytes. A start code
    // refused for want of bytes would otherwise be lost when the loop keeps no
    // more than these bytes for the next input.
    static constexpr uint32_t kMinimumRemaining = 14;
    // What a scan over one whole buffer needs (the detector's).
    static constexpr uint32_t kScanMinimumRemaining = 10;

    explicit H263Parser(uint32_t minimumRemaining = kMinimumRemaining);

    bool IsSync(const uint8_t* p) override;
};

}  // namespace SPL_H263
