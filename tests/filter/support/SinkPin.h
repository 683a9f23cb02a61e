#pragma once
// A downstream input pin for tests, benchmarks and fuzz targets that connect
// the filter's output pins without a graph: it accepts any type and any
// allocator, receives in direct delivery (never blocks) and hands each
// sample to OnSample, which by default drops it.

#include "platform/DShow.h"

namespace FilterTest {

class SinkPin : public CUnknown, public IPin, public IMemInputPin {
public:
    explicit SinkPin(const char* name = "sink pin") : CUnknown(name, nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), object);
        if (IsEqualGUID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    // IPin: an input pin that takes every connection offered.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE*) override {
        connected_ = connector;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override {
        connected_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
        *pin = connected_;
        if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
        connected_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        *direction = PINDIR_INPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    // IMemInputPin: the connector's allocator, samples to OnSample.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
        OnSample(sample);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override {
        for (LONG i = 0; i < count; ++i) Receive(samples[i]);
        *processed = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

protected:
    virtual void OnSample(IMediaSample* /*sample*/) {}

private:
    IPin* connected_ = nullptr;
};

}  // namespace FilterTest
