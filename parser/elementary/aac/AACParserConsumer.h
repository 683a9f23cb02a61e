#pragma once
// Turns a sync position of the ADTS frame into an event carrying its parsed
// AACHdr; one header and one event, reused at every sync.

#include "parser/elementary/common/FrameParserConsumer.h"
#include "parser/elementary/aac/AACHdr.h"

namespace SPL_AAC {

class AACParserConsumer : public SPL::FrameParserConsumer<AACHdr> {};

}  // namespace SPL_AAC
