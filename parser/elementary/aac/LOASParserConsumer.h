#pragma once
// Turns the sync of a LOAS frame into an event carrying its parsed
// LOASAudioSyncStreamHdr; one header and one event, reused at every sync.
// The header keeps the configuration for the frames that reuse it.

#include "parser/elementary/aac/LOASAudioSyncStreamHdr.h"
#include "parser/elementary/common/FrameParserConsumer.h"

namespace SPL_AAC {

class LOASParserConsumer
    : public SPL::FrameParserConsumer<LOASAudioSyncStreamHdr, LOASAudioSyncStreamHdr::kLongestHeader> {};

}  // namespace SPL_AAC
