#pragma once
// The event types of MPEG-1/2 video: one per header record, told apart by
// their kind (SPL::EventAs).

#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESHdrSeqDisplayExt.h"
#include "parser/elementary/ves/VESHdrUserData.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/framework/BaseEventParser.h"

namespace SPL_VES {

using VESSeqHdrEvent = SPL::BaseEventParser<VESSeqHdr>;
using VESSeqExtEvent = SPL::BaseEventParser<VESSeqExt>;
using VESGopEvent = SPL::BaseEventParser<VESGop>;
using VESPictureHdrEvent = SPL::BaseEventParser<VESPictureHdr>;
using VESPictureCodingExtEvent = SPL::BaseEventParser<VESPictureCodingExt>;
using VESSeqDisplayExtEvent = SPL::BaseEventParser<VESHdrSeqDisplayExt>;
using VESUserDataEvent = SPL::BaseEventParser<VESHdrUserData>;

}  // namespace SPL_VES
