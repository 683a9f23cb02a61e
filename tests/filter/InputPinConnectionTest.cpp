// The input pin's connection: it offers its sequential allocator to the
// reader, and refuses a reader that keeps an allocator of its own (the
// receive path parses in place out of the sequential allocator's buffers).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/DemuxerSettingIds.h"
#include "platform/dshow/PinName.h"

#include "tests/filter/InputRoadSupport.h"
#include "tests/filter/support/ReaderPin.h"

namespace FilterTest {
namespace {

// An upstream filter that may offer IFileSourceFilter, whose GetCurFile
// gives a set name or fails.
class NameSource : public CBaseFilter, public IFileSourceFilter {
public:
    // The name is kept as a bare pointer, not copied, so the caller's string must outlive the
    // filter; the strings of the case table do.
    NameSource(bool offers, HRESULT result, const WCHAR* name)
        : CBaseFilter("name source", nullptr, &lock_, GUID_NULL), offers_(offers), result_(result), name_(name) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // A filter built with offers false lets the query fall through to the base class, which
        // does not know this interface and refuses it. That is how one class plays both kinds of
        // upstream filter.
        if (offers_ && object != nullptr && IsEqualGUID(riid, IID_IFileSourceFilter)) {
            return GetInterface(static_cast<IFileSourceFilter*>(this), object);
        }
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override {
        // Runs inside the demultiplexer's own call, so a caller that asks for the media type as
        // well fails the current test here.
        EXPECT_EQ(mt, nullptr);
        *name = nullptr;
        // The output is already null at this point, so both a failure and a nameless success hand
        // back a null name. A real name is a fresh copy, because the caller of GetCurFile frees
        // what it receives.
        if (FAILED(result_)) return result_;
        return name_ != nullptr ? Platform::TaskMemWideCopy(name_, name) : S_OK;
    }

private:
    CCritSec lock_;
    const bool offers_;
    const HRESULT result_;
    const WCHAR* const name_;
};

class InputPinConnectionTest : public InputRoadFixture {};

TEST_F(InputPinConnectionTest, ReaderMustOfferIAsyncReaderAndTakeTheSequentialAllocator) {
    Build(TestFiles::PatternBytes(5000));
    // This one reference to the source's reader is lent to the reader pins of the loop and
    // released after the last of them.
    IAsyncReader* inner = nullptr;
    ASSERT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&inner)), S_OK);
    struct Case {
        const char* name;
        bool offersReader;
        bool ownAllocator;
        HRESULT result;
    };
    // Each refusal has its own code: a missing interface gives E_NOINTERFACE, while a reader
    // insisting on its own allocator gives VFW_E_NO_ALLOCATOR.
    const Case cases[] = {
        {"no reader", false, false, E_NOINTERFACE},
        {"its own allocator", true, true, VFW_E_NO_ALLOCATOR},
        {"ours", true, false, S_OK},
    };
    CMediaType type(&MEDIATYPE_Stream);
    DMX::DemuxerPinInput* input = impl_->InputPin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pin = new ReaderPin(c.offersReader ? inner : nullptr,
                                  c.ownAllocator ? ReaderPin::Allocator::Own : ReaderPin::Allocator::Inner);
        // A new pin starts with a count of zero, so this reference is the test's only one. The
        // final Release must therefore return 0, which shows that the input pin kept no reference
        // after a refusal or a disconnect.
        pin->AddRef();
        EXPECT_EQ(input->ReceiveConnection(static_cast<IPin*>(pin), &type), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(input->GetTotalLength(), 5000);
            EXPECT_NE(input->SequentialAllocator(), nullptr);
            EXPECT_EQ(input->Disconnect(), S_OK);
        }
        // These checks hold for all three cases: a refused connection must leave the input pin as
        // empty as a finished one does after Disconnect.
        EXPECT_FALSE(input->IsConnected());
        EXPECT_EQ(input->SequentialAllocator(), nullptr);
        EXPECT_EQ(input->Reader(), nullptr);
        EXPECT_EQ(pin->Release(), 0u);
    }
    inner->Release();
}

TEST_F(InputPinConnectionTest, ConnectionNamesTheIndexAfterTheSourceFileNeverCuttingIt) {
    Build(TestFiles::PatternBytes(5000));
    IAsyncReader* inner = nullptr;
    ASSERT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&inner)), S_OK);
    // 255 characters take ".inx" within 260 with the terminator; 256 do not.
    const std::wstring fits = L"/media/" + std::wstring(248, L'a');
    // One character more than fits: 256 plus 4 for the extension plus the terminator makes 261,
    // over the limit of 260.
    const std::wstring tooLong = fits + L"b";
    // The case table stores raw pointers into these two strings, so they have to live until the
    // loop is done.
    const Platform::WString fitsWide = Wide(fits);
    const Platform::WString tooLongWide = Wide(tooLong);
    const std::wstring kept = L"previous.inx";
    struct Case {
        const char* name;
        bool upstream;
        bool offers;
        HRESULT result;
        const WCHAR* file;
        HRESULT expected;
        std::wstring index;
    };
    // The expected column is the result of GetSourceFileName. A failure of GetCurFile comes
    // through unchanged, whereas a missing or empty name becomes E_FAIL. Only a name that is
    // accepted replaces the index names; the other rows keep the previous ones.
    const Case cases[] = {
        {"no pin info", false, false, S_OK, nullptr, E_NOTIMPL, kept},
        {"no IFileSourceFilter", true, false, S_OK, fitsWide.c_str(), E_FAIL, kept},
        {"GetCurFile fails", true, true, E_OUTOFMEMORY, nullptr, E_OUTOFMEMORY, kept},
        {"no name", true, true, S_OK, nullptr, E_FAIL, kept},
        {"empty name", true, true, S_OK, WSTR(""), E_FAIL, kept},
        {"longest name", true, true, S_OK, fitsWide.c_str(), S_OK, fits + L".inx"},
        {"name too long", true, true, S_OK, tooLongWide.c_str(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kept},
    };
    CMediaType type(&MEDIATYPE_Stream);
    DMX::DemuxerPinInput* input = impl_->InputPin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round so that no case inherits the result of the one before. Without
        // it, "name too long" would find the index name left by "longest name" instead of the kept
        // one.
        ASSERT_EQ(impl_->SetIndexNames(Wide(kept).c_str()), S_OK);
        auto* upstream = new NameSource(c.offers, c.result, c.file);
        upstream->AddRef();
        auto* pin = new ReaderPin(inner, ReaderPin::Allocator::Inner);
        pin->AddRef();
        // A null upstream makes the pin report no filter at all. The NameSource is still created
        // in that case, so the release checks below are the same for each row.
        pin->SetUpstream(c.upstream ? upstream : nullptr);
        // The connection succeeds whatever the name.
        ASSERT_EQ(input->ReceiveConnection(static_cast<IPin*>(pin), &type), S_OK);
        WCHAR name[DMX::DemuxerFilter::kMaxPathChars];
        EXPECT_EQ(impl_->GetSourceFileName(name), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(Text(name), fits);
        }
        // The connection sets the names for loading and for saving together, so both must change
        // or both must stay.
        EXPECT_EQ(StringSetting(demuxer_, DMX::ParamId::IndexToLoad), c.index);
        EXPECT_EQ(StringSetting(demuxer_, DMX::ParamId::IndexToSave), c.index);
        // Disconnect comes first because the connection holds the pin, and the pin is released
        // before the upstream filter it was given. Each count then reaches zero in turn.
        EXPECT_EQ(input->Disconnect(), S_OK);
        EXPECT_EQ(pin->Release(), 0u);
        EXPECT_EQ(upstream->Release(), 0u);
    }
    EXPECT_EQ(impl_->GetSourceFileName(nullptr), E_POINTER);
    inner->Release();
}

}  // namespace
}  // namespace FilterTest
