#pragma once
// Turns the sync of a DTS-HD extension substream into an event carrying its parsed
// DTSHDHdr; one header and one event, reused at every sync.

#include "parser/elementary/common/FrameParserConsumer.h"
#include "parser/elementary/dts/DTSHDHdr.h"

namespace SPL_DTS {

class DTSHDParserConsumer : public SPL::FrameParserConsumer<DTSHDHdr, DTSHDHdr::kLongestHeader> {};

}  // namespace SPL_DTS
