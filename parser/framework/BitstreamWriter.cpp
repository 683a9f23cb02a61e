/*
 * Writes bytes and bit fields at a cursor made of bytePos and bitPos, where bitPos 0 is the top
 * bit of the byte. The single-byte and bit writes check the room but advance regardless, so the
 * position can pass the capacity; Fill stops there.
 */
#include "parser/framework/BitstreamWriter.h"

#include <algorithm>

namespace SPL {

BitstreamWriter::BitstreamWriter(uint8_t* buffer, uint32_t capacity) : buffer(buffer), capacity(capacity) {}

int32_t BitstreamWriter::PutByte(uint8_t b) {
    if (HasRoomAt(bytePos)) {
        buffer[bytePos] = b;
    }
    // Replaces the whole byte, including bits already written to it, and goes on at a byte
    // boundary.
    ++bytePos;
    bitPos = 0;
    return 0;
}

int32_t BitstreamWriter::PutBytes(const uint8_t* p, int32_t n) {
    if (p != nullptr) {
        for (int32_t i = 0; i < n; ++i) {
            PutByte(p[i]);
        }
    }
    bitPos = 0;
    return 0;
}

int32_t BitstreamWriter::PutU16(uint16_t v) {
    PutByte(static_cast<uint8_t>(v >> 8));
    PutByte(static_cast<uint8_t>(v));
    return 0;
}

int32_t BitstreamWriter::PutBits(uint64_t value, uint8_t n) {
    n = std::min<uint8_t>(n, 64);
    // Three bits of value 5 written at bitPos 6 put 1 and 0 at the end of this byte and 1 at the
    // top of the next, leaving bitPos 1.
    for (int bit = n - 1; bit >= 0; --bit) {
        if (HasRoomAt(bytePos)) {
            const uint8_t mask = static_cast<uint8_t>(0x80u >> bitPos);
            if ((value >> bit) & 1u) {
                buffer[bytePos] |= mask;
            } else {
                buffer[bytePos] &= static_cast<uint8_t>(~mask);
            }
        }
        if (++bitPos > 7) {
            ++bytePos;
            bitPos = 0;
        }
    }
    return 0;
}

int32_t BitstreamWriter::SkipBytes(uint8_t n) {
    // Unlike SetPosition, keeps bitPos.
    bytePos += n;
    return 0;
}

int32_t BitstreamWriter::SkipBits(uint8_t n) {
    // From bitPos 6, skipping 5 gives 11: one byte on, bitPos 3.
    const uint32_t total = bitPos + n;
    bytePos += total / 8;
    bitPos = total % 8;
    return 0;
}

int32_t BitstreamWriter::SetPosition(uint32_t p) {
    bytePos = p;
    bitPos = 0;
    return 0;
}

int32_t BitstreamWriter::Fill(uint8_t b, int32_t n) {
    const uint32_t room = bytePos < capacity ? capacity - bytePos : 0;
    const uint32_t count = n > 0 ? std::min(static_cast<uint32_t>(n), room) : 0;
    if (buffer != nullptr) {
        std::fill_n(buffer + bytePos, count, b);
    }
    bytePos += count;
    bitPos = 0;
    return 0;
}

}  // namespace SPL
