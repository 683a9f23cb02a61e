#pragma once
// Big-endian bit-field reader (most significant bit first) over a byte buffer.
// It never fails: a read past the end sets the overrun flag, returns 1 and
// stops moving. Optionally drops the 03 of each 00 00 03 emulation-prevention
// sequence as bytes are loaded (H.264 NAL units), from the first byte of the
// buffer on. Bits left count the buffer's bytes, dropped ones included, so a
// buffer with k dropped bytes reads as its payload followed by 8k zero bits.

#include <cstdint>

namespace SPL {

class BitstreamReader {
public:
    explicit BitstreamReader(bool removeEmulation = false);
    virtual ~BitstreamReader() = default;

    // Starts reading at data; null data or size below 1 leaves nothing to read.
    void Init(const uint8_t* data, int32_t size);

    // The next n (0..32) bits right-aligned, without moving. Returns 1 and sets
    // overrun when fewer than n bits are left (so ReadUE's zero count ends).
    uint32_t PeekBits(uint32_t n);
    // Moves past n bits; past the end it sets overrun and stops moving.
    void SkipBits(uint32_t n);
    uint32_t ReadBits(uint32_t n);
    uint32_t ReadBit();
    // Exp-Golomb codes. Codes with more than 31 leading zeros do not fit in
    // 32 bits: ReadUE then returns 0xFFFFFFFF and sets overrun.
    uint32_t ReadUE();
    int32_t ReadSE();

    int32_t GetBitsLeft() const;
    // Four times the bytes loaded from the buffer so far (both words included).
    uint64_t GetFetchedSize() const;
    bool IsOverrun() const { return overrun; }
    // True once a read or skip went beyond the payload: past the end
    // (overrun), or into the zero bits that stand for dropped prevention
    // bytes. A header that did is cut, not whole.
    bool IsPastPayload() const;

private:
    // The next payload byte (0 past the end), emulation-prevention bytes dropped.
    uint8_t LoadByte();
    uint32_t LoadWord();
    void Advance(uint32_t n);

    const uint8_t* next = nullptr;
    const uint8_t* start = nullptr;
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t bitOffset = 0;
    uint32_t size = 0;
    bool overrun = false;
    // 64-bit so that size times 8 cannot overflow for large buffers.
    int64_t bitsLeft = 0;
    bool removeEmulation = false;
    // Zero bytes loaded in a row, for the emulation-prevention test.
    uint32_t zeroRun = 0;
    // Payload bytes loaded into the words so far (dropped bytes and the
    // zeros past the end not counted).
    int64_t payloadBytes = 0;
};

}  // namespace SPL
