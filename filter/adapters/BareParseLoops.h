#pragma once
// The factories of the bare video and bare audio kinds' loops over the
// filter's adapters (see AdapterParseLoopFactory).

#include <cstdint>

#include "filter/ParseLoop.h"

namespace DMX {

// Null for a kind that is no bare elementary stream.
ParseLoopFactory* BareParseLoopFactory(uint32_t kind);

}  // namespace DMX
