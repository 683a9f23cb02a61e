// The input pin's connection: it offers its sequential allocator to the
// reader, and refuses a reader that keeps an allocator of its own (the
// receive path parses in place out of the sequential allocator's buffers).

#include <gtest/gtest.h>

#include <memory>

#include "tests/filter/InputRoadSupport.h"

namespace FilterTest {
namespace {

// An output pin whose IAsyncReader is the host source's, except that it
// may answer RequestAllocator with an allocator of its own.
class ReaderPin : public CUnknown, public IPin, public IAsyncReader {
public:
    ReaderPin(IAsyncReader* inner, bool ownAllocator)
        : CUnknown("reader pin", nullptr), inner_(inner), ownAllocator_(ownAllocator) {}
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
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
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
        if (!ownAllocator_) return inner_->RequestAllocator(preferred, properties, actual);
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
    const bool ownAllocator_;
};

class InputPinConnectionTest : public InputRoadFixture {};

TEST_F(InputPinConnectionTest, ReaderMustOfferIAsyncReaderAndTakeTheSequentialAllocator) {
    Build(TestFiles::PatternBytes(5000));
    IAsyncReader* inner = nullptr;
    ASSERT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&inner)), S_OK);
    struct Case {
        const char* name;
        bool offersReader;
        bool ownAllocator;
        HRESULT result;
    };
    const Case cases[] = {
        {"no reader", false, false, E_NOINTERFACE},
        {"its own allocator", true, true, VFW_E_NO_ALLOCATOR},
        {"ours", true, false, S_OK},
    };
    CMediaType type(&MEDIATYPE_Stream);
    DMX::DemuxerPinInput* input = impl_->InputPin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pin = new ReaderPin(c.offersReader ? inner : nullptr, c.ownAllocator);
        pin->AddRef();
        EXPECT_EQ(input->ReceiveConnection(static_cast<IPin*>(pin), &type), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(input->GetTotalLength(), 5000);
            EXPECT_NE(input->SequentialAllocator(), nullptr);
            EXPECT_EQ(input->Disconnect(), S_OK);
        }
        EXPECT_FALSE(input->IsConnected());
        EXPECT_EQ(input->SequentialAllocator(), nullptr);
        EXPECT_EQ(input->Reader(), nullptr);
        EXPECT_EQ(pin->Release(), 0u);
    }
    inner->Release();
}

}  // namespace
}  // namespace FilterTest
