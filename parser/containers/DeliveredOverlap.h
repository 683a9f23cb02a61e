#pragma once
// Shared by the container elementary streams' OnData: an input may start with
// bytes that an earlier input already delivered (the caller presents kept
// bytes again); those lie before the stream's end position and are skipped.

#include <cstdint>

namespace SPL {

// Moves position and data past the bytes before endPosition and shrinks size
// accordingly; overlap gets their count. Returns false when the whole input
// lies before endPosition (nothing new to take).
inline bool SkipDeliveredBytes(uint64_t endPosition, uint64_t& position, const uint8_t*& data, uint32_t& size,
                               uint32_t& overlap) {
    overlap = 0;
    if (endPosition <= position) {
        return true;
    }
    const uint64_t delivered = endPosition - position;
    if (delivered >= size) {
        return false;
    }
    overlap = static_cast<uint32_t>(delivered);
    data += overlap;
    size -= overlap;
    position += overlap;
    return true;
}

}  // namespace SPL
