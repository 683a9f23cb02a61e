/*
 * Keeps a filter's stopped, paused or running state and carries changes to its connected pins
 * under the state lock. Pause activates the pins on leaving stopped; Run goes through Pause first
 * and then hands out the start time, which StreamTime subtracts from the clock; Stop deactivates
 * them. The clock is held with a reference, but the graph and its event sink are not, so
 * JoinFilterGraph has to be called with null before the graph goes away. Registration passes the
 * derived class's record to the filter mapper.
 */
#include "platform/dshow/CBaseFilter.h"

#include <new>

#include "platform/WideString.h"
#include "platform/dshow/CBasePin.h"
#include "platform/dshow/CEnumPins.h"
#include "platform/dshow/PinName.h"

CBaseFilter::CBaseFilter(const char* name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* result)
    : CUnknown(name, outer, result), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock != nullptr) {
        m_pClock->Release();
    }
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IBaseFilter derives from IMediaFilter and that from IPersist, so the first three answers
    // lead to the same base; IAMovieSetup is a separate one.
    if (IsEqualGUID(riid, IID_IBaseFilter)) {
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IMediaFilter)) {
        return GetInterface(static_cast<IMediaFilter*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IPersist)) {
        return GetInterface(static_cast<IPersist*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IAMovieSetup)) {
        return GetInterface(static_cast<IAMovieSetup*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = m_clsid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    if (m_State != State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                const HRESULT inactive = pin->Inactive();
                // A failing pin does not end the loop: the remaining connected pins are still made
                // inactive, the first failure is returned, and the state becomes stopped either
                // way.
                if (FAILED(inactive) && SUCCEEDED(hr)) {
                    hr = inactive;
                }
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Pins are activated only from stopped; pausing a running filter just changes the state.
    if (m_State == State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                const HRESULT hr = pin->Active();
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_pLock);
    m_tStart = start;
    if (m_State == State_Stopped) {
        // Pause locks m_pLock again on this thread, so the lock has to be recursive. The call is
        // virtual, so a derived Pause also runs on the way from stopped to running.
        const HRESULT hr = Pause();
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Run on a filter that is already running stores the new start time above but does not call
    // the pins again.
    if (m_State != State_Running) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                const HRESULT hr = pin->Run(start);
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// m_State is atomic and read without the lock, so a caller does not block behind a Stop or Pause
// in progress; the time-out is unused.
HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD /*milliSecsTimeout*/, FILTER_STATE* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    *state = m_State;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(m_pLock);
    // Referencing first and releasing second keeps the clock alive when the one already held is
    // set again.
    if (clock != nullptr) {
        clock->AddRef();
    }
    if (m_pClock != nullptr) {
        m_pClock->Release();
    }
    m_pClock = clock;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (clock == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *clock = m_pClock;
    // The caller gets its own reference; without a clock the result is null and still S_OK.
    if (m_pClock != nullptr) {
        m_pClock->AddRef();
    }
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& streamTime) {
    CAutoLock lock(m_pLock);
    if (m_pClock == nullptr) {
        return VFW_E_NO_CLOCK;
    }
    const HRESULT hr = m_pClock->GetTime(&streamTime);
    if (FAILED(hr)) {
        return hr;
    }
    // A clock reading of 1500 with a start of 1000 gives a stream time of 500; before the start
    // time the result is negative.
    streamTime -= m_tStart;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** pins) {
    if (pins == nullptr) {
        return E_POINTER;
    }
    // The nothrow form gives null when memory runs out, so the caller gets an HRESULT and no
    // exception crosses the COM interface.
    auto* enumerator = new (std::nothrow) CEnumPins(this, nullptr);
    if (enumerator == nullptr) {
        *pins = nullptr;
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<IEnumPins*>(enumerator), reinterpret_cast<void**>(pins));
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (id == nullptr || pin == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* candidate = GetPin(i);
        // The pin's name serves as its id; when two pins share a name, the one with the lower
        // index is returned.
        if (candidate != nullptr && Platform::WStrCmp(candidate->Name(), id) == 0) {
            *pin = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    Platform::WStrCopy(info->achName, MAX_FILTER_NAME, m_pName);
    info->pGraph = m_pGraph;
    // The caller receives a reference in pGraph and must release it when it is not null.
    if (m_pGraph != nullptr) {
        m_pGraph->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(m_pLock);
    m_pGraph = graph;
    IMediaEventSink* sink = nullptr;
    if (graph != nullptr && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
        // The graph outlives its filters' membership: keep the pointer
        // without a reference, or the graph could never go.
        sink->Release();
    } else {
        sink = nullptr;
    }
    // Stored even when null, so after leaving a graph, or joining one without a sink, NotifyEvent
    // answers E_NOTIMPL and no longer reaches the old sink.
    m_pSink = sink;
    delete[] m_pName;
    m_pName = graph != nullptr ? Platform::NewWideCopy(name) : nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR* /*vendorInfo*/) { return E_NOTIMPL; }

HRESULT CBaseFilter::RegisterWithMapper(BOOL registering) {
    const AMOVIESETUP_FILTER* setup = GetSetupData();
    if (setup == nullptr) {
        return S_FALSE;
    }
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CreateFilterMapper(&mapper);
    if (FAILED(hr)) {
        return hr;
    }
    hr = AMovieSetupRegisterFilter2(setup, mapper, registering);
    mapper->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() { return RegisterWithMapper(TRUE); }

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() { return RegisterWithMapper(FALSE); }

LONG CBaseFilter::GetPinVersion() { return m_PinVersion; }

void CBaseFilter::IncrementPinVersion() { ++m_PinVersion; }

HRESULT CBaseFilter::NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2) {
    // The atomic pointer is loaded once, so the null test and the call use the same value even if
    // JoinFilterGraph changes it in between.
    IMediaEventSink* sink = m_pSink;
    if (sink == nullptr) {
        return E_NOTIMPL;
    }
    if (eventCode == EC_COMPLETE) {
        // Replaces whatever the caller passed. The cast fixes which base pointer goes out, since
        // an integer carries no type from which to convert it later.
        param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    }
    return sink->Notify(eventCode, param1, param2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* mt) {
    if (m_pGraph == nullptr) {
        return E_NOINTERFACE;
    }
#ifdef _WIN32
    IFilterGraph2* graph2 = nullptr;
    // Only IFilterGraph2 takes a media type; without it the plain Reconnect below is used and mt
    // has no effect.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        const HRESULT hr = graph2->ReconnectEx(pin, mt);
        graph2->Release();
        return hr;
    }
#else
    (void)mt;
#endif
    return m_pGraph->Reconnect(pin);
}
