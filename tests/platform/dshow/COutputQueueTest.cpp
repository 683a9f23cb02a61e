/*
 * Drives COutputQueue from the test thread against a fake input pin that records what it gets as
 * short strings, so that order, batching and threads can be compared afterwards. The pin's gate
 * can be shut, which parks the queue's worker inside Receive while a test piles up packets behind
 * it; opening the gate or starting a flush lets the worker go. Samples come from one fixed pool,
 * and a full pool after the queue is gone shows that no sample reference was lost. The queue is
 * therefore built after the pool and the pin, and destroyed before them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

// A downstream input pin that logs what reaches it, in order, and can hold
// Receive until the test opens its gate.
class Probe : public CUnknown, public IPin, public IMemInputPin {
public:
    Probe() : CUnknown("Probe", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
        // With offerMemInput off the query falls through to the base, so a test can present a pin
        // the queue has no way to deliver to.
        if (riid == IID_IMemInputPin && offerMemInput) return GetInterface(static_cast<IMemInputPin*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Announces itself to WaitUntilReceiving, then sleeps until the gate opens or a flush begins.
    // The wait gives up the mutex, so the test can still read the log or open the gate. The sample
    // is logged whatever answer says, so a refused sample, or one let go by a flush, still shows
    // up.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++inReceive_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_ || flushing_; });
        --inReceive_;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // The first payload byte is the id written by the fixture's Sample, so a byte of 7 is
        // logged as S7.
        log_.push_back("S" + std::to_string(data[0]));
        receiveThreads_.push_back(std::this_thread::get_id());
        return answer;
    }
    // Notes the batch size on arrival, then feeds the samples through Receive and stops at the
    // first result that is not S_OK. With answer at E_FAIL and a count of 2, one sample is logged,
    // the batch counts as 2 and processed stays 0.
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override {
        {
            // The lock ends with this block because Receive takes the same non-recursive mutex;
            // holding it longer would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            batches_.push_back(count);
        }
        *processed = 0;
        HRESULT hr = S_OK;
        for (LONG i = 0; i < count && hr == S_OK; ++i) {
            hr = Receive(samples[i]);
            if (hr == S_OK) ++*processed;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return canBlock; }

    // IPin: only the streaming calls matter here.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return Log("EOS"); }
    // Frees a Receive that waits at a closed gate, since a flush must not be held up by a blocked
    // streaming thread. BF is logged under the same lock, so it comes before the sample that is
    // let go.
    HRESULT STDMETHODCALLTYPE BeginFlush() override {
        std::lock_guard<std::mutex> lock(mutex_);
        flushing_ = true;
        log_.push_back("BF");
        changed_.notify_all();
        return S_OK;
    }
    // No wake-up is needed, as clearing the flag cannot end a wait. If the gate is still closed,
    // Receive blocks again from here on.
    HRESULT STDMETHODCALLTYPE EndFlush() override {
        std::lock_guard<std::mutex> lock(mutex_);
        flushing_ = false;
        log_.push_back("EF");
        return S_OK;
    }
    // Only the start time is logged, so a segment from 5 to 100 reads SEG5.
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double) override {
        return Log("SEG" + std::to_string(start));
    }

    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    // Use it only with the gate closed. With the gate open, Receive raises and lowers inReceive_
    // under one hold of the lock, so this wait would never see it above zero.
    void WaitUntilReceiving() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return inReceive_ > 0; });
    }
    // Returns a copy, so a test can compare it while the worker goes on appending.
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    std::vector<std::thread::id> ReceiveThreads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return receiveThreads_;
    }
    std::vector<LONG> Batches() {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }

    // These three are set by the test without the lock, so change them only while the worker is
    // not delivering.
    HRESULT answer = S_OK;
    HRESULT canBlock = S_OK;
    bool offerMemInput = true;

private:
    // Takes the lock itself and must not be called with it held; that is why BeginFlush and
    // EndFlush append to log_ directly.
    HRESULT Log(std::string entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(std::move(entry));
        return S_OK;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    bool flushing_ = false;
    // Calls that have entered Receive but not yet passed the gate.
    int inReceive_ = 0;
    std::vector<std::string> log_;
    std::vector<std::thread::id> receiveThreads_;
    std::vector<LONG> batches_;
};

class COutputQueueThreadTest : public LiveObjectsTest {
protected:
    static constexpr LONG kBuffers = 600;  // more than a deferred wake-up batch

    void SetUp() override {
        HRESULT hr = S_OK;
        allocator_ = new CMemAllocator("queue samples", nullptr, &hr);
        allocator_->AddRef();
        // Four bytes per sample are plenty, since only the first one is used.
        ALLOCATOR_PROPERTIES request{kBuffers, 4, 1, 0}, actual{};
        ASSERT_EQ(allocator_->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(allocator_->Commit(), S_OK);
        probe_ = new Probe;
        // The fixture's own reference, which keeps the pin and its log alive after the queue has
        // gone.
        probe_->NonDelegatingAddRef();
    }
    // The queue goes first, because its destruction gives back the samples it still holds; only
    // then does the free count mean anything. The base class counts live objects, so it runs after
    // the allocator and the pin are released.
    void TearDown() override {
        queue_.reset();
        LONG free = 0;
        allocator_->GetFreeCount(&free);
        EXPECT_EQ(free, kBuffers) << "the queue kept a sample";
        allocator_->Decommit();
        allocator_->Release();
        probe_->NonDelegatingRelease();
        LiveObjectsTest::TearDown();
    }
    // With autoDetect the pin's ReceiveCanBlock answer picks the mode, otherwise queued chooses
    // between a worker thread and direct calls. Unless exact is set, batch is a minimum and a
    // larger group may go down in one call.
    void MakeQueue(BOOL autoDetect, BOOL queued, LONG batch = 1, BOOL exact = FALSE) {
        HRESULT hr = S_OK;
        queue_ = std::make_unique<COutputQueue>(static_cast<IPin*>(probe_), &hr, autoDetect, queued, batch, exact, 512,
                                                THREAD_PRIORITY_NORMAL);
        ASSERT_EQ(hr, S_OK);
    }
    // The one reference on the returned sample passes to the queue with Receive or
    // ReceiveMultiple, even when the queue refuses it, so tests do not release samples.
    // AM_GBF_NOWAIT makes an exhausted pool fail at once instead of hanging the test.
    IMediaSample* Sample(BYTE id) {
        IMediaSample* sample = nullptr;
        EXPECT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        data[0] = id;
        return sample;
    }
    // There is no time limit, so call it only when nothing holds the queue back: the gate is open,
    // and the last batch is full or has been pushed out.
    void WaitIdle() {
        while (!queue_->IsIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    CMemAllocator* allocator_ = nullptr;
    Probe* probe_ = nullptr;
    std::unique_ptr<COutputQueue> queue_;
};

TEST_F(COutputQueueThreadTest, DeliversInOrderOnItsOwnThread) {
    MakeQueue(FALSE, TRUE);
    ASSERT_TRUE(queue_->IsQueued());
    // Segment, samples and end of stream share one queue, so the log must show them in exactly the
    // order of these calls.
    queue_->NewSegment(5, 100, 1.0);
    EXPECT_EQ(queue_->Receive(Sample(1)), S_OK);
    EXPECT_EQ(queue_->Receive(Sample(2)), S_OK);
    queue_->EOS();
    WaitIdle();
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"SEG5", "S1", "S2", "EOS"}));
    for (std::thread::id id : probe_->ReceiveThreads()) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(COutputQueueThreadTest, AutomaticModeQueuesOnlyForPinsThatMayBlock) {
    // Must be set before the queue is built, since the mode is already fixed when IsQueued is
    // asked. S_FALSE means the pin never blocks, which overrides the request for a queue. The log
    // can then be read without WaitIdle, because direct calls have finished when they return.
    probe_->canBlock = S_FALSE;
    MakeQueue(TRUE, TRUE);
    EXPECT_FALSE(queue_->IsQueued());
    EXPECT_EQ(queue_->Receive(Sample(3)), S_OK);
    queue_->EOS();
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"S3", "EOS"}));
    EXPECT_EQ(probe_->ReceiveThreads().front(), std::this_thread::get_id());
}

TEST_F(COutputQueueThreadTest, BatchesWaitForSendAnywayOrAControlPacket) {
    MakeQueue(FALSE, TRUE, 3);
    queue_->Receive(Sample(1));
    queue_->Receive(Sample(2));
    // Gives the worker time to send too early; without the pause an empty log would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(probe_->Log().empty());  // a batch of three is not full
    queue_->SendAnyway();
    WaitIdle();
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"S1", "S2"}));
    queue_->Receive(Sample(3));
    queue_->EOS();  // end of stream pushes the partial batch out first
    WaitIdle();
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"S1", "S2", "S3", "EOS"}));
    EXPECT_EQ(probe_->Batches(), (std::vector<LONG>{2, 1}));
}

TEST_F(COutputQueueThreadTest, DeferredWakeSendsBurstsInBatches) {
    MakeQueue(FALSE, TRUE);
    // Until SendAnyway the worker is not woken for single samples, although the batch size is 1.
    // The three samples therefore arrive as one batch of 3 instead of three batches of 1.
    queue_->DeferWake();
    for (BYTE i = 0; i < 3; ++i) queue_->Receive(Sample(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(probe_->Log().empty()) << "a short burst waits for its end";
    queue_->SendAnyway();
    WaitIdle();
    EXPECT_EQ(probe_->Batches(), (std::vector<LONG>{3}));
    // A long burst wakes the worker once a batch waits, the rest at its end.
    queue_->DeferWake();
    // The five samples beyond the batch do not wake the worker for certain; SendAnyway has to
    // bring them out.
    const size_t burst = COutputQueue::kDeferredWakeBatch + 5;
    for (size_t i = 0; i < burst; ++i) queue_->Receive(Sample(static_cast<BYTE>(10 + i)));
    // Waits about two seconds at least before giving up, so a missing wake-up fails the test
    // instead of hanging it. The 3 stands for the samples of the first burst, still in the log.
    // More than one batch may have gone by then, hence the check for at least that many.
    for (int wait = 0; wait < 2000 && probe_->Log().size() < 3 + COutputQueue::kDeferredWakeBatch; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(probe_->Log().size(), 3 + COutputQueue::kDeferredWakeBatch);
    queue_->SendAnyway();
    WaitIdle();
    const std::vector<std::string> log = probe_->Log();
    ASSERT_EQ(log.size(), 3 + burst);
    // Ids wrap at 256, and the expected text uses the same cast, so both sides wrap alike.
    for (size_t i = 0; i < burst; ++i) EXPECT_EQ(log[3 + i], "S" + std::to_string(static_cast<BYTE>(10 + i)));
    // A control packet ends the wait, and once SendAnyway has ended the
    // burst every sample wakes the worker again.
    queue_->DeferWake();
    queue_->Receive(Sample(1));
    queue_->NewSegment(7, 8, 1.0);
    WaitIdle();
    queue_->SendAnyway();
    // Nothing pushes this sample out, so WaitIdle returns only if the deferral has really ended.
    queue_->Receive(Sample(2));
    WaitIdle();
    const std::vector<std::string> tail = probe_->Log();
    EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()), (std::vector<std::string>{"S1", "SEG7", "S2"}));
}

// What queued up behind a slow downstream pin goes out in batches that
// never cross a control packet, whatever mix of samples and control
// packets it is, and the worker then waits for a full batch again.
TEST_F(COutputQueueThreadTest, BatchesEndAtEveryControlPacket) {
    MakeQueue(FALSE, TRUE, 3);
    probe_->Close();
    queue_->Receive(Sample(1));
    // Without this, sample 1 would wait for two more and the worker would never reach the closed
    // gate.
    queue_->SendAnyway();
    probe_->WaitUntilReceiving();  // the worker is stuck downstream with sample 1
    queue_->Receive(Sample(2));
    queue_->Receive(Sample(3));
    queue_->NewSegment(1, 2, 1.0);
    queue_->NewSegment(3, 4, 1.0);
    // Behind sample 1 the queue now forms three groups: 2 and 3 up to SEG1, nothing between SEG1
    // and SEG3, and 4 to 7 up to SEG5. They give batches of 2 and 4, and the empty group gives
    // none. Four go together although the batch size is 3, because exact is off.
    for (BYTE i = 4; i <= 7; ++i) queue_->Receive(Sample(i));
    queue_->NewSegment(5, 6, 1.0);
    queue_->Receive(Sample(8));
    queue_->Receive(Sample(9));
    probe_->Open();
    // Ten entries are the seven samples and three segments that may leave; the pause after the
    // loop gives samples 8 and 9 time to show up wrongly.
    for (int wait = 0; wait < 2000 && probe_->Log().size() < 10; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"S1", "S2", "S3", "SEG1", "SEG3", "S4", "S5", "S6", "S7",
                                                       "SEG5"}));
    EXPECT_EQ(probe_->Batches(), (std::vector<LONG>{1, 2, 4})) << "two samples wait for a batch of three";
    // Joins samples 8 and 9 to fill the batch of three, which must be out before EOS.
    queue_->Receive(Sample(10));
    queue_->EOS();
    WaitIdle();
    EXPECT_EQ(probe_->Batches(), (std::vector<LONG>{1, 2, 4, 3}));
    EXPECT_EQ(probe_->Log().back(), "EOS");
}

TEST_F(COutputQueueThreadTest, BeginFlushDropsAndReleasesQueuedSamples) {
    MakeQueue(FALSE, TRUE);
    probe_->Close();
    queue_->Receive(Sample(1));
    probe_->WaitUntilReceiving();  // the worker is stuck downstream with sample 1
    queue_->Receive(Sample(2));
    queue_->Receive(Sample(3));
    queue_->EOS();
    LONG free = 0;
    allocator_->GetFreeCount(&free);
    // Sample 1 is with the worker, 2 and 3 are in the queue, and the end of stream uses no buffer.
    EXPECT_EQ(free, kBuffers - 3);
    queue_->BeginFlush();  // releases 2 and 3; the flush frees the worker
    EXPECT_EQ(queue_->Receive(Sample(4)), S_FALSE);  // refused (and released) while flushing
    queue_->EndFlush();
    allocator_->GetFreeCount(&free);
    EXPECT_EQ(free, kBuffers);
    // The gate was closed all along and only the flush let sample 1 through, so sample 5 would
    // block without this.
    probe_->Open();
    queue_->Receive(Sample(5));
    WaitIdle();
    const auto log = probe_->Log();
    // The end of stream queued before the flush is gone along with samples 2 and 3.
    EXPECT_EQ(log, (std::vector<std::string>{"BF", "S1", "EF", "S5"}));
}

TEST_F(COutputQueueThreadTest, DownstreamFailureStopsDeliveryUntilReset) {
    MakeQueue(FALSE, TRUE);
    probe_->answer = E_FAIL;
    queue_->Receive(Sample(1));
    WaitIdle();
    // The pin would accept samples again, so the E_FAIL that follows can only come from the result
    // the queue remembers.
    probe_->answer = S_OK;
    EXPECT_EQ(queue_->Receive(Sample(2)), E_FAIL);  // dropped: delivery stopped
    queue_->Reset();
    EXPECT_EQ(queue_->Receive(Sample(3)), S_OK);
    WaitIdle();
    EXPECT_EQ(probe_->Log(), (std::vector<std::string>{"S1", "S3"}));
}

// Direct mode: the samples of one call go downstream together (one lock,
// one downstream call) unless batches are exact; what is left waits for
// SendAnyway. Each row: batch size, exact, the calls' sample counts, the
// downstream batches before and after SendAnyway.
TEST_F(COutputQueueThreadTest, DirectModeSendsEachCallsSamplesTogether) {
    struct Row {
        LONG batch;
        BOOL exact;
        std::vector<LONG> calls;
        std::vector<LONG> sent;
        std::vector<LONG> afterSendAnyway;
    };
    // In the second row the first two samples fall short of three and are held; the next call
    // makes four, which go down as one batch. With exact set, five samples at batch size 2 split
    // into 2 and 2, and the fifth waits for SendAnyway.
    const Row rows[] = {
        {1, FALSE, {4, 1}, {4, 1}, {4, 1}},
        {3, FALSE, {2, 2}, {4}, {4}},
        {3, FALSE, {2}, {}, {2}},
        {2, TRUE, {5}, {2, 2}, {2, 2, 1}},
        {1, TRUE, {3}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "batch " << row.batch << (row.exact ? " exact" : ""));
        // A fresh pin gives each row an empty log. The queue that delivers to the old pin has to
        // go before that pin is released.
        queue_.reset();
        probe_->NonDelegatingRelease();
        probe_ = new Probe;
        probe_->NonDelegatingAddRef();
        MakeQueue(FALSE, FALSE, row.batch, row.exact);
        BYTE id = 0;
        for (LONG count : row.calls) {
            std::vector<IMediaSample*> samples;
            for (LONG i = 0; i < count; ++i) samples.push_back(Sample(++id));
            LONG processed = 0;
            EXPECT_EQ(queue_->ReceiveMultiple(samples.data(), count, &processed), S_OK);
            // Samples the queue merely holds count as processed too: in the third row both do,
            // though nothing has gone down yet.
            EXPECT_EQ(processed, count);
        }
        EXPECT_EQ(probe_->Batches(), row.sent);
        queue_->SendAnyway();
        EXPECT_EQ(probe_->Batches(), row.afterSendAnyway);
        const std::vector<std::string> log = probe_->Log();
        ASSERT_EQ(log.size(), id);
        for (BYTE i = 0; i < id; ++i) EXPECT_EQ(log[i], "S" + std::to_string(i + 1));
    }
}

TEST_F(COutputQueueThreadTest, DirectModeFailureReleasesTheRestOfTheCall) {
    // Exact pairs would split the five samples into 2, 2 and 1, so a failure of the first pair
    // leaves three that must be released unsent.
    MakeQueue(FALSE, FALSE, 2, TRUE);
    probe_->answer = E_FAIL;
    std::vector<IMediaSample*> samples{Sample(1), Sample(2), Sample(3), Sample(4), Sample(5)};
    LONG processed = 0;
    EXPECT_EQ(queue_->ReceiveMultiple(samples.data(), 5, &processed), E_FAIL);
    EXPECT_EQ(probe_->Batches(), (std::vector<LONG>{2}));  // the rest never went down; TearDown sees them back
    // The failure sticks for later calls, and sample 6 has to go back to the pool as well.
    EXPECT_EQ(queue_->Receive(Sample(6)), E_FAIL);
}

TEST_F(COutputQueueThreadTest, DestructionDropsWhatIsStillQueued) {
    // Two samples cannot fill a batch of four, so both are still queued when the queue is
    // destroyed.
    MakeQueue(FALSE, TRUE, 4);
    queue_->Receive(Sample(1));
    queue_->Receive(Sample(2));
    queue_.reset();  // TearDown checks every sample came back
    EXPECT_TRUE(probe_->Log().empty());
}

TEST_F(COutputQueueThreadTest, APinWithoutMemInputCannotBeQueuedTo) {
    probe_->offerMemInput = false;
    HRESULT hr = S_OK;
    // Built by hand because MakeQueue asserts success. The object exists even though hr reports a
    // failure, so a later Receive still has to dispose of its sample.
    queue_ = std::make_unique<COutputQueue>(static_cast<IPin*>(probe_), &hr, FALSE, TRUE);
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(queue_->Receive(Sample(1)), E_UNEXPECTED);  // released, not leaked
}

}  // namespace
