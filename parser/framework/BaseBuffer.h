#pragma once
// A byte buffer with a read and a write pointer.

#include <cstdint>

namespace SPL {

class BaseBuffer {
public:
    virtual uint32_t GetCapacity() const = 0;
    // First unread byte.
    virtual uint8_t* GetReadPtr() const = 0;
    // Unread bytes.
    virtual int32_t GetDataSize() const = 0;
    virtual int32_t MoveRead(int32_t n) = 0;
    // Where the next byte is written.
    virtual uint8_t* GetWritePtr() const = 0;
    // Bytes that can be written behind the write pointer.
    virtual int32_t GetFreeSize() const = 0;
    virtual int32_t MoveWrite(int32_t n) = 0;
    // Moves the unread bytes to the front.
    virtual void Compact() = 0;
    virtual void Clear() = 0;

protected:
    BaseBuffer() = default;
    ~BaseBuffer() = default;
};

}  // namespace SPL
