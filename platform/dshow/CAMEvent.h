#pragma once
// An event as the base classes use it: auto-reset (a successful wait
// clears it) or manual-reset (it stays set until Reset).

#include <condition_variable>
#include <mutex>

#include "platform/Platform.h"

class CAMEvent {
public:
    explicit CAMEvent(BOOL manualReset = FALSE) : manualReset_(manualReset != FALSE) {}
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    void Set();
    void Reset();
    // TRUE when the event was set within the time-out (INFINITE waits for good).
    BOOL Wait(DWORD milliseconds = INFINITE);
    // Wait without blocking.
    BOOL Check() { return Wait(0); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool manualReset_;
    bool set_ = false;
};

// A counting semaphore: Release adds to the count, Wait takes one.
class CAMSemaphore {
public:
    explicit CAMSemaphore(LONG initial = 0) : count_(initial) {}
    CAMSemaphore(const CAMSemaphore&) = delete;
    CAMSemaphore& operator=(const CAMSemaphore&) = delete;

    void Release(LONG count = 1);
    BOOL Wait(DWORD milliseconds = INFINITE);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    LONG count_;
};
