// A COM in-process server holding the pass-through test filter, built as a
// DLL on the base classes' factory table and registration: Windows tests
// load it as a host loads a filter, and register it with regsvr32.

#include "platform/DShow.h"
#include "platform/dshow/DllEntry.h"
#include "tests/platform/passthrough/PassThroughFilter.h"

CFactoryTemplate g_Templates[] = {
    {PassThrough::PassThroughFilter::Registration()->strName, &PassThrough::CLSID_PassThroughFilter,
     PassThrough::PassThroughFilter::CreateInstance, nullptr, PassThrough::PassThroughFilter::Registration()},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}
