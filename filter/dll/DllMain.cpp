// The filter DLL's entry point. The class-factory table and the
// registration entry points are in filter/DemuxerModule.cpp.

#include "filter/DemuxerModule.h"
#include "platform/DShow.h"

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // Process attach records the module (the About pages load their bitmap
    // and version through it); attach and detach run the table's routines.
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        return DllEntryPoint(instance, reason, reserved);
    }
    return TRUE;
}
#endif
