/*
 * Checks an allocator whose samples are views into input buffers: GetSubSample takes a range
 * inside the block, points the sample at it and holds a reference on the buffer where the range
 * starts. A released sample waits in a queue and is reused before a new one is made. In the
 * fixture a reader first holds all four input buffers; once ReleaseReader has run, a buffer that
 * is not free is held by a sub-sample, which is how the tests see references. Each test ends by
 * comparing the count of live objects with the one from before.
 */
#include "filter/CSubAllocator.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/filter/TestInputBuffers.h"

namespace {

using DMX::CSubAllocator;
using DMX::DeliveryRecord;
using DMX::test::TestInputBuffers;

// Four input buffers of 100 bytes, all taken by the reader, and an output
// pin's sub-allocator over them.
class CSubAllocatorTest : public testing::Test {
protected:
    void SetUp() override {
        liveBefore_ = CUnknown::LiveObjectCount();
        input_ = new TestInputBuffers(4, 100);
        input_->AddRef();
        ASSERT_EQ(input_->Commit(), S_OK);
        reader_ = input_->TakeAll();
        ASSERT_EQ(reader_.size(), 4u);
        HRESULT hr = S_OK;
        sub_ = new CSubAllocator(nullptr, nullptr, &hr, input_);
        ASSERT_EQ(hr, S_OK);
        sub_->AddRef();
        ALLOCATOR_PROPERTIES request{200, 0xA0000, 1, 0}, actual{};
        ASSERT_EQ(sub_->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(sub_->Commit(), S_OK);
    }
    // The order matters: the reader's samples go back first, then the sub-allocator goes, which
    // was built over the input allocator, and the live objects are counted last. A sub-sample that
    // a test forgot to release keeps its allocator alive and shows up in that count.
    void TearDown() override {
        ReleaseReader();
        sub_->Decommit();
        sub_->Release();
        input_->Decommit();
        input_->Release();
        EXPECT_EQ(CUnknown::LiveObjectCount(), liveBefore_);
    }
    void ReleasedOnAnotherThread(bool bursts);
    // The receive path has consumed everything: only sub-samples hold buffers.
    void ReleaseReader() {
        for (IMediaSample* sample : reader_) {
            sample->Release();
        }
        // Emptied so that a second call, from TearDown, releases nothing twice.
        reader_.clear();
    }

    LONG liveBefore_ = 0;
    TestInputBuffers* input_ = nullptr;
    std::vector<IMediaSample*> reader_;
    CSubAllocator* sub_ = nullptr;
};

TEST_F(CSubAllocatorTest, SampleViewsTheRangeAndHoldsItsFirstBuffer) {
    // The range is 110 to 260 in the block: 90 bytes in buffer 1 and 60 in buffer 2.
    CMediaSample* sample = sub_->GetSubSample(input_->Buffer(1) + 10, 150);  // runs on into buffer 2
    ASSERT_NE(sample, nullptr);
    BYTE* pointer = nullptr;
    ASSERT_EQ(sample->GetPointer(&pointer), S_OK);
    EXPECT_EQ(pointer, input_->Buffer(1) + 10);
    EXPECT_EQ(sample->GetSize(), 150);
    EXPECT_EQ(sample->GetActualDataLength(), 150);
    ReleaseReader();
    EXPECT_EQ(input_->FreeCount(), 3);
    EXPECT_FALSE(input_->IsFree(1));
    EXPECT_TRUE(input_->IsFree(2));
    sample->Release();
    EXPECT_EQ(input_->FreeCount(), 4);
    EXPECT_EQ(sub_->RecycledCount(), 1);
}

TEST_F(CSubAllocatorTest, RangesNotWhollyInsideTheBuffersAreRefused) {
    struct Case {
        const char* name;
        const uint8_t* data;
        uint32_t size;
    };
    const uint8_t outside[16] = {};
    // The block is 400 bytes. Offset 350 with 51 bytes ends at 401, one too far; 0x80000000 is one
    // more than a LONG length can hold, and the largest size would wrap around if added to a
    // 32-bit address.
    const Case cases[] = {
        {"null", nullptr, 10},
        {"empty", input_->Buffer(0), 0},
        {"before the block", input_->Begin() - 1, 10},
        {"past the end", input_->Buffer(3) + 50, 51},
        {"at the end", input_->End(), 1},
        {"elsewhere", outside, sizeof outside},
        {"larger than a sample can be", input_->Buffer(0), 0x80000000u},
        {"the largest size", input_->Buffer(0), std::numeric_limits<uint32_t>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sub_->GetSubSample(c.data, c.size), nullptr) << c.name;
    }
    CMediaSample* whole = sub_->GetSubSample(input_->Begin(), 400);
    ASSERT_NE(whole, nullptr);
    ReleaseReader();
    EXPECT_EQ(input_->FreeCount(), 3);  // only the first buffer is held
    whole->Release();
}

TEST_F(CSubAllocatorTest, SamplesAreReusedInTheOrderTheyCameBack) {
    CMediaSample* a = sub_->GetSubSample(input_->Buffer(0), 10);
    CMediaSample* b = sub_->GetSubSample(input_->Buffer(1), 10);
    CMediaSample* c = sub_->GetSubSample(input_->Buffer(2), 10);
    ASSERT_TRUE(a && b && c);
    b->Release();
    c->Release();
    a->Release();
    EXPECT_EQ(sub_->RecycledCount(), 3);
    // First back, first reused: b, c, a. The new lengths differ from the old ones and from each
    // other, so the length read from a below can only come from its latest use.
    EXPECT_EQ(sub_->GetSubSample(input_->Buffer(3), 5), b);
    EXPECT_EQ(sub_->GetSubSample(input_->Buffer(3), 6), c);
    EXPECT_EQ(sub_->GetSubSample(input_->Buffer(3), 7), a);
    EXPECT_EQ(sub_->RecycledCount(), 0);
    EXPECT_EQ(a->GetActualDataLength(), 7);
    // A reused sample carries nothing of its last use.
    EXPECT_EQ(b->IsSyncPoint(), S_FALSE);
    for (CMediaSample* s : {a, b, c}) {
        s->Release();
    }
}

TEST_F(CSubAllocatorTest, ReserveMakesTheSamplesBeforeDelivery) {
    CMediaSample* a = sub_->GetSubSample(input_->Buffer(0), 10);
    ASSERT_NE(a, nullptr);
    a->Release();
    // Reserve counts the samples that exist, not extra ones: a is there already, so two are made
    // to reach three. Asking for two later, with four made, adds none.
    ASSERT_EQ(sub_->Reserve(3), S_OK);
    EXPECT_EQ(sub_->CreatedCount(), 3);
    EXPECT_EQ(sub_->RecycledCount(), 3);
    // The waiting sample goes first, then the reserve; only a fourth
    // outstanding sample is made on demand.
    std::vector<CMediaSample*> out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(sub_->GetSubSample(input_->Buffer(1), 10));
        ASSERT_NE(out.back(), nullptr);
    }
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(sub_->CreatedCount(), 4);
    EXPECT_EQ(sub_->RecycledCount(), 0);
    for (CMediaSample* s : out) {
        s->Release();
    }
    ASSERT_EQ(sub_->Reserve(2), S_OK);
    EXPECT_EQ(sub_->CreatedCount(), 4);
    EXPECT_EQ(sub_->RecycledCount(), 4);
}

// Inside a burst the references come from blocks: every sample still
// holds its own buffer, the blocks' rest goes back at the burst's end, and
// nothing is left over once the samples are released (the allocator is
// deleted at tear-down, the buffers are free).
TEST_F(CSubAllocatorTest, BurstReferencesComeFromBlocksAndTheRestGoesBack) {
    sub_->BeginBurst();
    CMediaSample* a = sub_->GetSubSample(input_->Buffer(0), 10);
    CMediaSample* b = sub_->GetSubSample(input_->Buffer(0) + 10, 10);
    std::vector<CMediaSample*> many;  // more than a block, from one buffer
    // Three samples beyond two blocks force the references for buffer 1 to be fetched several
    // times within the burst. The offset is at most 89, so each 10-byte range stays in that
    // buffer.
    for (LONG i = 0; i < CSubAllocator::kReferenceBlock * 2 + 3; ++i) {
        many.push_back(sub_->GetSubSample(input_->Buffer(1) + i % 90, 10));
    }
    CMediaSample* c = sub_->GetSubSample(input_->Buffer(2), 10);
    // Needed before free buffers can be counted: references fetched in a block but not used would
    // keep a buffer from becoming free.
    sub_->EndBurst();
    ASSERT_TRUE(a && b && c);
    ReleaseReader();
    EXPECT_EQ(input_->FreeCount(), 1);
    a->Release();
    EXPECT_FALSE(input_->IsFree(0));
    b->Release();
    EXPECT_TRUE(input_->IsFree(0));
    for (CMediaSample* s : many) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(input_->IsFree(1));
        s->Release();
    }
    EXPECT_TRUE(input_->IsFree(1));
    // A sample made outside a burst takes its references one by one.
    CMediaSample* d = sub_->GetSubSample(input_->Buffer(2) + 20, 10);
    ASSERT_NE(d, nullptr);
    c->Release();
    EXPECT_EQ(input_->FreeCount(), 3);
    d->Release();
    EXPECT_EQ(input_->FreeCount(), 4);
}

TEST_F(CSubAllocatorTest, OutstandingSamplesKeepTheAllocator) {
    CMediaSample* sample = sub_->GetSubSample(input_->Buffer(2), 20);
    ASSERT_NE(sample, nullptr);
    const LONG live = CUnknown::LiveObjectCount();
    sub_->Decommit();
    sub_->Release();  // the pin lets go while the sample is downstream
    sub_ = nullptr;
    // The sample holds the allocator it must return to, so the pin's release deletes nothing yet.
    EXPECT_EQ(CUnknown::LiveObjectCount(), live);
    ReleaseReader();
    EXPECT_FALSE(input_->IsFree(2));
    sample->Release();  // the last reference: buffer back, allocator gone
    EXPECT_TRUE(input_->IsFree(2));
    EXPECT_EQ(CUnknown::LiveObjectCount(), live - 1);
    // For TearDown.
    HRESULT hr = S_OK;
    // TearDown decommits and releases sub_ without a null check, so it needs an allocator there;
    // this one is never committed.
    sub_ = new CSubAllocator(nullptr, nullptr, &hr, input_);
    sub_->AddRef();
}

TEST_F(CSubAllocatorTest, GetBufferNeverWaits) {
    IMediaSample* sample = nullptr;
    // Flags of 0 would let an ordinary allocator block here. This one answers at once even though
    // it is committed, since its samples come from GetSubSample.
    EXPECT_EQ(sub_->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_TIMEOUT);
    EXPECT_EQ(sample, nullptr);
}

struct StampCase {
    const char* name;
    bool usePts;
    int64_t start;
    int64_t mediaTime;
    bool expectTime;
    bool expectMediaTime;
    int64_t expectedMedia;
};

TEST_F(CSubAllocatorTest, StampFollowsTheRecordAndTheMediaTimeSetting) {
    constexpr int64_t kNone = DeliveryRecord::kNone;
    // A start of 0 is a real time; only kNone means untimed.
    const StampCase cases[] = {
        {"timed, byte positions", false, 10000000, 900000, true, true, 5000},
        {"untimed, byte positions", false, kNone, kNone, false, true, 5000},
        {"timed, PTS media time", true, 10000000, 900000, true, true, 900000},
        {"untimed, PTS media time", true, kNone, kNone, false, false, 0},
        {"zero start", false, 0, 0, true, true, 5000},
    };
    // One sample serves all cases in turn, so the untimed ones also check that Stamp clears what
    // the case before them has set.
    CMediaSample* sample = sub_->GetSubSample(input_->Buffer(0), 10);
    ASSERT_NE(sample, nullptr);
    for (const StampCase& c : cases) {
        DeliveryRecord record;
        record.position = 5000;
        record.start = c.start;
        record.mediaTime = c.mediaTime;
        CSubAllocator::Stamp(sample, record, c.usePts);
        REFERENCE_TIME start = 0, stop = 0;
        if (c.expectTime) {
            EXPECT_EQ(sample->GetTime(&start, &stop), S_OK) << c.name;
            EXPECT_EQ(start, c.start) << c.name;
            // The stop time is one unit of 100 ns after the start: 10000000 gives 10000001. The
            // media time has equal start and stop.
            EXPECT_EQ(stop, c.start + 1) << c.name;
            EXPECT_EQ(sample->IsSyncPoint(), S_OK) << c.name;
        } else {
            EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET) << c.name;
            EXPECT_EQ(sample->IsSyncPoint(), S_FALSE) << c.name;
        }
        LONGLONG mediaStart = 0, mediaStop = 0;
        if (c.expectMediaTime) {
            EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), S_OK) << c.name;
            EXPECT_EQ(mediaStart, c.expectedMedia) << c.name;
            EXPECT_EQ(mediaStop, c.expectedMedia) << c.name;
        } else {
            EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), VFW_E_MEDIA_TIME_NOT_SET) << c.name;
        }
    }
    sample->Release();
}

// Downstream releases on its own thread while the parsing thread takes
// samples: every sample comes back, and the few that exist are reused.
using CSubAllocatorThreadTest = CSubAllocatorTest;

TEST_F(CSubAllocatorThreadTest, SamplesReleasedOnAnotherThreadAreReused) {
    for (const bool bursts : {false, true}) {
        SCOPED_TRACE(bursts ? "in bursts" : "one by one");
        ReleasedOnAnotherThread(bursts);
    }
    ReleaseReader();
    EXPECT_EQ(input_->FreeCount(), 4);  // no reference is left over
}

// Bursts of 100 samples when bursts is set.
void CSubAllocatorTest::ReleasedOnAnotherThread(bool bursts) {
    constexpr int kSamples = 20000;
    constexpr size_t kInFlight = 32;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CMediaSample*> downstream;
    bool done = false;
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return done || !downstream.empty(); });
            // Reached with an empty queue only when done is set, so samples still queued are
            // released before the thread ends.
            if (downstream.empty()) return;
            CMediaSample* sample = downstream.front();
            downstream.pop_front();
            changed.notify_all();
            // Release runs outside the lock, so it can overlap with GetSubSample on the parsing
            // thread; holding the lock would only let the two threads alternate more.
            lock.unlock();
            sample->Release();
            lock.lock();
        }
    });
    std::set<CMediaSample*> distinct;
    for (int i = 0; i < kSamples; ++i) {
        // At i = 0 the burst is ended before one was begun, as also happens after the loop when
        // bursts is false, so EndBurst has to accept that.
        if (bursts && i % 100 == 0) {
            sub_->EndBurst();
            sub_->BeginBurst();
        }
        CMediaSample* sample = sub_->GetSubSample(input_->Buffer(i % 4) + i % 50, 10);
        ASSERT_NE(sample, nullptr);
        distinct.insert(sample);
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return downstream.size() < kInFlight; });
        downstream.push_back(sample);
        changed.notify_all();
    }
    sub_->EndBurst();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the releaser cannot test the condition, miss the change and then
        // sleep.
        done = true;
        changed.notify_all();
    }
    releaser.join();
    // At most 32 samples are queued, one is being released and one is in this loop's hands, 34 in
    // all. The bound of 66 leaves room above that and is still far below 20000, so it fails if
    // samples are not reused.
    EXPECT_LE(distinct.size(), 2 * kInFlight + 2);
    EXPECT_EQ(sub_->RecycledCount(), sub_->CreatedCount());
}

}  // namespace
