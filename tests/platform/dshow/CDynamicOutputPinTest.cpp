/*
 * Tests how CDynamicOutputPin coordinates a streaming thread with a thread that wants to block the
 * pin. Streaming code brackets its work with StartUsingOutputPin and StopUsingOutputPin; Block
 * waits for that bracket to end and then holds back new users until it is lifted or the pin goes
 * inactive. Helper threads take the waiting side, and results are read after a join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

class Filter : public CBaseFilter {
public:
    class Pin : public CDynamicOutputPin {
    public:
        explicit Pin(Filter* filter)
            : CDynamicOutputPin("pin", filter, &filter->lock_, nullptr, WSTR("Out")) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    };
    Filter() : CBaseFilter("filter", nullptr, &lock_, GUID_NULL), pin_(this) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin_ : nullptr; }
    Pin& Out() { return pin_; }

private:
    // Declared before the pin, whose constructor receives its address, so it is built first and
    // destroyed last.
    CCritSec lock_;
    Pin pin_;
};

class CDynamicOutputPinThreadTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        filter_ = new Filter;
        filter_->AddRef();
    }
    void TearDown() override {
        filter_->Release();
        LiveObjectsTest::TearDown();
    }
    Filter* filter_ = nullptr;
};

TEST_F(CDynamicOutputPinThreadTest, BlockWaitsForTheStreamingThreadToLetGo) {
    Filter::Pin& pin = filter_->Out();
    pin.Active();  // no allocator: only the flow state matters here
    ASSERT_EQ(pin.StartUsingOutputPin(), S_OK);
    EXPECT_TRUE(pin.StreamingThreadUsingOutputPin());
    // The thread that is using the pin cannot block it, because it would wait for itself to let
    // go.
    EXPECT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD);

    std::atomic<bool> blocked{false};
    std::thread graph([&] {
        EXPECT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
        blocked = true;
    });
    // Gives the other thread time to reach Block. A slow start cannot fail the check below, since
    // the flag is false then too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(blocked.load());
    pin.StopUsingOutputPin();
    graph.join();
    EXPECT_TRUE(blocked.load());
    // The block belongs to the pin, not to the thread that asked for it, which has already ended.
    EXPECT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), VFW_E_PIN_ALREADY_BLOCKED);

    // While blocked, a streaming thread waits to use the pin.
    std::atomic<bool> using_{false};
    std::thread streaming([&] {
        EXPECT_EQ(pin.StartUsingOutputPin(), S_OK);
        using_ = true;
        pin.StopUsingOutputPin();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(using_.load());
    // Flag 0 lifts the block and wakes the waiting streaming thread. Lifting it again changes
    // nothing and returns S_FALSE.
    EXPECT_EQ(pin.Block(0, nullptr), S_OK);
    streaming.join();
    EXPECT_TRUE(using_.load());
    EXPECT_EQ(pin.Block(0, nullptr), S_FALSE);
    EXPECT_EQ(pin.Block(0x10, nullptr), E_INVALIDARG);
    pin.Inactive();
}

TEST_F(CDynamicOutputPinThreadTest, InactivePinReleasesAThreadWaitingToStream) {
    Filter::Pin& pin = filter_->Out();
    pin.Active();  // no allocator: only the flow state matters here
    ASSERT_EQ(pin.Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
    // Starts as S_OK so that the expected error must come from the thread, and is read after the
    // join.
    HRESULT result = S_OK;
    std::thread streaming([&] { result = pin.StartUsingOutputPin(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pin.Inactive();
    streaming.join();
    EXPECT_EQ(result, VFW_E_STATE_CHANGED);
    pin.Block(0, nullptr);
}

TEST_F(CDynamicOutputPinThreadTest, FlowControlIsAnInterfaceOfThePin) {
    IPinFlowControl* flow = nullptr;
    ASSERT_EQ(filter_->Out().QueryInterface(IID_IPinFlowControl, reinterpret_cast<void**>(&flow)), S_OK);
    // Gives back the reference that the successful QueryInterface added.
    flow->Release();
    CMediaType type(&MEDIATYPE_Stream);
    EXPECT_EQ(filter_->Out().ChangeMediaType(&type), VFW_E_NOT_CONNECTED);
}

}  // namespace
