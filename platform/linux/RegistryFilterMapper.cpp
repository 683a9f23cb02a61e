/*
 * Keeps a filter's registration as one registry key holding three values. RegisterFilter encodes
 * the registration data, creates the key and writes the values; UnregisterFilter deletes that key
 * again. Both get the path from InstanceKeyPath, so a filter is only found for removal when the
 * same category and instance are passed as at registration. Registry status codes become HRESULTs
 * through FromStatus.
 */
#include "platform/linux/RegistryFilterMapper.h"

#include <new>

#include "platform/WideString.h"
#include "platform/dshow/AMovieSetup.h"
#include "platform/dshow/FilterData.h"

namespace Platform {

namespace {

// The buffer of CHARS_IN_GUID characters fits the braced text and its terminator exactly.
WString GuidText(REFGUID guid) {
    WCHAR text[CHARS_IN_GUID];
    StringFromGUID2(guid, text, CHARS_IN_GUID);
    return WString(text);
}

// For example, ERROR_FILE_NOT_FOUND (2) becomes 0x80070002, so callers can test it with FAILED.
HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// The size is in bytes and includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8
// bytes.
HRESULT SetText(HKEY key, LPCWSTR name, LPCWSTR text) {
    const DWORD bytes = static_cast<DWORD>((WStrLen(text) + 1) * sizeof(WCHAR));
    return FromStatus(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
}

}  // namespace

RegistryFilterMapper::RegistryFilterMapper() : CUnknown("Registry filter mapper", nullptr) {}

HRESULT STDMETHODCALLTYPE RegistryFilterMapper::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IFilterMapper2)) {
        // The cast selects the IFilterMapper2 base; the object has several bases, so a plain this
        // pointer could carry the wrong vtable.
        return GetInterface(static_cast<IFilterMapper2*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

WString RegistryFilterMapper::InstanceKeyPath(const CLSID* category, LPCOLESTR instance, REFCLSID filter) {
    const CLSID& where = category != nullptr ? *category : CLSID_LegacyAmFilterCategory;
    const WString name = instance != nullptr ? WString(instance) : GuidText(filter);
    return WSTR("CLSID\\") + GuidText(where) + WSTR("\\Instance\\") + name;
}

HRESULT STDMETHODCALLTYPE RegistryFilterMapper::CreateCategory(REFCLSID, DWORD, LPCWSTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE RegistryFilterMapper::RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker,
                                                               const CLSID* category, LPCOLESTR instance,
                                                               const REGFILTER2* registration) {
    // Cleared before any check, so the caller never reads an unset pointer, whatever the result.
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    if (name == nullptr || registration == nullptr) {
        return E_POINTER;
    }
    if (registration->dwVersion != 1 && registration->dwVersion != 2) {
        return E_INVALIDARG;
    }
    std::vector<BYTE> data;
    // Encoding comes before the key is created, so running out of memory here leaves the registry
    // untouched.
    try {
        data = EncodeFilterData(*registration);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    HKEY key = nullptr;
    // An existing key is opened instead of refused, so registering a filter again overwrites its
    // values.
    HRESULT hr = FromStatus(RegCreateKeyExW(HKEY_CLASSES_ROOT, InstanceKeyPath(category, instance, filter).c_str(), 0,
                                            nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr));
    if (FAILED(hr)) {
        return hr;
    }
    // Each write runs only if the one before it succeeded, so hr keeps the first failure.
    hr = SetText(key, WSTR("FriendlyName"), name);
    if (SUCCEEDED(hr)) {
        hr = SetText(key, WSTR("CLSID"), GuidText(filter).c_str());
    }
    if (SUCCEEDED(hr)) {
        hr = FromStatus(RegSetValueExW(key, WSTR("FilterData"), 0, REG_BINARY, data.data(),
                                       static_cast<DWORD>(data.size())));
    }
    // Reached after failed writes too, so the handle is released on every path that opened it.
    RegCloseKey(key);
    return hr;
}

HRESULT STDMETHODCALLTYPE RegistryFilterMapper::UnregisterFilter(const CLSID* category, LPCOLESTR instance,
                                                                 REFCLSID filter) {
    return FromStatus(RegDeleteKeyW(HKEY_CLASSES_ROOT, InstanceKeyPath(category, instance, filter).c_str()));
}

HRESULT STDMETHODCALLTYPE RegistryFilterMapper::EnumMatchingFilters(IEnumMoniker** filters, DWORD, BOOL, DWORD, BOOL,
                                                                    DWORD, const GUID*, const REGPINMEDIUM*,
                                                                    const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                                                    const REGPINMEDIUM*, const CLSID*) {
    if (filters != nullptr) {
        *filters = nullptr;
    }
    return E_NOTIMPL;
}

}  // namespace Platform
