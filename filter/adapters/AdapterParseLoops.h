#pragma once
// The parse loops of the source kinds whose stream is one of the filter's
// adapters: bare video and bare audio, each loop's adapter the factory of
// its stream's one pin, which the loop's factory has it create (with the
// detector's record) as soon as the loop is built.

#include <cstdint>

#include "filter/ParseLoop.h"

namespace DMX {

// The factory of a kind (ZM_COMMON::_tStreamType), or null for a kind that
// has no adapter loop here.
ParseLoopFactory* AdapterParseLoopFactory(uint32_t kind);

}  // namespace DMX
