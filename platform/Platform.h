#pragma once
// The one header that code outside platform/ includes for COM, OLE
// Automation and registry names. On Windows these are the SDK's own; on
// Linux they are the stand-ins in platform/linux/, with the same names and
// layouts, so the code above compiles unchanged on both.

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <objbase.h>
#else
#include "platform/linux/WinTypes.h"
#include "platform/linux/WinError.h"
#include "platform/linux/Guid.h"
#include "platform/linux/Unknown.h"
#include "platform/linux/TaskMem.h"
#include "platform/linux/Bstr.h"
#include "platform/linux/Variant.h"
#include "platform/linux/Storage.h"
#include "platform/linux/Registry.h"
#include "platform/linux/ClassFactory.h"
#include "platform/linux/WinBase.h"
#include "platform/linux/Diagnostics.h"
#include "platform/linux/Profile.h"
#include "platform/linux/Resources.h"
#endif

#include "platform/GuidConst.h"
#include "platform/WideString.h"
