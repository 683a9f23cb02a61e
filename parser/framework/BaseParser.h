#pragma once
// A sync scanner: walks a byte buffer and stops at every position where a
// header of its format may begin.

#include <cstdint>

namespace SPL {

class BaseParser {
public:
    virtual ~BaseParser() = default;

    // Starts scanning a new buffer; the bytes must outlive the scan.
    virtual void SetBuffer(const uint8_t* data, int32_t size) = 0;
    // Forgets the buffer.
    virtual void Reset() = 0;
    // The next sync position, or null.
    virtual const uint8_t* FindNext() = 0;
    // Bytes from the current header start to the buffer end.
    virtual int32_t GetAvailable() const = 0;
    // The same count as GetAvailable.
    virtual int32_t GetLength() const = 0;
    // The current scan position.
    virtual int32_t GetPosition() const = 0;
    // Moves past n bytes counted from the current header start.
    virtual void Skip(int32_t n) = 0;
};

}  // namespace SPL
