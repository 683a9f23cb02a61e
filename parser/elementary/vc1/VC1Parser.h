#pragma once
// The start-code scanner of MPEG video as the parse loops of VC-1 need it: a
// VC-1 sequence layer with a display extension and many leaky buckets is far
// longer than any MPEG-1/2 video header, so a start code is tested only once
// the longest VC-1 header fits behind it. A start code refused for want of
// bytes would otherwise be lost when the loop keeps no more than the
// scanner's minimum for the next input.

#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/ves/VESParser.h"

#include <cstdint>

namespace SPL_VC1 {

class VC1Parser : public SPL_VES::VESParser {
public:
    static constexpr uint32_t kMinimumRemaining = VC1HdrSequenceLayer::kMaxSize - 1;

    VC1Parser() : SPL_VES::VESParser(kMinimumRemaining) {}
};

}  // namespace SPL_VC1
