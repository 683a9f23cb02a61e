/*
 * Supplies a reference clock that can be read but not waited on: GetTime converts the steady
 * clock's reading, and the advise calls fail with E_NOTIMPL.
 */
#include "platform/host/SystemClock.h"

#include <chrono>

namespace Host {

SystemClock::SystemClock() : CUnknown("System clock", nullptr) {}

HRESULT STDMETHODCALLTYPE SystemClock::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IReferenceClock)) {
        return GetInterface(static_cast<IReferenceClock*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// The starting point of steady_clock is unspecified, so only the difference between two readings
// has meaning; one millisecond is 10,000 units.
HRESULT STDMETHODCALLTYPE SystemClock::GetTime(REFERENCE_TIME* time) {
    if (time == nullptr) {
        return E_POINTER;
    }
    using Units = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>;
    *time = std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SystemClock::AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR* cookie) {
    // Zeroed although the call fails, so the caller is not left with an uninitialised cookie.
    if (cookie != nullptr) {
        *cookie = 0;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SystemClock::AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR* cookie) {
    if (cookie != nullptr) {
        *cookie = 0;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SystemClock::Unadvise(DWORD_PTR) { return E_NOTIMPL; }

}  // namespace Host
