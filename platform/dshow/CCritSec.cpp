#include "platform/dshow/CCritSec.h"

// A thread that already holds the lock only counts the new level: the
// underlying mutex is taken once per outermost Lock, so a nested Lock adds
// no lock-order edge to what a race detector sees.
void CCritSec::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

void CCritSec::Unlock() {
    if (--depth_ == 0) {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
}
