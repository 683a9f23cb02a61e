#pragma once
// The event types of MPEG-4 Part 2 video: one per header record, told apart
// by their kind (SPL::EventAs).

#include "parser/elementary/mpeg4/MPEG4HdrGOV.h"
#include "parser/elementary/mpeg4/MPEG4HdrUD.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObj.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_MPEG4 {

using MPEG4UserDataEvent = SPL::BaseEventParser<MPEG4HdrUD>;
using MPEG4GovEvent = SPL::BaseEventParser<MPEG4HdrGOV>;
using MPEG4VidObjEvent = SPL::BaseEventParser<MPEG4HdrVidObj>;
using MPEG4VidObjLayerEvent = SPL::BaseEventParser<MPEG4HdrVidObjLayer>;
using MPEG4VidObjPlaneEvent = SPL::BaseEventParser<MPEG4HdrVidObjPlane>;
using MPEG4VisObjStartEvent = SPL::BaseEventParser<MPEG4HdrVisObjStart>;
using MPEG4VisObjSeqStartEvent = SPL::BaseEventParser<MPEG4HdrVisObjSeqStart>;

}  // namespace SPL_MPEG4
