#pragma once
// Where the demultiplexer keeps its settings under HKEY_CURRENT_USER: the
// Settings page saves at this path itself, the filter in a subkey per host
// program.

#include "platform/Platform.h"

namespace DMX {

// A new BSTR (the caller frees it): "Software\Zelmora\", the demultiplexer's
// friendly name and a backslash; the same for both filter variants. Null
// when there is no memory for it.
BSTR GetSettingsKeyPath();

}  // namespace DMX
