#pragma once
// Class IDs of the property pages the library serves.

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(CLSID_SettingsPage, "{4578D46F-1AAF-4FA6-AD9C-401A97CFA291}");
// The demultiplexer's About page (dialog 101) and the stream parser's (dialog 108).
PLATFORM_DEFINE_GUID(CLSID_AboutPageDemuxer, "{A8786FBA-B1E0-41D8-9A3E-F56D4E226A51}");
PLATFORM_DEFINE_GUID(CLSID_AboutPageParser, "{F7EF9722-1DEA-4430-B830-C54B382FC90C}");
