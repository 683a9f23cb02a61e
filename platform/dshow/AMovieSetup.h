#pragma once
// Registration records of the base classes and the registration of a
// server's classes: the COM keys (CLSID, InprocServer32) and, through the
// filter mapper, each filter's entry in the DirectShow filter category
// with its merit, pins and media types.

#include "platform/dshow/Sdk.h"

using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using PAMOVIESETUP_MEDIATYPE = REGPINTYPES*;
using LPAMOVIESETUP_MEDIATYPE = REGPINTYPES*;

using AMOVIESETUP_PIN = REGFILTERPINS;
using PAMOVIESETUP_PIN = REGFILTERPINS*;
using LPAMOVIESETUP_PIN = REGFILTERPINS*;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
using PAMOVIESETUP_FILTER = AMOVIESETUP_FILTER*;
using LPAMOVIESETUP_FILTER = AMOVIESETUP_FILTER*;

// Registers (or unregisters) one filter's record in the legacy DirectShow
// filter category through mapper. Unregistering a filter that is not
// registered succeeds.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* filter, IFilterMapper2* mapper, BOOL registering);

// The system's filter mapper: CLSID_FilterMapper2 on Windows; on Linux a
// stand-in that writes the same registry entries.
HRESULT CreateFilterMapper(IFilterMapper2** mapper);
