#pragma once
// The critical section of the DirectShow base classes: re-entrant, so a
// thread that holds it may take it again (filters call their own locked
// methods from locked methods), and it knows its owner, so code can
// assert that a caller holds a lock (CritCheckIn).

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/Platform.h"

class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock();
    void Unlock();

    // Whether the calling thread holds the lock.
    bool IsLockedByCurrentThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;  // written only by the owner
};

// Holds a lock for a scope.
class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
    ~CAutoLock() { lock_->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* const lock_;
};

// TRUE when the calling thread holds the lock; for assertions.
inline BOOL CritCheckIn(const CCritSec* lock) { return lock->IsLockedByCurrentThread() ? TRUE : FALSE; }
inline BOOL CritCheckOut(const CCritSec* lock) { return lock->IsLockedByCurrentThread() ? FALSE : TRUE; }
