/*
 * Adds or removes one filter's entry in the legacy DirectShow category, copying its setup record
 * into the version 1 structure that the mapper takes.
 */
#include "platform/dshow/AMovieSetup.h"

HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* filter, IFilterMapper2* mapper, BOOL registering) {
    if (filter == nullptr || mapper == nullptr || filter->clsID == nullptr) {
        return E_POINTER;
    }
    if (!registering) {
        const HRESULT hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *filter->clsID);
        // Not registered is what unregistering wants.
        return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
    }
    // Borrows the pin array through rgPins, so filter->lpPin must stay valid until RegisterFilter
    // returns.
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = filter->dwMerit;
    record.cPins = filter->nPins;
    record.rgPins = filter->lpPin;
    return mapper->RegisterFilter(*filter->clsID, filter->strName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                  &record);
}
