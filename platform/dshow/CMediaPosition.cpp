/*
 * Converts between seconds and 100-ns units and serves IMediaPosition from values kept in those
 * units. A put_ call that is supported stores its argument under the shared lock, drops the lock
 * and returns whatever the derived class's ChangeStart, ChangeStop or ChangeRate returns.
 * get_Duration and get_StopTime convert the stored value back under the same lock. Nothing here
 * writes m_Duration after its initial 0, so a derived class has to fill it.
 */
#include "platform/dshow/CMediaPosition.h"

#include <cmath>

#include "platform/dshow/MulDiv.h"

// llround goes to the nearest unit, halves away from zero: a third of a second becomes 3333333
// units, and 2.5 s becomes 25000000.
REFERENCE_TIME ReferenceTimeFromSeconds(REFTIME seconds) {
    return static_cast<REFERENCE_TIME>(std::llround(seconds * static_cast<double>(UNITS)));
}

REFTIME SecondsFromReferenceTime(REFERENCE_TIME time) {
    return static_cast<double>(time) / static_cast<double>(UNITS);
}

CMediaPosition::CMediaPosition(const char* name, LPUNKNOWN outer, HRESULT* result) : CUnknown(name, outer, result) {}

HRESULT STDMETHODCALLTYPE CMediaPosition::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IMediaPosition derives from IDispatch, so one pointer serves both queries.
    if (IsEqualGUID(riid, IID_IMediaPosition) || IsEqualGUID(riid, IID_IDispatch)) {
        return GetInterface(static_cast<IMediaPosition*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CMediaPosition::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaPosition::GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) {
    // The output is nulled so that a caller who overlooks the failure holds no stray pointer. A
    // null info is tolerated because the call fails either way.
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CMediaPosition::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* /*names*/, UINT /*count*/,
                                                        LCID /*locale*/, DISPID* /*ids*/) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CMediaPosition::Invoke(DISPID /*member*/, REFIID /*riid*/, LCID /*locale*/, WORD /*flags*/,
                                                 DISPPARAMS* /*params*/, VARIANT* /*result*/,
                                                 EXCEPINFO* /*exception*/, UINT* /*argumentError*/) {
    return E_NOTIMPL;
}

// The lock is borrowed, not owned: it has to outlive this object.
CSourcePosition::CSourcePosition(const char* name, LPUNKNOWN outer, HRESULT* result, CCritSec* lock)
    : CMediaPosition(name, outer, result), m_pLock(lock) {}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_Duration(REFTIME* length) {
    if (length == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *length = SecondsFromReferenceTime(m_Duration);
    return S_OK;
}

// The inner block ends the lock before ChangeStart runs, so the override may take the lock itself
// or block without holding up readers. Another thread can store a newer start in between, so an
// override should read m_Start under the lock. If it fails, the new start stays stored.
HRESULT STDMETHODCALLTYPE CSourcePosition::put_CurrentPosition(REFTIME time) {
    {
        CAutoLock lock(m_pLock);
        m_Start = ReferenceTimeFromSeconds(time);
    }
    return ChangeStart();
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_CurrentPosition(REFTIME* /*time*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CSourcePosition::get_StopTime(REFTIME* time) {
    if (time == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *time = SecondsFromReferenceTime(m_Stop);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::put_StopTime(REFTIME time) {
    {
        CAutoLock lock(m_pLock);
        m_Stop = ReferenceTimeFromSeconds(time);
    }
    return ChangeStop();
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_PrerollTime(REFTIME* time) {
    if (time == nullptr) {
        return E_POINTER;
    }
    *time = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::put_PrerollTime(REFTIME /*time*/) { return E_NOTIMPL; }

// The rate is stored as given, with no range check; accepting or refusing a value is left to
// ChangeRate.
HRESULT STDMETHODCALLTYPE CSourcePosition::put_Rate(double rate) {
    {
        CAutoLock lock(m_pLock);
        m_Rate = rate;
    }
    return ChangeRate();
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_Rate(double* rate) {
    if (rate == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *rate = m_Rate;
    return S_OK;
}

// The answer is fixed and does not depend on duration or position.
HRESULT STDMETHODCALLTYPE CSourcePosition::CanSeekForward(LONG* canSeekForward) {
    if (canSeekForward == nullptr) {
        return E_POINTER;
    }
    *canSeekForward = OATRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::CanSeekBackward(LONG* canSeekBackward) {
    if (canSeekBackward == nullptr) {
        return E_POINTER;
    }
    *canSeekBackward = OATRUE;
    return S_OK;
}
