/*
 * Implements a source and a sink that can be connected to exercise the base-class pins. Push takes
 * a buffer from the connection's allocator, fills it and delivers it, which ends in the sink pin's
 * Receive, where the content is copied into a record. The records, the end-of-stream count and the
 * held samples share one mutex, so a test may read them while another thread delivers. The event
 * recorder and the clock only answer interface queries and store or return plain values.
 */
#include "tests/platform/dshow/TestFilters.h"

#include <cstring>

namespace TestFilters {

// A stream type with the given subtype and no format block, which FORMAT_None declares.
CMediaType StreamType(const GUID& subtype) {
    CMediaType type(&MEDIATYPE_Stream);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_None);
    return type;
}

PushSource::OutputPin::OutputPin(PushSource* filter, HRESULT* result)
    : CBaseOutputPin("PushSource output", filter, &filter->lock_, result, WSTR("Out")), source_(filter) {}

HRESULT PushSource::OutputPin::CheckMediaType(const CMediaType* mt) {
    for (const CMediaType& offered : source_->offered) {
        // MatchesPartial treats GUID_NULL fields of the offered type as wildcards. The extra
        // comparison demands an exact subtype, so an offered type without a subtype does not match
        // everything.
        if (mt->MatchesPartial(&offered) && IsEqualGUID(*mt->Subtype(), *offered.Subtype())) {
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT PushSource::OutputPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0) {
        return E_INVALIDARG;
    }
    if (position >= static_cast<int>(source_->offered.size())) {
        // A success code, so a caller that enumerates types has to test for S_OK. With two types
        // offered, position 2 ends the list.
        return VFW_S_NO_MORE_ITEMS;
    }
    *mt = source_->offered[static_cast<size_t>(position)];
    return S_OK;
}

HRESULT PushSource::OutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // Works on a copy so that wanted keeps the test's values for the next connection. Count and
    // alignment become the larger of both sides: 4 buffers wanted and 6 requested give 6. Buffer
    // size and prefix come from wanted alone.
    ALLOCATOR_PROPERTIES want = wanted;
    if (request->cbAlign > want.cbAlign) want.cbAlign = request->cbAlign;
    if (request->cBuffers > want.cBuffers) want.cBuffers = request->cBuffers;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&want, &actual);
}

HRESULT PushSource::OutputPin::Active() {
    // Counted before the base call, so an activation that fails there is counted too.
    ++activeCalls;
    return CBaseOutputPin::Active();
}

HRESULT PushSource::OutputPin::Inactive() {
    ++inactiveCalls;
    return CBaseOutputPin::Inactive();
}

PushSource::PushSource(std::vector<CMediaType> types)
    : CBaseFilter("PushSource", nullptr, &lock_, CLSID_TestPushSource), offered(std::move(types)) {
    HRESULT hr = S_OK;
    out_ = std::make_unique<OutputPin>(this, &hr);
}

PushSource::~PushSource() = default;

HRESULT PushSource::Push(const std::vector<BYTE>& bytes, REFERENCE_TIME start, REFERENCE_TIME stop) {
    IMediaSample* sample = nullptr;
    // With no flags this waits until a buffer is free. If the sink holds every sample of the pool,
    // the next Push blocks until ReleaseHeld returns them.
    HRESULT hr = out_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) {
        return hr;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::memcpy(data, bytes.data(), bytes.size());
    sample->SetActualDataLength(static_cast<LONG>(bytes.size()));
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    hr = out_->Deliver(sample);
    // Drops this method's reference whether or not delivery succeeded. A sink that holds samples
    // has taken its own by now.
    sample->Release();
    return hr;
}

Sink::InputPin::InputPin(Sink* filter, HRESULT* result)
    : CBaseInputPin("Sink input", filter, &filter->lock_, result, WSTR("In")), sink_(filter) {}

HRESULT Sink::InputPin::CheckMediaType(const CMediaType* mt) {
    if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Stream)) {
        return S_FALSE;
    }
    if (!IsEqualGUID(acceptedSubtype, GUID_NULL) && !IsEqualGUID(*mt->Subtype(), acceptedSubtype)) {
        return S_FALSE;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Sink::InputPin::Receive(IMediaSample* sample) {
    // The base class decides first whether the sample may come in. Anything but S_OK, including
    // the success code S_FALSE, goes back to the caller and leaves no record.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) {
        return hr;
    }
    Received record;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The bytes are copied because the buffer may be reused as soon as the sample is released.
    record.bytes.assign(data, data + sample->GetActualDataLength());
    record.timed = SUCCEEDED(sample->GetTime(&record.start, &record.stop));
    record.syncPoint = sample->IsSyncPoint() == S_OK;
    record.discontinuity = sample->IsDiscontinuity() == S_OK;
    std::lock_guard<std::mutex> lock(sink_->recordMutex_);
    sink_->received_.push_back(std::move(record));
    if (holdSamples) {
        // The extra reference keeps the buffer out of the pool after this call returns.
        sample->AddRef();
        held.push_back(sample);
    }
    // The record is already stored, so a failing answer still shows up in Samples.
    return answer;
}

HRESULT STDMETHODCALLTYPE Sink::InputPin::EndOfStream() {
    std::lock_guard<std::mutex> lock(sink_->recordMutex_);
    ++sink_->endOfStreams_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Sink::InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
    if (!offerRequirements) {
        return E_NOTIMPL;
    }
    *properties = requirements;
    return S_OK;
}

Sink::Sink() : CBaseFilter("Sink", nullptr, &lock_, CLSID_TestSink) {
    HRESULT hr = S_OK;
    in_ = std::make_unique<InputPin>(this, &hr);
}

// Runs while in_ still exists; members are destroyed only after the destructor body.
Sink::~Sink() { ReleaseHeld(); }

std::vector<Sink::Received> Sink::Samples() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return received_;
}

int Sink::EndOfStreams() {
    std::lock_guard<std::mutex> lock(recordMutex_);
    return endOfStreams_;
}

void Sink::ReleaseHeld() {
    std::vector<IMediaSample*> samples;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        // The list is emptied under the mutex but released outside it, since a release can run
        // allocator code and wake a waiting thread. A second call finds nothing to release.
        samples.swap(in_->held);
    }
    for (IMediaSample* sample : samples) {
        sample->Release();
    }
}

HRESULT STDMETHODCALLTYPE EventRecorder::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    // The casts pick the right base subobject, as each interface has its own vtable pointer.
    // IUnknown and unknown ids go on to CUnknown.
    if (IsEqualGUID(riid, IID_IFilterGraph)) return GetInterface(static_cast<IFilterGraph*>(this), object);
    if (IsEqualGUID(riid, IID_IMediaEventSink)) return GetInterface(static_cast<IMediaEventSink*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE EventRecorder::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
    events.push_back({code, param1, param2});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManualClock::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IReferenceClock)) return GetInterface(static_cast<IReferenceClock*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE ManualClock::GetTime(REFERENCE_TIME* time) {
    if (time == nullptr) return E_POINTER;
    *time = now;
    return S_OK;
}

}  // namespace TestFilters
