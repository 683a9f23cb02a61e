#pragma once
// The one header that code outside platform/ includes for DirectShow: the
// interfaces, structures, GUIDs and HRESULTs (Windows: the SDK's; Linux:
// ours with the same names and layouts) and our base classes, which are
// the same code on both.

#include "platform/dshow/Sdk.h"

#include "platform/com/CUnknown.h"
#include "platform/dshow/AMovieSetup.h"
#include "platform/dshow/CAMEvent.h"
#include "platform/dshow/CAMThread.h"
#include "platform/dshow/CBaseAllocator.h"
#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/dshow/CBaseOutputPin.h"
#include "platform/dshow/CBasePin.h"
#include "platform/dshow/CBasePropertyPage.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/CDynamicOutputPin.h"
#include "platform/dshow/CEnumPins.h"
#include "platform/dshow/CFactoryTemplate.h"
#include "platform/dshow/CMediaPosition.h"
#include "platform/dshow/CMediaSample.h"
#include "platform/dshow/CMediaType.h"
#include "platform/dshow/CMemAllocator.h"
#include "platform/dshow/COutputQueue.h"
#include "platform/dshow/CPosPassThru.h"
#include "platform/dshow/CSourceSeeking.h"
#include "platform/dshow/DllEntry.h"
#include "platform/dshow/MulDiv.h"
