#pragma once
// The library as a COM in-process server: its five classes (the two
// filters, the Settings page and the two About pages), the two filters'
// registration records, and the registration entry points.

#include "platform/DShow.h"

namespace DMX {

// The registration records: merit 0x00800100 for the demultiplexer,
// 0x00400000 for the stream parser; pins "Input", "Audio Output" and
// "Video Output".
const AMOVIESETUP_FILTER* DemuxerSetup();
const AMOVIESETUP_FILTER* StreamParserSetup();

// Deletes the per-user settings key with everything below it. Nothing is
// deleted when the key's path cannot be built.
void DeleteSettingsKey();

}  // namespace DMX

// DllRegisterServer first deletes the per-user settings, then registers
// the five classes and both filters, then creates HKEY_CLASSES_ROOT\Filter\{demultiplexer}.
// DllUnregisterServer deletes the per-user settings and undoes the rest.
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();
