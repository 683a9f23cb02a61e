#pragma once
// The file version of a module, from its version resource (type RT_VERSION,
// identifier 1), as the About pages and the logger show it: four unsigned
// decimal numbers joined by "." (high and low word of the most significant
// file-version word, then of the least significant one).

#include <cstddef>

#include "platform/Platform.h"

namespace ModuleVersion {

// The module that holds this code (the library, or a test program it is linked into).
HMODULE ThisModule();

// The module's file version text; empty when the module has no version resource.
Platform::WString FileVersionText(HMODULE module);

// The same from the bytes of a version resource: its fixed file
// information starts 40 bytes in. Empty when the bytes are too few.
Platform::WString FileVersionTextFromResource(const void* resource, size_t size);

}  // namespace ModuleVersion
