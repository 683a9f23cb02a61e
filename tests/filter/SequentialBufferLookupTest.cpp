/*
 * Checks how an address range inside the input allocator's block is traced back to the sample that
 * holds its first byte, and that a sub-sample keeps its input buffers from being reused. The
 * fixture takes all four buffers, so each offset from base_ belongs to a known sample. The
 * sub-allocator reaches the input samples through the lookup object.
 */
#include "filter/SequentialBufferLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "filter/CSubAllocator.h"

namespace {

using DMX::CSequentialAllocator;
using DMX::CSubAllocator;
using DMX::SequentialBufferLookup;

constexpr LONG kSize = 65536;

// Four input buffers, all read; a pin's sub-allocator over them.
class SequentialBufferLookupTest : public testing::Test {
protected:
    void SetUp() override {
        liveBefore_ = CUnknown::LiveObjectCount();
        HRESULT hr = S_OK;
        input_ = new CSequentialAllocator(nullptr, &hr);
        input_->AddRef();
        ALLOCATOR_PROPERTIES request{4, kSize, 1, 0}, actual{};
        ASSERT_EQ(input_->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(input_->Commit(), S_OK);
        for (int i = 0; i < 4; ++i) {
            IMediaSample* sample = nullptr;
            ASSERT_EQ(input_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
            read_.push_back(sample);
        }
        // The offsets in the tests rely on the four buffers lying back to back, so base_ + 2 *
        // kSize is the start of read_[2].
        read_[0]->GetPointer(&base_);
        lookup_ = std::make_unique<SequentialBufferLookup>(input_);
        sub_ = new CSubAllocator(nullptr, nullptr, &hr, lookup_.get());
        sub_->AddRef();
    }
    // The samples go back before the allocator is decommitted, and the sub-allocator is released
    // before the lookup it was given a raw pointer to.
    void TearDown() override {
        ReleaseRead();
        sub_->Release();
        lookup_.reset();
        input_->Decommit();
        input_->Release();
        EXPECT_EQ(CUnknown::LiveObjectCount(), liveBefore_);
    }
    // Clearing the list makes a second call harmless: a test may release early and TearDown calls
    // this again.
    void ReleaseRead() {
        for (IMediaSample* sample : read_) {
            sample->Release();
        }
        read_.clear();
    }

    LONG liveBefore_ = 0;
    CSequentialAllocator* input_ = nullptr;
    std::vector<IMediaSample*> read_;
    BYTE* base_ = nullptr;
    std::unique_ptr<SequentialBufferLookup> lookup_;
    CSubAllocator* sub_ = nullptr;
};

TEST_F(SequentialBufferLookupTest, RangesInsideTheBlockFindTheirFirstBuffer) {
    EXPECT_EQ(lookup_->SampleHolding(base_, 1), read_[0]);
    EXPECT_EQ(lookup_->SampleHolding(base_ + kSize - 1, 2), read_[0]);  // crosses into buffer 1
    EXPECT_EQ(lookup_->SampleHolding(base_ + 2 * kSize + 5, kSize), read_[2]);
    EXPECT_EQ(lookup_->SampleHolding(base_, 4 * kSize), read_[0]);
    EXPECT_EQ(lookup_->SampleHolding(base_ + 4 * kSize - 1, 1), read_[3]);
}

TEST_F(SequentialBufferLookupTest, RangesLeavingTheBlockAreRefused) {
    uint8_t elsewhere[8] = {};
    EXPECT_EQ(lookup_->SampleHolding(nullptr, 1), nullptr);
    EXPECT_EQ(lookup_->SampleHolding(base_, 0), nullptr);
    EXPECT_EQ(lookup_->SampleHolding(base_, 4 * kSize + 1), nullptr);
    EXPECT_EQ(lookup_->SampleHolding(base_ + 4 * kSize - 1, 2), nullptr);
    // In 32-bit arithmetic the end would wrap, 196,608 + 4,294,967,295 giving 196,607, and would
    // seem to lie inside the block.
    EXPECT_EQ(lookup_->SampleHolding(base_ + 3 * kSize, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(lookup_->SampleHolding(elsewhere, sizeof elsewhere), nullptr);
    EXPECT_EQ(sub_->GetSubSample(base_ + 4 * kSize - 10, 11), nullptr);
}

TEST_F(SequentialBufferLookupTest, TheReaderWaitsAtAHeldBuffer) {
    CMediaSample* held = sub_->GetSubSample(base_ + 100, 2 * kSize);  // buffers 0 and 1
    ASSERT_NE(held, nullptr);
    ReleaseRead();  // the receive path has consumed everything
    std::atomic<bool> got{false};
    IMediaSample* next = nullptr;
    // The allocator hands out buffers strictly in turn, so GetBuffer blocks on buffer 0 even
    // though buffer 3 is free.
    std::thread reader([&] {
        // Buffer 0 is next in turn; the held sample keeps it.
        if (input_->GetBuffer(&next, nullptr, nullptr, 0) == S_OK) {
            got = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    held->Release();
    // The join comes before next is read, since that pointer is not atomic.
    reader.join();
    ASSERT_TRUE(got.load());
    BYTE* pointer = nullptr;
    next->GetPointer(&pointer);
    EXPECT_EQ(pointer, base_);
    next->Release();
}

}  // namespace
