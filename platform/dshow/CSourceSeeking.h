#pragma once
// IMediaSeeking for a filter that can reposition its source: start, stop,
// duration and rate in media time (100 ns), under the filter's lock.
// Derived classes act on a change in ChangeStart, ChangeStop and
// ChangeRate, which run after the lock is released.

#include "platform/com/CUnknown.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/Sdk.h"

class CSourceSeeking : public CUnknown, public IMediaSeeking {
public:
    // The stop and the duration start at INT64_MAX / 2, the rate at 1;
    // the capabilities are absolute, forward and backward seeking and the
    // stop and duration queries.
    CSourceSeeking(const char* name, LPUNKNOWN outer, HRESULT* result, CCritSec* lock);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // Capabilities: all of them (S_OK), some (S_FALSE, the mask cut down to
    // those), none (E_FAIL).
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override;
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) override;
    // Media time only.
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override;
    // A source does not know what is playing now: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override;
    // Absolute or relative start; absolute, relative or incremental stop.
    // Any other flag on the stop is E_INVALIDARG. ChangeStop runs when the
    // stop was given, then ChangeStart when the start was.
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override;

protected:
    virtual HRESULT ChangeStart() = 0;
    virtual HRESULT ChangeStop() = 0;
    virtual HRESULT ChangeRate() = 0;

    REFERENCE_TIME m_rtDuration;
    REFERENCE_TIME m_rtStart = 0;
    REFERENCE_TIME m_rtStop;
    double m_dRateSeeking = 1.0;
    DWORD m_dwSeekingCaps;
    CCritSec* const m_pLock;
};
