#pragma once
// Turns the sync of a DTS core frame into an event carrying its parsed
// DTSHdr; one header and one event, reused at every sync.

#include "parser/elementary/common/FrameParserConsumer.h"
#include "parser/elementary/dts/DTSHdr.h"

namespace SPL_DTS {

class DTSParserConsumer : public SPL::FrameParserConsumer<DTSHdr> {};

}  // namespace SPL_DTS
