#pragma once
// The filter mapper of Linux, where no graph manager provides one: it
// keeps each registered filter in the registry where Windows' mapper
// does, HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{instance}, with the
// values FriendlyName, CLSID and FilterData (Platform::EncodeFilterData).
// It registers and unregisters; it does not enumerate.

#include "platform/com/CUnknown.h"
#include "platform/dshow/Sdk.h"

namespace Platform {

class RegistryFilterMapper : public CUnknown, public IFilterMapper2 {
public:
    RegistryFilterMapper();

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID category, DWORD categoryMerit, LPCWSTR description) override;
    // A null category is the legacy filter category; a null instance name
    // is the filter's class ID. No moniker is returned.
    HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker,
                                             const CLSID* category, LPCOLESTR instance,
                                             const REGFILTER2* registration) override;
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the filter is not there.
    HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR instance, REFCLSID filter) override;
    HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** filters, DWORD flags, BOOL exactMatch, DWORD merit,
                                                  BOOL inputNeeded, DWORD inputTypeCount, const GUID* inputTypes,
                                                  const REGPINMEDIUM* inputMedium, const CLSID* inputPinCategory,
                                                  BOOL render, BOOL outputNeeded, DWORD outputTypeCount,
                                                  const GUID* outputTypes, const REGPINMEDIUM* outputMedium,
                                                  const CLSID* outputPinCategory) override;

    // HKEY_CLASSES_ROOT path of a filter's entry.
    static WString InstanceKeyPath(const CLSID* category, LPCOLESTR instance, REFCLSID filter);
};

}  // namespace Platform
