#pragma once
// The entry points of an in-process server built on the base classes. The
// server defines its class-factory table as
//
//   CFactoryTemplate g_Templates[] = { ... };
//   int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
//
// and exports DllGetClassObject, DllCanUnloadNow and its own
// DllRegisterServer / DllUnregisterServer (usually AMovieDllRegisterServer2).
// Its DllMain passes process attach and detach to DllEntryPoint.

#include "platform/dshow/CFactoryTemplate.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The server's module, recorded by DllEntryPoint (resources, registration).
extern HINSTANCE g_hInst;

#ifndef _WIN32
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object);
STDAPI DllCanUnloadNow();
#endif

// Records the module and runs the table's load and unload routines.
BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID reserved);

// Registers (TRUE) or unregisters every class of g_Templates: the COM keys
// (HKEY_CLASSES_ROOT\CLSID\{clsid} named after the class, with its
// InprocServer32 module path and the "Both" threading model) and, for
// entries with a filter record, the filter's entry through the filter
// mapper. Unregistering removes the mapper entries first.
STDAPI AMovieDllRegisterServer2(BOOL registering);

// The same over a given table and module.
HRESULT RegisterServerTemplates(const CFactoryTemplate* templates, int count, HMODULE module, BOOL registering);
