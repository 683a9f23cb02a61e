#pragma once
// The COM task allocator: memory that crosses interface boundaries.

#include "platform/linux/WinTypes.h"

LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);
