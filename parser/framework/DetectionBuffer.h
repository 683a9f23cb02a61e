#pragma once
// The buffering shared by the stream detection set and its substream
// detectors: payload pieces are appended behind the unread bytes, the block
// grows by doubling up to a limit and then forgets its oldest bytes, and a
// detection attempt drops the bytes that no later attempt needs.

#include "parser/framework/BufferSequential.h"

#include <cstdint>
#include <initializer_list>

namespace SPL {

class DetectionBuffer {
public:
    DetectionBuffer(BufferSequential& buffer, uint32_t initialCapacity, uint32_t capacityLimit)
        : buffer_(buffer), initial_(initialCapacity), limit_(capacityLimit) {}

    // True when a piece of size bytes would fill the room behind the
    // unread bytes; the caller then runs its detection before MakeRoom.
    bool IsFullFor(uint32_t size) const;
    // Compacts; while the piece still does not fit and the capacity is below
    // the limit, doubles the block (a failed allocation stops the growth);
    // when it still does not fit, drops the oldest size bytes.
    void MakeRoom(uint32_t size);
    // Copies as much of the piece as fits behind the unread bytes.
    void Append(const uint8_t* data, uint32_t size);
    // Moves the read position to the lowest of the given non-null positions
    // and the write position. Each position is first clamped to the unread
    // bytes, so one that lies outside them (from an earlier block) keeps the
    // bytes rather than moving the read position out of the block.
    void DropBefore(std::initializer_list<const uint8_t*> positions);

private:
    BufferSequential& buffer_;
    uint32_t initial_;
    uint32_t limit_;
};

}  // namespace SPL
