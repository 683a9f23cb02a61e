#pragma once
// The name of the program that hosts the filter: the file name of the
// process's executable without its folder. The filter keeps its settings
// per host program under this name.

#include "platform/Platform.h"

namespace DMX {

// The part of the executable's path after its last '\' or '/'; empty when
// the path cannot be had or ends in a separator.
Platform::WString HostProgramName();

// Where the executable's path comes from (GetModuleFileNameW by default);
// returns the previous source. For tests.
using ModuleFileNameSource = DWORD (*)(HMODULE module, LPWSTR fileName, DWORD size);
ModuleFileNameSource SetModuleFileNameSource(ModuleFileNameSource source);

}  // namespace DMX
