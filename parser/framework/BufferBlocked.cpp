/*
 * Queues bytes together with the stream position each appended piece came from, so that an offset
 * into the unread bytes can be mapped back to its source. Append and Consume must change blocks_
 * and the byte queue by the same amounts, or that mapping drifts.
 */
#include "parser/framework/BufferBlocked.h"

#include <cstring>

namespace SPL {

BufferBlocked::BufferBlocked(uint32_t capacity) : BufferSequential(capacity) { blocks_.reserve(kReservedBlocks); }

BufferBlocked::~BufferBlocked() = default;

bool BufferBlocked::Append(uint64_t position, const uint8_t* data, int32_t size) {
    if (data == nullptr || size <= 0) {
        return size == 0;
    }
    if (GetFreeSize() < size) {
        // Blocks hold lengths, not buffer addresses, so compacting leaves them valid.
        Compact();
        if (GetFreeSize() < size) {
            return false;
        }
    }
    blocks_.push_back(Block{position, size});
    std::memcpy(GetWritePtr(), data, static_cast<size_t>(size));
    MoveWrite(size);
    return true;
}

uint64_t BufferBlocked::OffsetToPosition(int64_t offset) const {
    if (offset < 0) {
        return 0;
    }
    // With blocks of 4 bytes at 100 and 6 at 500, offset 5 passes the first and gives 501.
    for (const Block& block : blocks_) {
        if (block.length > offset) {
            return block.position + static_cast<uint64_t>(offset);
        }
        offset -= block.length;
    }
    return 0;
}

void BufferBlocked::Consume(int32_t n) {
    if (n <= 0) {
        return;
    }
    // Only the count MoveRead returns is taken off the blocks.
    int32_t left = MoveRead(n);
    size_t dropped = 0;
    while (left > 0 && dropped < blocks_.size()) {
        Block& first = blocks_[dropped];
        if (first.length <= left) {
            left -= first.length;
            ++dropped;
        } else {
            // Consuming 5 from those blocks drops the first and leaves 5 bytes at 501.
            first.position += static_cast<uint64_t>(left);
            first.length -= left;
            left = 0;
        }
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void BufferBlocked::Clear() {
    BufferSequential::Clear();
    blocks_.clear();
}

}  // namespace SPL
