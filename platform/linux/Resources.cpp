/*
 * Answers the module and resource calls without any resource data: a module handle is the caller's
 * own address handed back.
 */
#include "platform/linux/Resources.h"

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleNameOrAddress, HMODULE* module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // Lookup by name is refused, as is a null address; the handle is already null by then.
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 || moduleNameOrAddress == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    *module = reinterpret_cast<HMODULE>(const_cast<WCHAR*>(moduleNameOrAddress));
    return TRUE;
}

HRSRC FindResourceW(HMODULE /*module*/, LPCWSTR /*name*/, LPCWSTR /*type*/) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC /*resource*/) { return nullptr; }

// Passes the pointer through, so LoadResource's null stays null.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE /*module*/, HRSRC /*resource*/) { return 0; }
