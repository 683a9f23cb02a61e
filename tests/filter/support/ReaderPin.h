#pragma once
// A source's output pin for tests and fuzz targets that connect the
// filter's input pin without a graph: IPin as far as a receiving pin asks
// of its connector, and IAsyncReader passed on to another reader, except
// for RequestAllocator, which by its mode passes on, answers with an
// allocator of the pin's own (a reader the input pin must refuse) or takes
// the preferred allocator as a pull source does.

#include "platform/DShow.h"

namespace FilterTest {

class ReaderPin : public CUnknown, public IPin, public IAsyncReader {
public:
    enum class Allocator { Inner, Own, Preferred };

    ReaderPin(IAsyncReader* inner, Allocator allocator)
        : CUnknown("reader pin", nullptr), inner_(inner), allocator_(allocator) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && IsEqualGUID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), object);
        if (object != nullptr && inner_ != nullptr && IsEqualGUID(riid, IID_IAsyncReader)) {
            return GetInterface(static_cast<IAsyncReader*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    // IPin: only what a receiving pin asks of its connector.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override {
        if (upstream_ == nullptr) return E_NOTIMPL;
        info->pFilter = upstream_;
        upstream_->AddRef();
        info->dir = PINDIR_OUTPUT;
        info->achName[0] = 0;
        return S_OK;
    }
    // The filter QueryPinInfo names (referenced by the caller); null: none.
    void SetUpstream(IBaseFilter* filter) { upstream_ = filter; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override {
        *direction = PINDIR_OUTPUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    // IAsyncReader (and IPin's flushes, the same functions).
    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                               IMemAllocator** actual) override {
        if (allocator_ == Allocator::Inner) return inner_->RequestAllocator(preferred, properties, actual);
        if (allocator_ == Allocator::Preferred) {
            if (preferred == nullptr || properties == nullptr || actual == nullptr) return E_POINTER;
            ALLOCATOR_PROPERTIES got{};
            const HRESULT hr = preferred->SetProperties(properties, &got);
            if (FAILED(hr)) return hr;
            preferred->AddRef();
            *actual = preferred;
            return S_OK;
        }
        HRESULT hr = S_OK;
        auto* own = new CMemAllocator("reader's own", nullptr, &hr);
        own->AddRef();
        ALLOCATOR_PROPERTIES got{};
        own->SetProperties(properties, &got);
        *actual = own;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override {
        return inner_->Request(sample, user);
    }
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override {
        return inner_->WaitForNext(timeout, sample, user);
    }
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override { return inner_->SyncReadAligned(sample); }
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        return inner_->SyncRead(position, length, buffer);
    }
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override {
        return inner_->Length(total, available);
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return inner_->BeginFlush(); }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return inner_->EndFlush(); }

private:
    IAsyncReader* const inner_;
    const Allocator allocator_;
    IBaseFilter* upstream_ = nullptr;
};

}  // namespace FilterTest
