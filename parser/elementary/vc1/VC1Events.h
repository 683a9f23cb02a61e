#pragma once
// The event types of VC-1 video: one per header record, told apart by their
// kind (SPL::EventAs).

#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_VC1 {

using VC1SequenceLayerEvent = SPL::BaseEventParser<VC1HdrSequenceLayer>;
using VC1EntryPointEvent = SPL::BaseEventParser<VC1HdrEntryPoint>;
using VC1PictureLayerEvent = SPL::BaseEventParser<VC1HdrPictureLayer>;

}  // namespace SPL_VC1
