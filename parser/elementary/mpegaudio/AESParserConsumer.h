#pragma once
// Turns the sync of an MPEG audio frame into an event carrying its parsed
// AESHdr; one header and one event, reused at every sync.

#include "parser/elementary/common/FrameParserConsumer.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

namespace SPL_AES {

class AESParserConsumer : public SPL::FrameParserConsumer<AESHdr> {};

}  // namespace SPL_AES
