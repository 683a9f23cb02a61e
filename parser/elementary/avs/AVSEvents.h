#pragma once
// The event types of AVS video: one per header record, told apart by their
// kind (SPL::EventAs).

#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/avs/AVSSeqHdr.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_AVS {

using AVSSeqHdrEvent = SPL::BaseEventParser<AVSSeqHdr>;
using AVSSliceEvent = SPL::BaseEventParser<AVSHdrSlice>;

}  // namespace SPL_AVS
