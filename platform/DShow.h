#pragma once
// The one header that code outside platform/ includes for DirectShow: the
// interfaces, structures, GUIDs and HRESULTs (Windows: the SDK's; Linux:
// ours with the same names and layouts) and our base classes, which are
// the same code on both.

#include "platform/dshow/Sdk.h"

#include "platform/dshow/CAMEvent.h"
#include "platform/dshow/CAMThread.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/CMediaType.h"
#include "platform/dshow/MulDiv.h"
