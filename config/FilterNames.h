#pragma once
// The friendly names of the library's two filters, as the registration,
// the settings key and the About pages show them.

#include "platform/Platform.h"

namespace DMX {

inline constexpr const WCHAR* kDemuxerFriendlyName = WSTR("Zelmora MPEG Demultiplexer");
inline constexpr const WCHAR* kStreamParserFriendlyName = WSTR("Zelmora Stream Parser");

}  // namespace DMX
