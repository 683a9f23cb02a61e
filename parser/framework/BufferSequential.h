#pragma once
// One heap block with a read and a write pointer:
// block <= read <= write <= block + capacity.

#include "parser/framework/BaseBuffer.h"

#include <cstdint>
#include <memory>

namespace SPL {

class BufferSequential : public BaseBuffer {
public:
    explicit BufferSequential(uint32_t capacity);
    BufferSequential(const BufferSequential&) = delete;
    BufferSequential& operator=(const BufferSequential&) = delete;
    virtual ~BufferSequential();

    // Gives the buffer a fresh empty block of capacity bytes (none for 0);
    // nothing when the capacity is already that. False when the block cannot
    // be allocated, the buffer then having none.
    bool Allocate(uint32_t capacity);
    void Free();
    // Moves the unread bytes into a new block of capacity bytes. False, with
    // nothing changed, when the block cannot be allocated or is too small.
    bool Grow(uint32_t capacity);
    // Removes n unread bytes at p, moving the bytes behind them down. False
    // when the span is not inside the unread bytes.
    bool Remove(const uint8_t* p, int32_t n);

    uint32_t GetCapacity() const override { return capacity_; }
    uint8_t* GetReadPtr() const override { return read_; }
    int32_t GetDataSize() const override { return static_cast<int32_t>(write_ - read_); }
    // n > 0: advances over at most the unread bytes and returns the count.
    // n <= 0: moves back over at most the bytes before read; returns minus
    // the count.
    int32_t MoveRead(int32_t n) override;
    uint8_t* GetWritePtr() const override { return write_; }
    int32_t GetFreeSize() const override;
    // Advances over at most the free bytes and returns the count.
    int32_t MoveWrite(int32_t n) override;
    void Compact() override;
    void Clear() override;

private:
    std::unique_ptr<uint8_t[]> block_;
    uint8_t* read_ = nullptr;
    uint8_t* write_ = nullptr;
    uint32_t capacity_ = 0;
};

}  // namespace SPL
