/*
 * Works on a BufferSequential owned by the caller and keeps only a reference and two sizes, so a
 * short-lived instance per call is enough. The expected order is IsFullFor, MakeRoom, then Append,
 * which cuts a piece that still does not fit without reporting it.
 */
#include "parser/framework/DetectionBuffer.h"

#include <algorithm>
#include <cstring>

namespace SPL {

bool DetectionBuffer::IsFullFor(uint32_t size) const {
    // An exact fit counts as full: 100 free bytes and a piece of 100 give true.
    return static_cast<uint32_t>(buffer_.GetFreeSize()) <= size;
}

void DetectionBuffer::MakeRoom(uint32_t size) {
    buffer_.Compact();
    while (static_cast<uint32_t>(buffer_.GetFreeSize()) < size && buffer_.GetCapacity() < limit_) {
        const uint32_t capacity = buffer_.GetCapacity();
        // Starting from 0x1FFFF with limit 0x1FFFF0, four doublings (0x3FFFE, 0x7FFFC, 0xFFFF8,
        // 0x1FFFF0) land exactly on the limit.
        const uint32_t grown = capacity == 0 ? initial_ : std::min(capacity * 2, limit_);
        if (!buffer_.Grow(grown)) {
            break;
        }
    }
    if (static_cast<uint32_t>(buffer_.GetFreeSize()) < size) {
        buffer_.MoveRead(static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
        buffer_.Compact();
    }
}

void DetectionBuffer::Append(const uint8_t* data, uint32_t size) {
    if (data == nullptr) {
        return;
    }
    const uint32_t n = std::min(size, static_cast<uint32_t>(buffer_.GetFreeSize()));
    if (n == 0) {
        return;
    }
    std::memcpy(buffer_.GetWritePtr(), data, n);
    buffer_.MoveWrite(static_cast<int32_t>(n));
}

void DetectionBuffer::DropBefore(std::initializer_list<const uint8_t*> positions) {
    // Addresses compared as integers and clamped to the unread bytes, so a
    // position outside them never moves the read position out of the block.
    const auto read = reinterpret_cast<uintptr_t>(buffer_.GetReadPtr());
    const auto write = reinterpret_cast<uintptr_t>(buffer_.GetWritePtr());
    // Starting at the write position means that a list of nulls drops all unread bytes. With read
    // 100 and write 200, positions 150 and 90 clamp to 150 and 100, so nothing is dropped.
    uintptr_t target = write;
    for (const uint8_t* position : positions) {
        if (position != nullptr) {
            target = std::min(target, std::clamp(reinterpret_cast<uintptr_t>(position), read, write));
        }
    }
    if (target > read) {
        buffer_.MoveRead(static_cast<int32_t>(target - read));
    }
}

}  // namespace SPL
