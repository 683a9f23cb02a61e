#pragma once
// Turns the sync of an AC-3 or E-AC-3 sync frame into an event carrying its parsed
// AC3Hdr; one header and one event, reused at every sync.

#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/common/FrameParserConsumer.h"

namespace SPL_AC3 {

class AC3ParserConsumer : public SPL::FrameParserConsumer<AC3Hdr, AC3Hdr::kLongestHeader> {};

}  // namespace SPL_AC3
