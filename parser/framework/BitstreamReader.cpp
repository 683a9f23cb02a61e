#include "parser/framework/BitstreamReader.h"

#include <limits>

namespace SPL {

BitstreamReader::BitstreamReader(bool removeEmulation) : removeEmulation(removeEmulation) {}

void BitstreamReader::Init(const uint8_t* data, int32_t dataSize) {
    bitsLeft = 0;
    if (data == nullptr || dataSize < 1) {
        return;
    }
    start = data;
    next = data;
    size = static_cast<uint32_t>(dataSize);
    bitsLeft = static_cast<int64_t>(size) * 8;
    bitOffset = 0;
    overrun = false;
    zeroRun = 0;
    payloadBytes = 0;
    // Short buffers load only the bytes they have; the rest of the words read as 0.
    word0 = LoadWord();
    word1 = LoadWord();
}

uint8_t BitstreamReader::LoadByte() {
    const uint8_t* end = start + size;
    if (next == nullptr || next >= end) {
        return 0;
    }
    uint8_t b = *next++;
    if (!removeEmulation) {
        ++payloadBytes;
        return b;
    }
    // Removal works on the byte sequence, not on the words, so a 03 is found
    // wherever it falls relative to the word loads. A dropped 03 ends the
    // zero run: in 00 00 03 03 only the first 03 goes.
    if (zeroRun >= 2 && b == 0x03) {
        zeroRun = 0;
        if (next >= end) {
            return 0;
        }
        b = *next++;
    }
    zeroRun = b == 0 ? zeroRun + 1 : 0;
    ++payloadBytes;
    return b;
}

uint32_t BitstreamReader::LoadWord() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word = (word << 8) | LoadByte();
    }
    return word;
}

uint32_t BitstreamReader::PeekBits(uint32_t n) {
    // More than 32 bits cannot be returned; treated like a read past the end.
    if (n > 32 || bitsLeft - static_cast<int64_t>(n) < 0) {
        overrun = true;
        return 1;
    }
    if (n == 0) {
        return 0;
    }
    const uint64_t both = (static_cast<uint64_t>(word0) << 32) | word1;
    return static_cast<uint32_t>((both << bitOffset) >> (64 - n));
}

void BitstreamReader::Advance(uint32_t n) {
    bitOffset += n;
    if (bitOffset < 32) {
        return;
    }
    bitOffset -= 32;
    word0 = word1;
    word1 = LoadWord();
}

void BitstreamReader::SkipBits(uint32_t n) {
    bitsLeft -= n;
    if (bitsLeft < 0) {
        bitsLeft = 0;
        overrun = true;
    }
    if (overrun) {
        return;
    }
    // Long skips go a word at a time so that bitOffset stays below 32.
    while (n > 32) {
        Advance(32);
        n -= 32;
    }
    Advance(n);
}

uint32_t BitstreamReader::ReadBits(uint32_t n) {
    const uint32_t value = PeekBits(n);
    SkipBits(n);
    return value;
}

uint32_t BitstreamReader::ReadBit() { return ReadBits(1); }

uint32_t BitstreamReader::ReadUE() {
    uint32_t zeros = 0;
    while (ReadBits(1) == 0) {
        if (++zeros == 32) {
            overrun = true;
            return std::numeric_limits<uint32_t>::max();
        }
    }
    if (zeros == 0) {
        return 0;
    }
    return ((1u << zeros) - 1u) + ReadBits(zeros);
}

int32_t BitstreamReader::ReadSE() {
    const int64_t k = ReadUE();
    const int64_t value = (k % 2 == 1) ? (k + 1) / 2 : -(k / 2);
    // Only the capped code 0xFFFFFFFF lands outside the 32-bit range.
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

int32_t BitstreamReader::GetBitsLeft() const {
    return bitsLeft > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                          : static_cast<int32_t>(bitsLeft);
}

bool BitstreamReader::IsPastPayload() const {
    const int64_t movedPast = static_cast<int64_t>(size) * 8 - bitsLeft;
    return overrun || movedPast > payloadBytes * 8;
}

uint64_t BitstreamReader::GetFetchedSize() const {
    return next == nullptr ? 0 : 4u * static_cast<uint64_t>(next - start);
}

}  // namespace SPL
