/*
 * Negotiates a media type with another pin and keeps the resulting connection in m_Connected and
 * m_mt. Connect goes through AgreeMediaType and TryMediaTypes to AttemptConnection, which calls
 * the peer's ReceiveConnection once its own checks pass. Both sides run the hooks in the order
 * CheckConnect, CheckMediaType, SetMediaType, CompleteConnect, and use BreakConnect to undo a
 * failure. Connecting and disconnecting hold the filter's lock. Reference counts go to the filter,
 * so the pin must not outlive it.
 */
#include "platform/dshow/CBasePin.h"

#include <new>

#include "platform/WideString.h"
#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CEnumPins.h"
#include "platform/dshow/PinName.h"

namespace {

// Failures that say "not this type" rather than why.
bool IsGenericRefusal(HRESULT hr) { return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED; }

}  // namespace

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr, result),
      m_pName(Platform::NewWideCopy(name)),
      m_dir(direction),
      m_pLock(lock),
      m_pFilter(filter) {
    // A null name is allowed and leaves m_pName null; only a failed copy of a real name is an
    // error.
    if (name != nullptr && m_pName == nullptr && result != nullptr) {
        *result = E_OUTOFMEMORY;
    }
}

CBasePin::~CBasePin() {
    if (m_Connected != nullptr) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    delete[] m_pName;
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IPin)) {
        return GetInterface(static_cast<IPin*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IQualityControl)) {
        return GetInterface(static_cast<IQualityControl*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

BOOL CBasePin::IsStopped() const { return m_pFilter->m_State == State_Stopped ? TRUE : FALSE; }

HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
    if (receivePin == nullptr) {
        return E_POINTER;
    }
    // The lock stays held through the whole negotiation, including the calls into the peer.
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        return VFW_E_NOT_STOPPED;
    }
    if (mt == nullptr) {
        return AgreeMediaType(receivePin, nullptr);
    }
    HRESULT copied = S_OK;
    // Copying the type can fail on its format block, so the status is checked before the copy is
    // used.
    const CMediaType wanted(*mt, &copied);
    if (FAILED(copied)) {
        return copied;
    }
    return AgreeMediaType(receivePin, &wanted);
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* mt) {
    // A complete type gets exactly one attempt. A null or partial one goes through the type lists
    // below.
    if (mt != nullptr && !mt->IsPartiallySpecified()) {
        return AttemptConnection(receivePin, mt);
    }
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        // Picks whose list this pass reads. With m_bTryMyTypesFirst FALSE, pass 0 gives true ==
        // false, so the peer's list comes first and ours in pass 1. With TRUE, pass 0 reads ours
        // and pass 1 the peer's.
        const bool mine = (pass == 0) == (m_bTryMyTypesFirst != FALSE);
        IEnumMediaTypes* types = nullptr;
        const HRESULT listed = mine ? EnumMediaTypes(&types) : receivePin->EnumMediaTypes(&types);
        // A side that cannot list its types is skipped, and the other list still gets its turn.
        if (FAILED(listed) || types == nullptr) {
            continue;
        }
        const HRESULT hr = TryMediaTypes(receivePin, mt, types);
        types->Release();
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
        // Keeps the most telling error. If pass 0 ends with VFW_E_NO_TRANSPORT and pass 1 with
        // VFW_E_NO_ACCEPTABLE_TYPES, the caller gets VFW_E_NO_TRANSPORT.
        if (!IsGenericRefusal(hr) && hr != VFW_E_NO_ACCEPTABLE_TYPES) {
            failure = hr;
        }
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
    if (FAILED(types->Reset())) {
        return VFW_E_NO_ACCEPTABLE_TYPES;
    }
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &next, &fetched) != S_OK || fetched != 1 || next == nullptr) {
            break;
        }
        HRESULT copied = S_OK;
        // The candidate is our own copy, so the enumerator's block can be freed at once and none
        // of the continue paths below leaks it.
        const CMediaType candidate(*next, &copied);
        DeleteMediaType(next);
        if (FAILED(copied)) {
            continue;
        }
        // A partial type acts as a filter: candidates that contradict it are never offered to the
        // peer.
        if (partial != nullptr && !candidate.MatchesPartial(partial)) {
            continue;
        }
        const HRESULT hr = AttemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr)) {
            return hr;
        }
        // The latest specific error is remembered. If every candidate is merely refused, the
        // result stays VFW_E_NO_ACCEPTABLE_TYPES.
        if (!IsGenericRefusal(hr)) {
            failure = hr;
        }
    }
    return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* mt) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        // A derived CheckConnect may have acquired something before it failed, so BreakConnect
        // runs even though nothing is connected yet.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(mt);
    if (hr == S_OK) {
        // Set before the remaining steps so that SetMediaType and CompleteConnect overrides, and
        // the peer calling back, already see the connection.
        m_Connected = receivePin;
        m_Connected->AddRef();
        hr = SetMediaType(mt);
        if (SUCCEEDED(hr)) {
            hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), mt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(receivePin);
                if (SUCCEEDED(hr)) {
                    return hr;
                }
                // The peer has accepted by now and holds its own side, so it must be told to let
                // go when our CompleteConnect fails.
                receivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || IsGenericRefusal(hr)) {
        // A success code other than S_OK, such as S_FALSE, becomes an error here; otherwise
        // callers testing SUCCEEDED would take the refusal for a connection.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Runs while m_Connected is still set, so an override can reach the peer. The null test below
    // covers a refused type, where no peer was stored.
    BreakConnect();
    if (m_Connected != nullptr) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (connector == nullptr || mt == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        return VFW_E_NOT_STOPPED;
    }
    // The receiving half of the peer's AttemptConnection. It repeats the checks from this side,
    // and a failure code makes the peer undo its own half.
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    HRESULT copied = S_OK;
    const CMediaType offered(*mt, &copied);
    if (FAILED(copied)) {
        BreakConnect();
        return copied;
    }
    hr = CheckMediaType(&offered);
    if (hr != S_OK) {
        BreakConnect();
        // S_FALSE and generic errors turn into VFW_E_TYPE_NOT_ACCEPTED, while a specific one such
        // as E_OUTOFMEMORY reaches the peer unchanged.
        return (SUCCEEDED(hr) || IsGenericRefusal(hr)) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = connector;
    m_Connected->AddRef();
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(connector);
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
    }
    // Here the peer is released before BreakConnect, unlike in AttemptConnection and
    // DisconnectInternal, so an override must cope with a null m_Connected.
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    return DisconnectInternal();
}

// Neither locks nor checks the filter state; Disconnect does both before calling. Only this side
// is dropped, and the peer needs its own Disconnect.
HRESULT CBasePin::DisconnectInternal() {
    if (m_Connected == nullptr) {
        return S_FALSE;
    }
    const HRESULT hr = BreakConnect();
    // A failed BreakConnect leaves the connection in place, with m_Connected still referenced.
    if (FAILED(hr)) {
        return hr;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
    if (pin == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *pin = m_Connected;
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // This reference belongs to the caller. An unconnected pin hands out null along with the
    // error.
    m_Connected->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    // Connection is tested through m_Connected because m_mt is not cleared on disconnect and may
    // still hold the previous type.
    if (m_Connected == nullptr) {
        *mt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(mt, &m_mt);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    info->pFilter = m_pFilter;
    if (m_pFilter != nullptr) {
        // The caller must release info->pFilter, as with any interface pointer handed out.
        m_pFilter->AddRef();
    }
    Platform::WStrCopy(info->achName, MAX_PIN_NAME, m_pName);
    info->dir = m_dir;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (direction == nullptr) {
        return E_POINTER;
    }
    *direction = m_dir;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) { return Platform::TaskMemWideCopy(m_pName, id); }

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return E_POINTER;
    }
    HRESULT copied = S_OK;
    const CMediaType proposed(*mt, &copied);
    if (FAILED(copied)) {
        return copied;
    }
    const HRESULT hr = CheckMediaType(&proposed);
    // Error codes from CheckMediaType are folded into S_FALSE too; only a null argument or a
    // failed copy is reported as an error.
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (types == nullptr) {
        return E_POINTER;
    }
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    if (enumerator == nullptr) {
        *types = nullptr;
        return E_OUTOFMEMORY;
    }
    // GetInterface adds the caller's reference to the new enumerator, which reads its types from
    // this pin.
    return GetInterface(static_cast<IEnumMediaTypes*>(enumerator), reinterpret_cast<void**>(types));
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin** /*pins*/, ULONG* /*count*/) { return E_NOTIMPL; }

// CBaseInputPin::Receive also calls this after refusing a changed type, so an override can run
// from there as well as from the peer.
HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter* /*self*/, Quality /*q*/) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* sink) {
    CAutoLock lock(m_pLock);
    m_pQSink = sink;  // not referenced: the sink is the one upstream of us
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt) { return m_mt.Set(*mt); }

HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION direction;
    // Overrides that add requirements call this first, as CBaseOutputPin does, since two pins of
    // the same direction can never connect.
    const HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr)) {
        return hr;
    }
    return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin* /*receivePin*/) { return S_OK; }

HRESULT CBasePin::GetMediaType(int /*position*/, CMediaType* /*mt*/) { return E_UNEXPECTED; }

LONG CBasePin::GetMediaTypeVersion() { return m_TypeVersion; }

void CBasePin::IncrementTypeVersion() { ++m_TypeVersion; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive() {
    // Overrides that do not call this version must clear the flag themselves, as both derived pin
    // bases do.
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME /*start*/) { return S_OK; }
