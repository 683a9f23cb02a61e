#pragma once
// Every benchmark program links CountingAllocator.cpp, which replaces the
// global allocation functions with ones that count their calls, so a
// benchmark can show what one pass allocated.

#include <cstdint>

namespace Bench {

// Calls of operator new (any form) since the program started.
uint64_t AllocationCount();

}  // namespace Bench
