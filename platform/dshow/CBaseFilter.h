#pragma once
// The filter base: state (stopped, paused, running) under the filter's
// state lock, the reference clock and stream time, pin enumeration with a
// pin version, membership of a graph and events to it, and IAMovieSetup
// registration of the filter's record.

#include <atomic>

#include "platform/com/CUnknown.h"
#include "platform/dshow/AMovieSetup.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/Sdk.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock is the state lock, owned by the derived filter and shared with
    // its pins.
    CBaseFilter(const char* name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* result = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

    // IMediaFilter. Stop makes connected pins inactive, Pause from stopped
    // makes them active, Run passes the start time to them.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD milliSecsTimeout, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    // The graph is not referenced (it owns the filter); its event sink is
    // remembered the same way.
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) override;

    // IAMovieSetup: the record of GetSetupData through the filter mapper;
    // S_FALSE without a record.
    HRESULT STDMETHODCALLTYPE Register() override;
    HRESULT STDMETHODCALLTYPE Unregister() override;

    // The clock's time minus the start time of Run; VFW_E_NO_CLOCK without
    // a clock.
    virtual HRESULT StreamTime(REFERENCE_TIME& streamTime);

    BOOL IsActive() const { return m_State != State_Stopped ? TRUE : FALSE; }
    BOOL IsStopped() const { return m_State == State_Stopped ? TRUE : FALSE; }
    FILTER_STATE State() const { return m_State; }

    virtual int GetPinCount() = 0;
    // Pin n, not referenced; null when out of range.
    virtual CBasePin* GetPin(int n) = 0;
    // Bumped when pins come or go, so enumerators resynchronise.
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    // Sends an event to the graph (EC_COMPLETE names this filter as its
    // second parameter); E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2);
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }
    // Asks the graph to reconnect a pin (with mt when the graph can).
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* mt);

    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }
    CCritSec* pStateLock() const { return m_pLock; }

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    IReferenceClock* m_pClock = nullptr;
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* const m_pLock;
    WCHAR* m_pName = nullptr;
    IFilterGraph* m_pGraph = nullptr;
    std::atomic<IMediaEventSink*> m_pSink{nullptr};
    std::atomic<LONG> m_PinVersion{1};

private:
    HRESULT RegisterWithMapper(BOOL registering);

    friend class CBasePin;
};
