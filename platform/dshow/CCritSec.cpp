#include "platform/dshow/CCritSec.h"

void CCritSec::Lock() {
    mutex_.lock();
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
}

void CCritSec::Unlock() {
    if (--depth_ == 0) {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    }
    mutex_.unlock();
}
