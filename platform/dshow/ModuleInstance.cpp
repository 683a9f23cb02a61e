#include "platform/dshow/DllEntry.h"

// Apart from DllEntry.cpp so that code that only needs the module handle
// does not require a class-factory table.
HINSTANCE g_hInst = nullptr;
