#pragma once
// The short names dmxdump gives the kinds of elementary streams:
// "mpeg2-video", "ac3", "dvd-lpcm", ...

#include "parser/framework/BaseStreamDetector.h"

#include <cstdint>
#include <string>

namespace DmxDump {

// An SPL::E_StreamKind code; "unknown" for 0 and codes nothing produces.
std::string KindName(uint32_t streamKind);
// An SPL::E_SubstreamKind code of a private-stream-1 substream.
std::string SubstreamKindName(uint32_t substreamKind);
// The format a detected stream's descriptor describes; empty for none or
// a descriptor of no known class.
std::string DescriptorKindName(const SPL::BaseStreamDetector* descriptor);

}  // namespace DmxDump
