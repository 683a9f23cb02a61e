/*
 * Checks CMemAllocator from its properties through commit and the circulation of samples to
 * decommit, including callers blocked in GetBuffer on another thread. The fixture's allocator
 * starts without properties, so a test that wants samples calls Set, then Commit, then Get.
 * Decommitting while samples are out only takes full effect when the last one returns; until then
 * the properties stay locked and the allocator keeps a reference to itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

class ReleaseCounter : public CUnknown, public IMemAllocatorNotifyCallbackTemp {
public:
    ReleaseCounter() : CUnknown("ReleaseCounter", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && riid == IID_IMemAllocatorNotifyCallbackTemp) {
            return GetInterface(static_cast<IMemAllocatorNotifyCallbackTemp*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    // Called by the allocator when a sample comes back; the counter is atomic so that it could be
    // raised from another thread.
    HRESULT STDMETHODCALLTYPE NotifyRelease() override {
        ++count;
        return S_OK;
    }
    std::atomic<int> count{0};
};

class CMemAllocatorTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        allocator_ = new CMemAllocator("test", nullptr, &hr);
        allocator_->AddRef();
    }
    void TearDown() override {
        // Also runs for tests that never committed or have already decommitted, so repeating it
        // has to be harmless.
        allocator_->Decommit();
        allocator_->Release();
        LiveObjectsTest::TearDown();
    }
    // Passes the four numbers in the order of the structure and returns the allocator's answer.
    // The adjusted values are copied out only if asked for.
    HRESULT Set(LONG count, LONG size, LONG align, LONG prefix, ALLOCATOR_PROPERTIES* actual = nullptr) {
        ALLOCATOR_PROPERTIES request{count, size, align, prefix}, got{};
        const HRESULT hr = allocator_->SetProperties(&request, &got);
        if (actual != nullptr) *actual = got;
        return hr;
    }
    // Without flags this waits while no sample is free, so on a single thread an exhausted pool
    // needs AM_GBF_NOWAIT. On failure it returns null and leaves the reason in lastResult_.
    IMediaSample* Get(DWORD flags = 0) {
        IMediaSample* sample = nullptr;
        lastResult_ = allocator_->GetBuffer(&sample, nullptr, nullptr, flags);
        return sample;
    }

    CMemAllocator* allocator_ = nullptr;
    HRESULT lastResult_ = S_OK;
};

using CMemAllocatorThreadTest = CMemAllocatorTest;

TEST_F(CMemAllocatorTest, AlignmentMustDivideTheAllocationGranularity) {
    struct Case {
        LONG align;
        HRESULT expected;
    };
    // The granularity is 65536. 16 and 4096 divide it, 24 does not, and 131072 is larger than it.
    // Zero and negative values are refused as well.
    const Case cases[] = {{0, VFW_E_BADALIGN},     {-4, VFW_E_BADALIGN}, {1, S_OK},
                          {16, S_OK},              {4096, S_OK},         {65536, S_OK},
                          {131072, VFW_E_BADALIGN}, {24, VFW_E_BADALIGN}};
    for (const Case& c : cases) {
        EXPECT_EQ(Set(2, 100, c.align, 0), c.expected) << c.align;
    }
    EXPECT_EQ(Set(2, -1, 1, 0), E_INVALIDARG);
    // 0x7FFFFFF0 plus the prefix of 32 is 0x80000010, which no longer fits in a signed 32-bit
    // length.
    EXPECT_EQ(Set(2, 0x7FFFFFF0, 64, 32), E_INVALIDARG);  // size + prefix beyond 2 GiB
}

TEST_F(CMemAllocatorTest, SizeIsRoundedSoThatPrefixAndSizeFillTheAlignment) {
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(Set(3, 100, 16, 8, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 3);
    EXPECT_EQ(actual.cbBuffer, 104);  // 8 + 104 = 112 = 7 x 16
    EXPECT_EQ(actual.cbAlign, 16);
    EXPECT_EQ(actual.cbPrefix, 8);

    ASSERT_EQ(allocator_->Commit(), S_OK);
    std::vector<IMediaSample*> samples;
    for (int i = 0; i < 3; ++i) {
        IMediaSample* sample = Get();
        ASSERT_NE(sample, nullptr);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // The data pointer lies behind the 8-byte prefix, so it is the start of the prefix that
        // has to be a multiple of 16.
        EXPECT_EQ((reinterpret_cast<uintptr_t>(data) - 8) % 16, 0u);
        EXPECT_EQ(sample->GetSize(), 104);
        samples.push_back(sample);
    }
    // All three samples are out, so this must not wait.
    EXPECT_EQ(Get(AM_GBF_NOWAIT), nullptr);
    EXPECT_EQ(lastResult_, VFW_E_TIMEOUT);
    for (IMediaSample* sample : samples) sample->Release();
}

// The adjusted values overwrite the request when both are one structure, so the request has to be
// read in full before the result is written. The numbers are those of the rounding test.
TEST_F(CMemAllocatorTest, RequestAndActualMayBeOneStructure) {
    ALLOCATOR_PROPERTIES both{3, 100, 16, 8};
    ASSERT_EQ(allocator_->SetProperties(&both, &both), S_OK);
    EXPECT_EQ(both.cBuffers, 3);
    EXPECT_EQ(both.cbBuffer, 104);
    EXPECT_EQ(both.cbAlign, 16);
    EXPECT_EQ(both.cbPrefix, 8);

    // The base allocator's own bookkeeping takes the same form.
    HRESULT hr = S_OK;
    CMemAllocator* other = new CMemAllocator("other", nullptr, &hr);
    other->AddRef();
    ALLOCATOR_PROPERTIES same{2, 64, 1, 0};
    // The qualified call goes straight to the base class version and skips the one in
    // CMemAllocator.
    EXPECT_EQ(other->CBaseAllocator::SetProperties(&same, &same), S_OK);
    EXPECT_EQ(same.cBuffers, 2);
    EXPECT_EQ(same.cbBuffer, 64);
    EXPECT_EQ(same.cbAlign, 1);
    other->Release();
}

TEST_F(CMemAllocatorTest, PropertiesAreFixedWhileCommittedOrOutstanding) {
    EXPECT_EQ(allocator_->Commit(), VFW_E_SIZENOTSET);
    ASSERT_EQ(Set(2, 64, 1, 0), S_OK);
    // Before Commit the call fails at once instead of waiting for a sample.
    EXPECT_EQ(Get(), nullptr);
    EXPECT_EQ(lastResult_, VFW_E_NOT_COMMITTED);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    EXPECT_EQ(Set(2, 64, 1, 0), VFW_E_ALREADY_COMMITTED);
    IMediaSample* out = Get();
    ASSERT_NE(out, nullptr);
    allocator_->Decommit();
    // The error changes from "committed" to "outstanding": decommitting alone does not free the
    // properties while a sample is out.
    EXPECT_EQ(Set(2, 64, 1, 0), VFW_E_BUFFERS_OUTSTANDING);
    out->Release();
    EXPECT_EQ(Set(4, 32, 1, 0), S_OK);
    ALLOCATOR_PROPERTIES now{};
    allocator_->GetProperties(&now);
    EXPECT_EQ(now.cBuffers, 4);
    EXPECT_EQ(now.cbBuffer, 32);
}

// Decommit keeps the memory, and a new commit with unchanged properties uses it again, so both the
// sample object and its data pointer come back the same.
TEST_F(CMemAllocatorTest, RecommitWithSamePropertiesKeepsTheBuffers) {
    ASSERT_EQ(Set(1, 256, 1, 0), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    IMediaSample* first = Get();
    BYTE* before = nullptr;
    first->GetPointer(&before);
    first->Release();
    allocator_->Decommit();
    ASSERT_EQ(allocator_->Commit(), S_OK);
    IMediaSample* second = Get();
    BYTE* after = nullptr;
    second->GetPointer(&after);
    EXPECT_EQ(second, first);
    EXPECT_EQ(after, before);
    second->Release();
}

TEST_F(CMemAllocatorTest, CommitHoldsTheAllocatorUntilTheLastSampleReturns) {
    ASSERT_EQ(Set(2, 16, 1, 0), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    IMediaSample* out = Get();
    ASSERT_NE(out, nullptr);
    const LONG live = CUnknown::LiveObjectCount();
    allocator_->Decommit();  // a sample is out: the decommit waits for it
    allocator_->AddRef();
    // Release returns the remaining count, so an AddRef and Release pair reads it: 2 to 3 and back
    // to 2.
    EXPECT_EQ(allocator_->Release(), 2u);  // ours and the commit's
    out->Release();                          // completes the decommit
    allocator_->AddRef();
    EXPECT_EQ(allocator_->Release(), 1u);
    EXPECT_EQ(CUnknown::LiveObjectCount(), live);

    // Committing again during a pending decommit cancels it.
    ASSERT_EQ(allocator_->Commit(), S_OK);
    out = Get();
    allocator_->Decommit();
    ASSERT_EQ(allocator_->Commit(), S_OK);
    // With the decommit cancelled, this sample goes back to the free ones, and the next Get
    // succeeds without another Commit.
    out->Release();
    IMediaSample* again = Get();
    EXPECT_NE(again, nullptr);
    again->Release();
}

TEST_F(CMemAllocatorTest, ReleaseNotificationAndFreeCount) {
    IMemAllocatorCallbackTemp* callback = nullptr;
    ASSERT_EQ(allocator_->QueryInterface(IID_IMemAllocatorCallbackTemp, reinterpret_cast<void**>(&callback)), S_OK);
    auto* counter = new ReleaseCounter;
    counter->NonDelegatingAddRef();
    IMemAllocatorNotifyCallbackTemp* notify = counter;
    EXPECT_EQ(callback->SetNotify(notify), S_OK);
    ASSERT_EQ(Set(3, 8, 1, 0), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    LONG free = 0;
    callback->GetFreeCount(&free);
    // All three samples are free after Commit; two Gets leave one.
    EXPECT_EQ(free, 3);
    IMediaSample* a = Get();
    IMediaSample* b = Get();
    callback->GetFreeCount(&free);
    EXPECT_EQ(free, 1);
    a->Release();
    b->Release();
    // One notification for each of the two samples returned.
    EXPECT_EQ(counter->count.load(), 2);
    // Detaches the counter before the test gives up its own reference. The callback interface is
    // released separately, since QueryInterface added a reference for it.
    callback->SetNotify(nullptr);
    callback->Release();
    counter->NonDelegatingRelease();
}

TEST_F(CMemAllocatorThreadTest, GetBufferWaitsForAReleasedSample) {
    ASSERT_EQ(Set(1, 8, 1, 0), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    IMediaSample* held = Get();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> got{false};
    IMediaSample* waited = nullptr;
    std::thread waiter([&] {
        allocator_->GetBuffer(&waited, nullptr, nullptr, 0);
        got = true;
    });
    // Gives the second thread time to reach its wait while the only sample is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load());
    held->Release();
    waiter.join();
    // The pool has one sample, so the waiter must receive the one just released. waited is read
    // only after join, which makes the other thread's write visible.
    EXPECT_EQ(waited, held);
    waited->Release();
}

TEST_F(CMemAllocatorThreadTest, DecommitReleasesAWaitingCaller) {
    ASSERT_EQ(Set(1, 8, 1, 0), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    IMediaSample* held = Get();
    HRESULT result = S_OK;
    IMediaSample* none = nullptr;
    std::thread waiter([&] { result = allocator_->GetBuffer(&none, nullptr, nullptr, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The held sample keeps the decommit pending, yet the waiting caller is woken at once with an
    // error and no sample.
    allocator_->Decommit();
    waiter.join();
    EXPECT_EQ(result, VFW_E_NOT_COMMITTED);
    EXPECT_EQ(none, nullptr);
    // Returns the last sample, which completes the pending decommit before teardown.
    held->Release();
}

}  // namespace
