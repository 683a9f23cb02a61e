// The registration of a server's classes over the Win32 registry calls
// (the system's registry on Windows, the stand-in on Linux).

#include "platform/WideString.h"
#include "platform/dshow/DllEntry.h"

namespace {

HRESULT FromStatus(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// A null name sets the key's default value; otherwise the named value is set.
HRESULT SetDefaultValue(HKEY key, LPCWSTR name, LPCWSTR text) {
    // A REG_SZ size is in bytes and includes the terminator: with two-byte characters, "Both"
    // takes (4 + 1) * 2 = 10.
    const DWORD bytes = static_cast<DWORD>((Platform::WStrLen(text) + 1) * sizeof(WCHAR));
    return FromStatus(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
}

// Deletes a key with everything below it; a missing key is no error.
LONG DeleteKeyTree(HKEY parent, LPCWSTR name) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WRITE, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    for (;;) {
        // Registry key names have at most 255 characters, so this holds any child name and its
        // terminator. The length is reset on each pass because the call overwrites it with the
        // length found.
        WCHAR child[256];
        DWORD length = 256;
        // The index stays 0 because each pass deletes the child it found and the next one moves
        // into its place; counting up would skip keys.
        status = RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            break;
        }
        status = DeleteKeyTree(key, child);
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
    }
    RegCloseKey(key);
    // RegDeleteKeyW refuses a key that still has subkeys, hence the emptying loop before it. If
    // the enumeration ended early on an error, this call's status is the one reported.
    return RegDeleteKeyW(parent, name);
}

Platform::WString ClassKeyPath(REFCLSID clsid) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(clsid, text, CHARS_IN_GUID);
    return Platform::WString(WSTR("CLSID\\")) + text;
}

HRESULT RegisterServerKeys(const CFactoryTemplate& entry, LPCWSTR modulePath) {
    HKEY classKey = nullptr;
    HRESULT hr = FromStatus(RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKeyPath(*entry.m_ClsID).c_str(), 0, nullptr,
                                            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &classKey, nullptr));
    if (FAILED(hr)) {
        return hr;
    }
    hr = SetDefaultValue(classKey, nullptr, entry.m_Name);
    HKEY serverKey = nullptr;
    if (SUCCEEDED(hr)) {
        hr = FromStatus(RegCreateKeyExW(classKey, WSTR("InprocServer32"), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                        nullptr, &serverKey, nullptr));
    }
    if (SUCCEEDED(hr)) {
        hr = SetDefaultValue(serverKey, nullptr, modulePath);
        if (SUCCEEDED(hr)) {
            hr = SetDefaultValue(serverKey, WSTR("ThreadingModel"), WSTR("Both"));
        }
        // Closed inside this branch because the key was opened only if the step before succeeded.
        RegCloseKey(serverKey);
    }
    RegCloseKey(classKey);
    return hr;
}

// The filter records of the table through the system's filter mapper.
HRESULT RegisterFilters(const CFactoryTemplate* templates, int count, BOOL registering) {
#ifdef _WIN32
    // The mapper is a COM object, so COM has to be running on this thread. The result is kept
    // because only a successful call, S_FALSE included, may be balanced by CoUninitialize; a
    // thread already in another apartment mode gives a failure and is left as it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CreateFilterMapper(&mapper);
    if (SUCCEEDED(hr)) {
        for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
            if (templates[i].m_pAMovieSetup_Filter != nullptr) {
                hr = AMovieSetupRegisterFilter2(templates[i].m_pAMovieSetup_Filter, mapper, registering);
            }
        }
        // Release the mapper before COM is shut down below.
        mapper->Release();
    }
#ifdef _WIN32
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
#endif
    return hr;
}

}  // namespace

HRESULT RegisterServerTemplates(const CFactoryTemplate* templates, int count, HMODULE module, BOOL registering) {
    if (templates == nullptr && count > 0) {
        return E_POINTER;
    }
    WCHAR modulePath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, modulePath, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the buffer size when it had to cut the path, so
    // a length of MAX_PATH means a truncated path, which must not reach the registry.
    if (length == 0 || length >= MAX_PATH) {
        return length == 0 ? HRESULT_FROM_WIN32(GetLastError()) : HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    if (registering) {
        for (int i = 0; i < count; ++i) {
            const HRESULT hr = RegisterServerKeys(templates[i], modulePath);
            if (FAILED(hr)) {
                return hr;
            }
        }
        return RegisterFilters(templates, count, TRUE);
    }
    // A mapper failure does not stop the key removal. Each class is still tried, and the first
    // failure met is the one returned.
    HRESULT hr = RegisterFilters(templates, count, FALSE);
    for (int i = 0; i < count; ++i) {
        const HRESULT removed = FromStatus(DeleteKeyTree(HKEY_CLASSES_ROOT, ClassKeyPath(*templates[i].m_ClsID).c_str()));
        if (FAILED(removed) && SUCCEEDED(hr)) {
            hr = removed;
        }
    }
    return hr;
}
