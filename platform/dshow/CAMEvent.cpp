/*
 * Blocks threads on a flag or a count, each guarded by a mutex and signalled through a condition
 * variable. Set and Release change the state under the mutex and notify after leaving it. Both
 * Waits test the state under the same mutex through WaitUntil, so a signal sent before the wait
 * begins is not lost.
 */
#include "platform/dshow/CAMEvent.h"

#include <chrono>

namespace {

// Waits until ready() holds or the time-out passes; the caller holds lock.
template <typename Ready>
bool WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
               Ready ready) {
    if (milliseconds == INFINITE) {
        changed.wait(lock, ready);
        return true;
    }
    // A time-out of 0 still tests ready(), which lets Check poll the event.
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

}  // namespace

void CAMEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    if (manualReset_) {
        changed_.notify_all();
    } else {
        // One waiter is enough, because the first to return from Wait clears the flag.
        changed_.notify_one();
    }
}

void CAMEvent::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

BOOL CAMEvent::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitUntil(changed_, lock, milliseconds, [this] { return set_; })) {
        return FALSE;
    }
    if (!manualReset_) {
        set_ = false;
    }
    return TRUE;
}

void CAMSemaphore::Release(LONG count) {
    if (count <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ += count;
    }
    // A release of 3 can satisfy three waiters, so all wake; those that find count_ back at 0 go
    // on waiting.
    changed_.notify_all();
}

BOOL CAMSemaphore::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitUntil(changed_, lock, milliseconds, [this] { return count_ > 0; })) {
        return FALSE;
    }
    --count_;
    return TRUE;
}
