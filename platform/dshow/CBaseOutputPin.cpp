/*
 * Hands samples and stream events to the connected peer, using buffers from an allocator agreed at
 * connection. CheckConnect obtains the peer's IMemInputPin, and CompleteConnect then needs it to
 * settle the allocator. Active must commit that allocator before GetDeliveryBuffer can supply
 * samples for Deliver. Samples travel through m_pInputPin, while end of stream, flushes and
 * segments go through the peer's IPin in m_Connected. BreakConnect gives up both the allocator and
 * the transport interface.
 */
#include "platform/dshow/CBaseOutputPin.h"

#include <new>

#include "platform/dshow/CMemAllocator.h"

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR name)
    : CBasePin(objectName, filter, lock, result, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
    }
    if (m_pInputPin != nullptr) {
        m_pInputPin->Release();
    }
}

// Uses the interface CheckConnect stored. A failure here makes the connection code in CBasePin
// undo the whole attempt.
HRESULT CBaseOutputPin::CompleteConnect(IPin* /*receivePin*/) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) {
        return hr;
    }
    // Drops an interface left by an earlier check, which the query below would otherwise overwrite
    // and leak.
    if (m_pInputPin != nullptr) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        // Nulled so that BreakConnect and the destructor do not release a pointer that was never
        // obtained. The peer's own error code is replaced.
        m_pInputPin = nullptr;
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator != nullptr) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin != nullptr) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    if (pin == nullptr || allocator == nullptr) {
        return E_POINTER;
    }
    // On entry *allocator must be null or a counted pointer, since its reference is given up here.
    // On success it holds one reference for the caller; on failure it is null.
    if (*allocator != nullptr) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    ALLOCATOR_PROPERTIES request{};
    // The result is ignored because the request starts zeroed. A CBaseInputPin peer answers
    // E_NOTIMPL, so every field stays 0 and only cbAlign is raised, to 1.
    pin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0) {
        request.cbAlign = 1;
    }
    auto tryAllocator = [&](IMemAllocator* candidate) {
        // Sizing comes first, so the peer is told only of an allocator whose buffers are already
        // settled. Its refusal also fails the candidate.
        HRESULT hr = DecideBufferSize(candidate, &request);
        if (SUCCEEDED(hr)) {
            hr = pin->NotifyAllocator(candidate, FALSE);
        }
        return hr;
    };
    HRESULT hr = pin->GetAllocator(allocator);
    if (SUCCEEDED(hr) && *allocator != nullptr) {
        hr = tryAllocator(*allocator);
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
    }
    // GetAllocator may have delivered an allocator that then failed sizing or was refused. Its
    // reference must go before InitAllocator writes to the same place.
    if (*allocator != nullptr) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    hr = InitAllocator(allocator);
    if (SUCCEEDED(hr)) {
        hr = tryAllocator(*allocator);
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
    }
    if (*allocator != nullptr) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    // This is the result of our own allocator's attempt; the reason the peer's one failed has been
    // overwritten.
    return hr;
}

// The early failures leave *allocator untouched, so callers must pass it nulled, as
// DecideAllocator does; its cleanup releases whatever is stored there.
HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
    HRESULT hr = S_OK;
    auto* created = new (std::nothrow) CMemAllocator("CBaseOutputPin allocator", nullptr, &hr);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        delete created;
        return hr;
    }
    // The query supplies the reference that the caller then owns, so no separate AddRef is made.
    return created->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}

HRESULT CBaseOutputPin::Active() {
    if (m_pAllocator == nullptr) {
        return VFW_E_NO_ALLOCATOR;
    }
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    m_bRunTimeError = FALSE;
    if (m_pAllocator == nullptr) {
        return VFW_E_NO_ALLOCATOR;
    }
    // Decommit also wakes a thread waiting in GetBuffer, which then fails instead of holding up
    // the stop.
    return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
    if (m_pAllocator == nullptr) {
        return E_NOINTERFACE;
    }
    // The sample comes with a reference for the caller. Deliver does not release it, so the caller
    // still has to after delivery.
    return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    if (m_pInputPin == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // The peer's answer is passed on as it is. A flushing CBaseInputPin returns S_FALSE, so a
    // sender should stop on anything but S_OK.
    return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    return m_Connected->NewSegment(start, stop, rate);
}

HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }
