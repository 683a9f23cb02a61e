#pragma once
// Writes bit fields, most significant bit first, into a caller's buffer.
// Writes that would land past the capacity are dropped (the position still
// advances), so a miscounted descriptor can never write outside the buffer.

#include <cstdint>

namespace SPL {

class BitstreamWriter {
public:
    BitstreamWriter(uint8_t* buffer, uint32_t capacity);
    virtual ~BitstreamWriter() = default;

    // Every operation returns 0.
    int32_t PutByte(uint8_t b);
    int32_t PutBytes(const uint8_t* p, int32_t n);
    int32_t PutU16(uint16_t v);
    // The low n (up to 64) bits of value; the current byte's other bits are kept.
    int32_t PutBits(uint64_t value, uint8_t n);
    int32_t SkipBytes(uint8_t n);
    int32_t SkipBits(uint8_t n);
    uint32_t GetPosition() const { return bytePos; }
    int32_t SetPosition(uint32_t p);
    // Writes min(n, capacity - position) copies of b.
    int32_t Fill(uint8_t b, int32_t n);

    uint32_t GetBitPosition() const { return bitPos; }

private:
    bool HasRoomAt(uint32_t index) const { return buffer != nullptr && index < capacity; }

    uint8_t* buffer;
    uint32_t capacity;
    uint32_t bytePos = 0;
    uint32_t bitPos = 0;
};

}  // namespace SPL
