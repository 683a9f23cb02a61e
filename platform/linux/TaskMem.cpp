/*
 * Backs COM task memory with the C heap.
 */
#include "platform/linux/TaskMem.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

// Size 0 becomes 1, because realloc may free block at 0.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
