#pragma once
// Turns the sync of an ADTS frame into an event carrying its parsed
// AACHdr; one header and one event, reused at every sync.

#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/common/FrameParserConsumer.h"

namespace SPL_AAC {

class AACParserConsumer : public SPL::FrameParserConsumer<AACHdr> {};

}  // namespace SPL_AAC
