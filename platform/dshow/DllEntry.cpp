/*
 * Forwards an in-process COM server's entry points to the shared factory and registration
 * routines, which work over the server's g_Templates table.
 */
#include "platform/dshow/DllEntry.h"

BOOL WINAPI DllEntryPoint(HINSTANCE instance, ULONG reason, LPVOID /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            // Set before the load routines run, so that they can already use the module handle.
            g_hInst = instance;
            InitClassesFromTemplates(g_Templates, g_cTemplates, TRUE);
            break;
        case DLL_PROCESS_DETACH:
            InitClassesFromTemplates(g_Templates, g_cTemplates, FALSE);
            break;
        // Thread attach and detach need no work.
        default:
            break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return GetClassObjectFromTemplates(g_Templates, g_cTemplates, clsid, riid, object);
}

STDAPI DllCanUnloadNow() { return CanUnloadServer(); }

STDAPI AMovieDllRegisterServer2(BOOL registering) {
    return RegisterServerTemplates(g_Templates, g_cTemplates, g_hInst, registering);
}
