#pragma once
// A reference clock on the system's monotonic clock, in 100-ns units.
// Advise requests are not offered (no host filter waits on the clock).

#include "platform/com/CUnknown.h"
#include "platform/dshow/Sdk.h"

namespace Host {

class SystemClock : public CUnknown, public IReferenceClock {
public:
    SystemClock();

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // Never goes backwards.
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override;
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                         DWORD_PTR* cookie) override;
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                             HSEMAPHORE semaphore, DWORD_PTR* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) override;
};

}  // namespace Host
