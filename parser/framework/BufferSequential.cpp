/*
 * Keeps unread bytes between a read and a write pointer inside one owned heap block. A writer
 * fills the room at the write pointer and commits it with MoveWrite; a reader takes bytes at the
 * read pointer and releases them with MoveRead. Compact, Grow and Remove shift bytes, so pointers
 * fetched earlier must be fetched again.
 */
#include "parser/framework/BufferSequential.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace SPL {

BufferSequential::BufferSequential(uint32_t capacity) {
    Allocate(capacity);
}

BufferSequential::~BufferSequential() {
    Free();
}

bool BufferSequential::Allocate(uint32_t capacity) {
    if (capacity == capacity_) {
        return true;
    }
    Free();
    if (capacity == 0) {
        return true;
    }
    block_.reset(new (std::nothrow) uint8_t[capacity]);
    if (!block_) {
        return false;
    }
    read_ = write_ = block_.get();
    capacity_ = capacity;
    return true;
}

void BufferSequential::Free() {
    block_.reset();
    read_ = write_ = nullptr;
    capacity_ = 0;
}

// Compacting first leaves the unread bytes at the block's start, where they stay usable if the new
// block is refused.
bool BufferSequential::Grow(uint32_t capacity) {
    Compact();
    const int32_t unread = GetDataSize();
    if (capacity < static_cast<uint32_t>(unread)) {
        return false;
    }
    if (capacity == 0) {
        Free();
        return true;
    }
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]);
    if (!block) {
        return false;
    }
    if (unread > 0) {
        std::memcpy(block.get(), read_, static_cast<size_t>(unread));
    }
    block_ = std::move(block);
    capacity_ = capacity;
    read_ = block_.get();
    write_ = read_ + unread;
    return true;
}

bool BufferSequential::Remove(const uint8_t* p, int32_t n) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto read = reinterpret_cast<uintptr_t>(read_);
    const auto write = reinterpret_cast<uintptr_t>(write_);
    // Comparing n with the distance to write, instead of adding it to the address, cannot
    // overflow.
    if (block_ == nullptr || n < 0 || at < read || at > write || static_cast<uintptr_t>(n) > write - at) {
        return false;
    }
    uint8_t* target = read_ + (at - read);
    const size_t behind = static_cast<size_t>(write_ - (target + n));
    std::memmove(target, target + n, behind);
    write_ -= n;
    return true;
}

int32_t BufferSequential::MoveRead(int32_t n) {
    if (n > 0) {
        const int32_t step = std::min(n, GetDataSize());
        read_ += step;
        return step;
    }
    // Widened before the negation, since -INT32_MIN does not fit 32 bits. With 4 bytes before
    // read, n = -10 returns -4.
    const int64_t back = std::min<int64_t>(-static_cast<int64_t>(n), read_ - block_.get());
    read_ -= back;
    return static_cast<int32_t>(-back);
}

int32_t BufferSequential::GetFreeSize() const {
    // Counts only the room behind write: capacity 100, read at 30 and write at 90 give 10, and 40
    // after Compact.
    return static_cast<int32_t>(capacity_ - static_cast<uint32_t>(write_ - block_.get()));
}

int32_t BufferSequential::MoveWrite(int32_t n) {
    const int32_t step = std::clamp(n, 0, GetFreeSize());
    write_ += step;
    return step;
}

void BufferSequential::Compact() {
    if (read_ == block_.get()) {
        return;
    }
    const int32_t unread = GetDataSize();
    if (unread > 0) {
        std::memmove(block_.get(), read_, static_cast<size_t>(unread));
    }
    read_ = block_.get();
    write_ = read_ + unread;
}

void BufferSequential::Clear() {
    read_ = write_ = block_.get();
}

}  // namespace SPL
