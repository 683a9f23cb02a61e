/*
 * Gates the samples an upstream pin pushes in before a derived pin processes them. During
 * connection NotifyAllocator or GetAllocator fills m_pAllocator, and BreakConnect drops it.
 * Receive asks CheckStreaming first, then fills m_SampleProps and tests a changed media type. The
 * flush calls and Inactive change the flags that CheckStreaming reads. The allocator and flush
 * calls hold m_pLock, while Receive takes no lock here and reads the flags as atomics.
 */
#include "platform/dshow/CBaseInputPin.h"

#include <new>

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CMemAllocator.h"

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR name)
    : CBasePin(objectName, filter, lock, result, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    // BreakConnect nulls the pointer after its own Release, so the reference is dropped here only
    // if no BreakConnect came first.
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMemInputPin)) {
        return GetInterface(static_cast<IMemInputPin*>(this), object);
    }
    return CBasePin::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (allocator == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_pAllocator == nullptr) {
        HRESULT hr = S_OK;
        auto* created = new (std::nothrow) CMemAllocator("CBaseInputPin allocator", nullptr, &hr);
        if (created == nullptr) {
            *allocator = nullptr;
            return E_OUTOFMEMORY;
        }
        if (FAILED(hr)) {
            delete created;
            *allocator = nullptr;
            return hr;
        }
        // Two references are counted on the first call: this one belongs to the pin, the one below
        // to the caller. Later calls add just the caller's.
        m_pAllocator = created;
        m_pAllocator->AddRef();
    }
    *allocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (allocator == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    // Taken before the old allocator is released, because both may be the same object. With a
    // count of 1 it goes to 2 and back to 1; the other order would reach 0 and destroy it.
    allocator->AddRef();
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
    }
    m_pAllocator = allocator;
    m_bReadOnly = readOnly;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*properties*/) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator != nullptr) {
        // Decommit needs the pointer, so it comes before Release. Without an allocator the call
        // still succeeds, which lets a failed connection attempt run it at any stage.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Cleared ahead of the allocator test, so a pin without an allocator also forgets an earlier
    // runtime error.
    m_bRunTimeError = FALSE;
    if (m_pAllocator == nullptr) {
        return VFW_E_NO_ALLOCATOR;
    }
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming() {
    // The order sets which answer wins: a stopped pin reports VFW_E_WRONG_STATE even while
    // flushing, and flushing hides a runtime error. S_FALSE is a success code, so callers must
    // compare with S_OK instead of using FAILED.
    if (IsStopped()) {
        return VFW_E_WRONG_STATE;
    }
    if (m_bFlushing) {
        return S_FALSE;
    }
    if (m_bRunTimeError) {
        return VFW_E_RUNTIME_ERROR;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::Receive(IMediaSample* sample) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) {
        return hr;
    }
    // m_SampleProps and foreignType_ are overwritten without a lock, so calls to Receive on one
    // pin must not overlap.
    IMediaSample2* sample2 = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        hr = sample2->GetProperties(sizeof m_SampleProps, reinterpret_cast<BYTE*>(&m_SampleProps));
        sample2->Release();
        if (FAILED(hr)) {
            return hr;
        }
    } else {
        // A sample of another implementation: gather the same properties.
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        m_SampleProps.cbData = sizeof m_SampleProps;
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        // The flags are built up with OR on the cleared structure above; otherwise a discontinuity
        // or type change of an earlier sample would stick to this one.
        if (sample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        if (sample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (sample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        const HRESULT timed = sample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        // GetTime can succeed without a stop time. S_OK sets both time flags, while another
        // success code sets only AM_SAMPLE_TIMEVALID.
        if (SUCCEEDED(timed)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (timed == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        AM_MEDIA_TYPE* changed = nullptr;
        if (sample->GetMediaType(&changed) == S_OK && changed != nullptr) {
            // The type is copied into the member because the sample's own copy is freed on the
            // next line, while pMediaType must stay readable after Receive returns.
            foreignType_.Set(*changed);
            DeleteMediaType(changed);
            m_SampleProps.pMediaType = &foreignType_;
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        }
        sample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = sample->GetActualDataLength();
        m_SampleProps.cbBuffer = sample->GetSize();
    }
    if (!(m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) || m_SampleProps.pMediaType == nullptr) {
        return S_OK;
    }
    const CMediaType changedType(*m_SampleProps.pMediaType);
    // Only S_OK accepts the type; S_FALSE counts as a refusal, like an error.
    if (CheckMediaType(&changedType) == S_OK) {
        return S_OK;
    }
    // From here CheckStreaming answers VFW_E_RUNTIME_ERROR, so further samples are turned away
    // until EndFlush or Inactive clears the flag.
    m_bRunTimeError = TRUE;
    EndOfStream();
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    return VFW_E_INVALIDMEDIATYPE;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (samples == nullptr || processed == nullptr) {
        return E_POINTER;
    }
    *processed = 0;
    HRESULT hr = S_OK;
    // Stops at the first result other than S_OK and leaves *processed at the index of that sample.
    // With 5 samples and S_FALSE for the third, *processed is 2 and S_FALSE is returned. A count
    // of 0 gives S_OK.
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) {
            break;
        }
        ++*processed;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::ReceiveCanBlock() {
    const int count = m_pFilter->GetPinCount();
    int outputs = 0;
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = m_pFilter->GetPin(i);
        PIN_DIRECTION direction;
        if (pin == nullptr || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) {
            continue;
        }
        IPin* peer = nullptr;
        if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) {
            continue;
        }
        // Counts connected outputs only. Two that both answer S_FALSE give S_FALSE; with none
        // connected, the count stays 0 and the result is S_OK.
        ++outputs;
        IMemInputPin* input = nullptr;
        const HRESULT found = peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
        peer->Release();
        if (SUCCEEDED(found)) {
            const HRESULT blocks = input->ReceiveCanBlock();
            input->Release();
            // A failure code is also treated as "may block"; nothing but S_FALSE lets the search
            // go on.
            if (blocks != S_FALSE) {
                return S_OK;
            }
        } else {
            return S_OK;  // a peer of unknown behaviour may block
        }
    }
    return outputs == 0 ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    // A flush ends the runtime error too, so samples are accepted again after a refused type.
    m_bRunTimeError = FALSE;
    return S_OK;
}
