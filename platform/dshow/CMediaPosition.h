#pragma once
// IMediaPosition (times in seconds) for filters: CMediaPosition answers the
// automation methods (there is no type library: GetTypeInfoCount gives 0,
// the others E_NOTIMPL); CSourcePosition keeps duration, start, stop and
// rate for a source, like CSourceSeeking does in media time.

#include "platform/com/CUnknown.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/Sdk.h"

class CMediaPosition : public CUnknown, public IMediaPosition {
public:
    CMediaPosition(const char* name, LPUNKNOWN outer, HRESULT* result = nullptr);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
};

// Seconds <-> 100-ns units, rounded to the nearest unit.
REFERENCE_TIME ReferenceTimeFromSeconds(REFTIME seconds);
REFTIME SecondsFromReferenceTime(REFERENCE_TIME time);

class CSourcePosition : public CMediaPosition {
public:
    CSourcePosition(const char* name, LPUNKNOWN outer, HRESULT* result, CCritSec* lock);

    HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) override;
    HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) override;
    // A source does not know what is playing now: E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) override;
    HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) override;
    HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME time) override;
    HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME* time) override;
    HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME time) override;
    HRESULT STDMETHODCALLTYPE put_Rate(double rate) override;
    HRESULT STDMETHODCALLTYPE get_Rate(double* rate) override;
    HRESULT STDMETHODCALLTYPE CanSeekForward(LONG* canSeekForward) override;
    HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG* canSeekBackward) override;

protected:
    // Called after a put_ method stored the new value, outside the lock.
    virtual HRESULT ChangeStart() = 0;
    virtual HRESULT ChangeStop() = 0;
    virtual HRESULT ChangeRate() = 0;

    REFERENCE_TIME m_Duration = 0;
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_Stop = 0;
    double m_Rate = 1.0;
    CCritSec* const m_pLock;
};
