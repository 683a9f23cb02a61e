/*
 * Checks an allocator that hands out the buffers of one block in a fixed turn, so that samples
 * appended one after another form a single readable run of bytes. The fixture commits the block,
 * notes its start and stride, and then plays the receive path: take a buffer, fill it from a
 * running byte counter, append it, consume. Results are read back as offsets from the block start
 * and as counts of free buffers, so Commit has to come before the offset helpers. Tables of short
 * scripts cover wrapping, dropping and flushing; the threaded tests cover waits and releases from
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "filter/CSequentialAllocator.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

using DMX::CSequentialAllocator;

class SequentialAllocatorTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        HRESULT hr = S_OK;
        allocator_ = new CSequentialAllocator(nullptr, &hr);
        allocator_->AddRef();
    }
    void TearDown() override {
        allocator_->Decommit();
        allocator_->Release();
        LiveObjectsTest::TearDown();
    }
    void Commit(LONG count, LONG size, LONG align = 1) {
        ALLOCATOR_PROPERTIES request{count, size, align, 0}, actual{};
        ASSERT_EQ(allocator_->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(allocator_->Commit(), S_OK);
        int64_t pending = 0;
        // The run is still empty here, so the read position is the start of the block, and later
        // offsets are measured from it.
        base_ = allocator_->GetData(&pending);
        ASSERT_NE(base_, nullptr);
        // The agreed size is kept, not the requested one, because rounding to the alignment can
        // enlarge it and NextBuffer divides by this stride.
        size_ = actual.cbBuffer;
    }
    IMediaSample* Get() {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        return sample;
    }
    // What the pull thread and the receive path do with one buffer: fill
    // it, append it, let go of the pull thread's reference.
    HRESULT Receive(LONG length) {
        IMediaSample* sample = Get();
        if (sample == nullptr) return E_FAIL;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Values go on counting across buffers, modulo 256, so a byte's value tells its place in
        // the whole stream and a test can see bytes lost, doubled or swapped.
        for (LONG i = 0; i < length; ++i) data[i] = static_cast<BYTE>(written_++);
        sample->SetActualDataLength(length);
        const HRESULT hr = allocator_->Append(sample);
        // The run holds a reference of its own once the sample is appended, so the buffer stays
        // out until Consume or Flush lets it go. An empty sample is not held and goes straight
        // back.
        sample->Release();
        return hr;
    }
    LONG FreeCount() {
        LONG free = -1;
        allocator_->GetFreeCount(&free);
        return free;
    }
    int64_t ReadOffset() {
        int64_t pending = 0;
        // This also has a meaning with nothing pending: after buffers 0 and 1 are used up it is
        // 200, where the next bytes are expected.
        return allocator_->GetData(&pending) - base_;
    }
    int64_t Pending() {
        int64_t pending = 0;
        allocator_->GetData(&pending);
        return pending;
    }
    // The number of the buffer handed out next (taken and given back).
    int64_t NextBuffer() {
        // Taking a buffer moves the turn on even though it is given back, so two calls in a row
        // give different numbers unless there is just one buffer. The call waits if the buffer in
        // turn is still held.
        IMediaSample* sample = Get();
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        sample->Release();
        return (data - base_) / size_;
    }

    CSequentialAllocator* allocator_ = nullptr;
    BYTE* base_ = nullptr;
    LONG size_ = 0;
    uint32_t written_ = 0;
};

using SequentialAllocatorThreadTest = SequentialAllocatorTest;

// One script of the receive path's calls and the state it leaves.
struct RunCase {
    const char* name;
    LONG count;
    LONG size;
    // "R n": receive n bytes; "C n": consume n; "X": a buffer taken and
    // given back unfilled; "F": flush.
    std::vector<std::pair<char, int64_t>> steps;
    int64_t pending;
    int64_t readOffset;
    int64_t nextBuffer;
    LONG freeCount;
    // Set when a tail was dropped or a sample restarted the run, so the reader knows that bytes
    // are missing. A flush leaves it clear.
    bool discontinuity;
};

class SequentialRunTest : public SequentialAllocatorTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SequentialRunTest, LeavesTheRunAndTheBuffersAsExpected) {
    const RunCase& c = GetParam();
    Commit(c.count, c.size);
    for (const auto& [op, n] : c.steps) {
        switch (op) {
            case 'R': ASSERT_TRUE(SUCCEEDED(Receive(static_cast<LONG>(n)))); break;
            case 'C': ASSERT_EQ(allocator_->Consume(n), S_OK); break;
            case 'X': Get()->Release(); break;
            case 'F': allocator_->Flush(); break;
        }
    }
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(ReadOffset(), c.readOffset);
    EXPECT_EQ(allocator_->TakeDiscontinuity(), c.discontinuity);
    EXPECT_FALSE(allocator_->TakeDiscontinuity());
    EXPECT_EQ(FreeCount(), c.freeCount);
    EXPECT_EQ(NextBuffer(), c.nextBuffer);
    allocator_->Flush();
    EXPECT_EQ(FreeCount(), c.count) << "every buffer back after the flush";
}

// WrappedRunContinues in numbers: after 280 of 300 bytes the 20 left move to offset 80, right
// before buffer 1. The next 100 bytes fill buffer 1, giving a run of 120 from 80; consuming 60
// leaves 60 at offset 140 and frees buffer 0. TailLongerThanTheBuffersInFront leaves 150 bytes,
// which need two buffers in front, but buffer 1 still belongs to the run. The name field becomes
// the test's name, so it must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequentialRunTest,
    ::testing::Values(
        RunCase{"EmptySampleNeitherHeldNorCounted", 3, 100, {{'R', 0}}, 0, 0, 1, 3, false},
        RunCase{"RunStaysWhileUnconsumed", 3, 100, {{'R', 100}, {'R', 100}}, 200, 0, 2, 1, false},
        // The rest of a short final buffer is skipped: the next bytes come
        // in the next buffer.
        RunCase{"ShortFinalBufferConsumedWhole", 3, 100, {{'R', 100}, {'R', 50}, {'C', 150}}, 0, 200, 2, 3, false},
        RunCase{"ConsumedToTheBlockEnd", 3, 100, {{'R', 100}, {'R', 100}, {'R', 100}, {'C', 300}}, 0, 0, 0, 3,
                false},
        // The tail moves in front of buffer 1, into buffer 0, which the run
        // holds; buffer 2 is let go.
        RunCase{"TailWrapsToTheBlockStart", 3, 100, {{'R', 100}, {'R', 100}, {'R', 100}, {'C', 280}}, 20, 80, 1, 2,
                false},
        RunCase{"WrappedRunContinues",
                3,
                100,
                {{'R', 100}, {'R', 100}, {'R', 100}, {'C', 280}, {'R', 100}, {'C', 60}},
                60,
                140,
                2,
                2,
                false},
        // A tail that needs the run's own buffers to wrap is dropped.
        RunCase{"TailLongerThanTheBuffersInFront", 3, 100, {{'R', 100}, {'R', 100}, {'R', 100}, {'C', 150}}, 0, 0,
                0, 3, true},
        RunCase{"AnyTailWithOneBuffer", 1, 100, {{'R', 100}, {'C', 10}}, 0, 0, 0, 1, true},
        RunCase{"ConsumeIsClamped", 3, 100, {{'R', 100}, {'C', -5}, {'C', 1000}}, 0, 100, 1, 3, false},
        // A sample that does not follow the run restarts it.
        RunCase{"SampleOffTheRunRestartsIt", 3, 100, {{'R', 100}, {'X', 0}, {'R', 50}}, 50, 200, 0, 2, true},
        RunCase{"FlushDropsTheRun", 3, 100, {{'R', 100}, {'R', 30}, {'F', 0}}, 0, 200, 2, 3, false}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(SequentialAllocatorTest, WrapMovesTheTailBytesInOrder) {
    Commit(3, 100);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Receive(100), S_OK);
    ASSERT_EQ(allocator_->Consume(280), S_OK);
    ASSERT_EQ(Receive(100), S_OK);  // buffer 1 continues the moved tail
    int64_t pending = 0;
    const BYTE* data = allocator_->GetData(&pending);
    // The 20 moved bytes and 100 new ones lie side by side; the first has the value 280 modulo
    // 256, which is 24.
    ASSERT_EQ(pending, 120);
    for (int64_t i = 0; i < pending; ++i) ASSERT_EQ(data[i], static_cast<BYTE>(280 + i)) << i;
    // Lets go of the buffers the run still holds, without which the decommit in TearDown stays
    // incomplete.
    allocator_->Flush();
}

struct PropertiesCase {
    const char* name;
    ALLOCATOR_PROPERTIES request;
    HRESULT result;
    // All zero for a refused request: the result is cleared on failure too, not left as the caller
    // passed it.
    ALLOCATOR_PROPERTIES actual;
};

class SequentialPropertiesTest : public SequentialAllocatorTest,
                                 public ::testing::WithParamInterface<PropertiesCase> {};

// One structure as request and result, as Wine's file source passes it.
TEST_P(SequentialPropertiesTest, ReadsTheRequestBeforeWritingTheResult) {
    const PropertiesCase& c = GetParam();
    ALLOCATOR_PROPERTIES both = c.request;
    // Clearing the result before the request is read would turn the request to zeros here, because
    // both pointers name the same structure.
    EXPECT_EQ(allocator_->SetProperties(&both, &both), c.result);
    EXPECT_EQ(both.cBuffers, c.actual.cBuffers);
    EXPECT_EQ(both.cbBuffer, c.actual.cbBuffer);
    EXPECT_EQ(both.cbAlign, c.actual.cbAlign);
    EXPECT_EQ(both.cbPrefix, c.actual.cbPrefix);
}

// Sizes round up to a multiple of the alignment, 1000 to 4096. In the last case 0x7FFFFFFF rounds
// up to 2147483648, one more than a LONG holds, so it is refused rather than wrapped to a negative
// size. The alignment of 131072 is twice 64 KiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequentialPropertiesTest,
    ::testing::Values(PropertiesCase{"Plain", {512, 2048, 1, 0}, S_OK, {512, 2048, 1, 0}},
                      PropertiesCase{"SizeRoundedToTheAlignment", {16, 1000, 4096, 0}, S_OK, {16, 4096, 4096, 0}},
                      PropertiesCase{"PrefixAgreedAsZero", {4, 512, 512, 64}, S_OK, {4, 512, 512, 0}},
                      PropertiesCase{"ZeroAlignment", {4, 512, 0, 0}, VFW_E_BADALIGN, {0, 0, 0, 0}},
                      PropertiesCase{"AlignmentNotAPowerOfTwo", {4, 512, 3, 0}, VFW_E_BADALIGN, {0, 0, 0, 0}},
                      PropertiesCase{"AlignmentAboveTheGranularity", {4, 512, 131072, 0}, VFW_E_BADALIGN, {0, 0, 0, 0}},
                      PropertiesCase{"NegativeSize", {4, -1, 1, 0}, E_INVALIDARG, {0, 0, 0, 0}},
                      PropertiesCase{"SizeBeyondTwoGiB", {1, 0x7FFFFFFF, 4096, 0}, E_INVALIDARG, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PropertiesCase>& info) { return std::string(info.param.name); });

TEST_F(SequentialAllocatorTest, PropertiesRefusedWhileCommittedOrSamplesAreOut) {
    ALLOCATOR_PROPERTIES request{2, 100, 1, 0}, actual{};
    EXPECT_EQ(allocator_->SetProperties(&request, nullptr), E_POINTER);
    Commit(2, 100);
    EXPECT_EQ(allocator_->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(Receive(100), S_OK);
    ASSERT_EQ(allocator_->Decommit(), S_OK);  // the run still holds buffer 0
    EXPECT_EQ(allocator_->SetProperties(&request, &actual), VFW_E_BUFFERS_OUTSTANDING);
    allocator_->Flush();  // completes the decommit
    EXPECT_EQ(allocator_->SetProperties(&request, &actual), S_OK);
}

TEST_F(SequentialAllocatorTest, CommitWithoutPropertiesIsRefused) {
    EXPECT_EQ(allocator_->Commit(), VFW_E_SIZENOTSET);
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(sample, nullptr);
}

TEST_F(SequentialAllocatorTest, SecondCommitWithUnchangedPropertiesKeepsBlockAndPointers) {
    Commit(3, 100);
    ASSERT_EQ(Receive(100), S_OK);
    ASSERT_EQ(Receive(40), S_OK);
    ASSERT_EQ(allocator_->Consume(120), S_OK);  // buffer 1 still holds 20 bytes
    CMediaSample* const before = allocator_->SampleAt(base_);
    ASSERT_EQ(allocator_->Decommit(), S_OK);
    // The run still holds buffer 1, so the decommit completes only here. The flush also skips the
    // rest of buffer 1, which puts the read position at 200.
    allocator_->Flush();
    ASSERT_EQ(allocator_->Commit(), S_OK);
    EXPECT_EQ(allocator_->SampleAt(base_), before);
    // Without this, two null results would pass as the same sample.
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(ReadOffset(), 200);
    EXPECT_EQ(NextBuffer(), 2);
}

TEST_F(SequentialAllocatorTest, AddressesOutsideTheBlockHaveNoBuffer) {
    EXPECT_EQ(allocator_->IndexOf(nullptr), -1);
    Commit(3, 100);
    EXPECT_EQ(allocator_->IndexOf(base_), 0);
    EXPECT_EQ(allocator_->IndexOf(base_ + 299), 2);
    EXPECT_EQ(allocator_->IndexOf(base_ + 300), -1);  // the spare stride is never a buffer
    // One byte before the block needs a range check of its own: -1 / 100 is 0 in C++, which would
    // name the first buffer.
    EXPECT_EQ(allocator_->IndexOf(base_ - 1), -1);
    EXPECT_EQ(allocator_->SampleAt(base_ + 300), nullptr);
    EXPECT_EQ(allocator_->SampleAt(base_ - 1), nullptr);
    EXPECT_NE(allocator_->SampleAt(base_ + 150), nullptr);
    BYTE* data = nullptr;
    allocator_->SampleAt(base_ + 150)->GetPointer(&data);
    EXPECT_EQ(data, base_ + 100);
}

TEST_F(SequentialAllocatorTest, SamplesOfAnotherAllocatorAreRefused) {
    Commit(3, 100);
    HRESULT hr = S_OK;
    auto* other = new CMemAllocator("other", nullptr, &hr);
    other->AddRef();
    ALLOCATOR_PROPERTIES request{1, 100, 1, 0}, actual{};
    ASSERT_EQ(other->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(other->Commit(), S_OK);
    IMediaSample* foreign = nullptr;
    ASSERT_EQ(other->GetBuffer(&foreign, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(allocator_->Append(foreign), E_INVALIDARG);
    EXPECT_EQ(Pending(), 0);
    foreign->Release();
    other->Decommit();
    other->Release();
}

TEST_F(SequentialAllocatorTest, HeldSampleIsNotHandedOutAgain) {
    Commit(3, 100);
    ASSERT_EQ(Receive(100), S_OK);
    // SampleAt lends the pointer without a reference, so whoever keeps the sample past the run's
    // use of it must add one.
    CMediaSample* held = allocator_->SampleAt(base_ + 10);
    held->AddRef();  // as a delivered sub-sample holds it
    ASSERT_EQ(allocator_->Consume(100), S_OK);
    EXPECT_EQ(FreeCount(), 2);
    held->Release();
    EXPECT_EQ(FreeCount(), 3);
}

TEST_F(SequentialAllocatorThreadTest, GetBufferWaitsForTheBufferInTurnEvenWithOthersFree) {
    Commit(3, 100);
    IMediaSample* first = Get();
    // Buffers 1 and 2 are taken and given back, which brings the turn round to buffer 0, still
    // held by first.
    Get()->Release();
    Get()->Release();
    ASSERT_EQ(FreeCount(), 2);
    std::atomic<bool> got{false};
    BYTE* data = nullptr;
    std::thread puller([&] {
        IMediaSample* sample = nullptr;
        // The no-wait flag does not cut the wait short: a timeout here would leave got false for
        // good and fail the last checks.
        if (allocator_->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT) == S_OK) {
            sample->GetPointer(&data);
            got = true;
            sample->Release();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()) << "buffer 0 is in turn and still out";
    first->Release();
    puller.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(data, base_);
}

TEST_F(SequentialAllocatorThreadTest, DecommitEndsAWait) {
    Commit(1, 100);
    IMediaSample* held = Get();
    HRESULT result = S_OK;
    std::thread puller([&] {
        IMediaSample* sample = nullptr;
        result = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    allocator_->Decommit();
    puller.join();
    EXPECT_EQ(result, VFW_E_NOT_COMMITTED);
    held->Release();
}

// A wrap waiting for a buffer that downstream holds, cut by a decommit,
// gives back what it took, so the decommit completes.
TEST_F(SequentialAllocatorThreadTest, WrapCutByDecommitGivesBackWhatItTook) {
    Commit(4, 100);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Receive(100), S_OK);
    CMediaSample* held = allocator_->SampleAt(base_ + 100);
    held->AddRef();  // buffer 1, delivered downstream
    HRESULT result = S_OK;
    std::thread puller([&] { result = allocator_->Consume(250); });  // tail of 150: wraps into buffers 0 and 1
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FreeCount(), 0) << "the wrap took buffer 0 and waits for buffer 1";
    allocator_->Decommit();
    puller.join();
    EXPECT_EQ(result, VFW_E_NOT_COMMITTED);
    held->Release();
    allocator_->Flush();
    EXPECT_EQ(FreeCount(), 4);
    ALLOCATOR_PROPERTIES request{4, 100, 1, 0}, actual{};
    EXPECT_EQ(allocator_->SetProperties(&request, &actual), S_OK) << "the decommit completed";
}

// Samples held and released on other threads while the pull thread takes
// buffers and wraps: every byte arrives in order, every buffer comes back.
TEST_F(SequentialAllocatorThreadTest, SamplesReleasedElsewhereWhileWrapping) {
    Commit(8, 64);
    std::vector<CMediaSample*> queue;
    std::mutex queueMutex;
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        for (;;) {
            std::vector<CMediaSample*> batch;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                // Swapping the whole queue out keeps the lock short, and the samples are released
                // outside it, while the pull thread may be taking buffers.
                batch.swap(queue);
            }
            for (CMediaSample* sample : batch) sample->Release();
            if (batch.empty()) {
                if (done) break;
                std::this_thread::yield();
            }
        }
    });
    uint32_t expected = 0;
    for (int round = 0; round < 2000; ++round) {
        ASSERT_EQ(Receive(64), S_OK);
        int64_t pending = 0;
        BYTE* data = allocator_->GetData(&pending);
        // Leaves 0, 7, 14, 21 or 28 bytes in turn. Round 1 has 64 pending and takes 57; round 2
        // has 7 + 64 = 71, leaves 14 and also takes 57. The rest is always shorter than one
        // buffer, so a wrap needs no more than buffer 0 and no tail is dropped.
        const int64_t take = pending - (round % 5) * 7 % (pending + 1);
        for (int64_t i = 0; i < take; ++i) ASSERT_EQ(data[i], static_cast<BYTE>(expected + i));
        if (take > 0) {
            CMediaSample* sample = allocator_->SampleAt(data);
            // The reference is taken before Consume, which may let go of the run's own and make
            // the buffer free for new data.
            sample->AddRef();
            std::lock_guard<std::mutex> lock(queueMutex);
            queue.push_back(sample);
        }
        expected += static_cast<uint32_t>(take);
        ASSERT_EQ(allocator_->Consume(take), S_OK);
        ASSERT_FALSE(allocator_->TakeDiscontinuity());
    }
    done = true;
    releaser.join();
    // Round 1999 leaves 28 bytes, so the run holds a buffer until this flush.
    allocator_->Flush();
    EXPECT_EQ(FreeCount(), 8);
}

}  // namespace
