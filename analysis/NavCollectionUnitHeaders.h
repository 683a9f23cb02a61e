#pragma once
// Every header type a unit can hold. A unit template of one type picks its
// visitor operation among all of them, so making one needs them all complete.

#include "analysis/NavCollectionUnitTemplate.h"

#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObj.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
