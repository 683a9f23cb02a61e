/*
 * Tests the worker-thread class CAMThread and the CAMEvent and CAMSemaphore primitives. A test
 * thread sends a request with CallWorker and blocks until the worker's loop, which takes it with
 * GetRequest, replies or ends. The worker has to be told to exit before it is closed or destroyed,
 * because both wait for the thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/DShow.h"

namespace {

enum Request : DWORD { kWork = 1, kPeek = 2, kExit = 3, kQuitSilently = 4 };

// Answers requests; kPeek makes it wait, while peeking, for a second request.
class Worker : public CAMThread {
public:
    // Written by the worker without a lock, so a test may read it only after Close has joined the
    // thread.
    std::vector<DWORD> seen;
    std::atomic<bool> peeking{false};

protected:
    DWORD ThreadProc() override {
        for (;;) {
            const DWORD request = GetRequest();
            seen.push_back(request);
            switch (request) {
                case kWork:
                    Reply(100);
                    break;
                case kPeek: {
                    // The reply has to come before the peeking loop: the caller is blocked in
                    // CallWorker until then and could not send the second request.
                    Reply(200);
                    peeking = true;
                    DWORD next = 0;
                    // Spins until another request is pending. CheckRequest does not consume it, so
                    // the next GetRequest returns the same one and it enters seen once.
                    while (!CheckRequest(&next)) {
                    }
                    peeking = false;
                    // The peeked request is still pending: the loop takes it again.
                    break;
                }
                case kExit:
                    Reply(300);
                    return 0;
                case kQuitSilently:
                    return 0;  // leaves without a reply
                default:
                    // Answering unknown requests too keeps their caller from waiting forever.
                    Reply(static_cast<DWORD>(E_UNEXPECTED));
                    break;
            }
        }
    }
};

TEST(CAMThreadThreadTest, RequestsAreAnsweredInOrder) {
    Worker worker;
    EXPECT_FALSE(worker.ThreadExists());
    ASSERT_TRUE(worker.Create());
    EXPECT_TRUE(worker.ThreadExists());
    EXPECT_FALSE(worker.Create());  // one thread at a time
    EXPECT_EQ(worker.CallWorker(kWork), 100u);
    EXPECT_EQ(worker.CallWorker(kWork), 100u);
    EXPECT_EQ(worker.CallWorker(kExit), 300u);
    worker.Close();
    EXPECT_FALSE(worker.ThreadExists());
    EXPECT_EQ(worker.seen, (std::vector<DWORD>{kWork, kWork, kExit}));
}

TEST(CAMThreadThreadTest, CheckRequestPeeksWithoutTakingTheRequest) {
    Worker worker;
    ASSERT_TRUE(worker.Create());
    EXPECT_EQ(worker.CallWorker(kPeek), 200u);
    EXPECT_EQ(worker.CallWorker(kWork), 100u);  // seen by CheckRequest, answered by GetRequest
    EXPECT_EQ(worker.CallWorker(kExit), 300u);
    worker.Close();
    EXPECT_EQ(worker.seen, (std::vector<DWORD>{kPeek, kWork, kExit}));
}

TEST(CAMThreadThreadTest, CallingWithoutAThreadOrAfterItEndedFails) {
    Worker worker;
    EXPECT_EQ(worker.CallWorker(kWork), static_cast<DWORD>(E_FAIL));
    ASSERT_TRUE(worker.Create());
    // The worker ends without replying: the caller is not left waiting.
    EXPECT_EQ(worker.CallWorker(kQuitSilently), static_cast<DWORD>(E_FAIL));
    // The thread has ended but Close has not been called yet, and the call must still fail at once
    // instead of waiting.
    EXPECT_EQ(worker.CallWorker(kWork), static_cast<DWORD>(E_FAIL));
    worker.Close();
    // A closed worker can start again.
    ASSERT_TRUE(worker.Create());
    EXPECT_EQ(worker.CallWorker(kWork), 100u);
    // Without this exit request, the destructor would wait for a thread that is still blocked in
    // GetRequest.
    EXPECT_EQ(worker.CallWorker(kExit), 300u);
}

TEST(CAMThreadThreadTest, DestructorWaitsForAThreadThatWasToldToExit) {
    auto worker = std::make_unique<Worker>();
    ASSERT_TRUE(worker->Create());
    EXPECT_EQ(worker->CallWorker(kExit), 300u);
    worker.reset();  // joins; nothing left running
}

TEST(CAMEventThreadTest, AutoResetEventWakesOneWaitAndClears) {
    CAMEvent event;
    EXPECT_FALSE(event.Check());
    event.Set();
    EXPECT_TRUE(event.Check());
    EXPECT_FALSE(event.Check());  // cleared by the successful wait
    EXPECT_FALSE(event.Wait(10));

    // Either order of Set and Wait passes, because the event stays signalled until a wait takes
    // it.
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait());
    setter.join();
}

TEST(CAMEventThreadTest, ManualResetEventStaysSetUntilReset) {
    // TRUE selects manual reset, so the successful Check and Wait below both leave the event set.
    CAMEvent event(TRUE);
    event.Set();
    EXPECT_TRUE(event.Check());
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(5));
}

TEST(CAMEventThreadTest, SemaphoreCountsReleases) {
    CAMSemaphore semaphore;
    EXPECT_FALSE(semaphore.Wait(0));
    // Adds two permits to a count of zero: the next two waits succeed and the third times out.
    semaphore.Release(2);
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(5));
    std::thread releaser([&] { semaphore.Release(); });
    EXPECT_TRUE(semaphore.Wait());
    releaser.join();
}

}  // namespace
