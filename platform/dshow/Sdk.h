#pragma once
// DirectShow's interfaces, structures, GUIDs and HRESULTs, without our base
// classes: on Windows the SDK headers of MinGW-w64, on Linux the stand-ins
// in platform/linux/ with the same names and layouts. Code outside
// platform/ includes platform/DShow.h instead.

#include "platform/Platform.h"

#ifdef _WIN32
// dshow.h pulls in strsafe.h, whose deprecation macros would rename the C
// library's string functions for every file that includes this one.
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <dshow.h>
#include <dvdmedia.h>
#include <mmreg.h>
#include <ocidl.h>
#else
#include "platform/linux/AmVideo.h"
#include "platform/linux/Control.h"
#include "platform/linux/Dispatch.h"
#include "platform/linux/DvdMedia.h"
#include "platform/linux/EvCode.h"
#include "platform/linux/MmReg.h"
#include "platform/linux/OCIdl.h"
#include "platform/linux/StrmIf.h"
#include "platform/linux/Uuids.h"
#include "platform/linux/VfwMsgs.h"
#include "platform/linux/WinGdi.h"
#include "platform/linux/WinUser.h"
#endif
