#pragma once
// Turns a sync position of the LOAS frame into an event carrying its parsed
// LOASAudioSyncStreamHdr; one header and one event, reused at every sync.

#include "parser/elementary/common/FrameParserConsumer.h"
#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"

namespace SPL_AAC {

class LOASParserConsumer : public SPL::FrameParserConsumer<LOASAudioSyncStreamHdr> {};

}  // namespace SPL_AAC
