// The input pin's connection: it offers its sequential allocator to the
// reader, and refuses a reader that keeps an allocator of its own (the
// receive path parses in place out of the sequential allocator's buffers).

#include <gtest/gtest.h>

#include <memory>

#include "tests/filter/InputRoadSupport.h"
#include "tests/filter/support/ReaderPin.h"

namespace FilterTest {
namespace {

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
        auto* pin = new ReaderPin(c.offersReader ? inner : nullptr,
                                  c.ownAllocator ? ReaderPin::Allocator::Own : ReaderPin::Allocator::Inner);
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
