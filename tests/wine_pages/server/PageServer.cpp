// A COM in-process server of the three property pages alone, built as a
// DLL with the pages' resources, as the library serves them: the page
// tests load it as a host does and create each page through its class
// factory.

#include "config/pages/PageClassIds.h"
#include "config/pages/PropPageAbout.h"
#include "config/pages/PropPageMain.h"
#include "platform/DShow.h"
#include "platform/dshow/DllEntry.h"

CFactoryTemplate g_Templates[] = {
    {L"Settings", &CLSID_SettingsPage, &PropPageMain::CreateInstance, nullptr, nullptr},
    {L"About", &CLSID_AboutPageDemuxer, &PropPageAbout::CreateDemuxerInstance, nullptr, nullptr},
    {L"About", &CLSID_AboutPageParser, &PropPageAbout::CreateParserInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}
