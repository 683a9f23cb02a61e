#pragma once
// A sequential buffer that remembers, for every unread byte, the stream
// position it came from: each appended piece is one block (position, length),
// and the block lengths add up to the unread bytes, oldest first.

#include "parser/framework/BufferSequential.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SPL {

class BufferBlocked : public BufferSequential {
public:
    struct Block {
        uint64_t position = 0;  // stream position of the block's first unread byte
        int32_t length = 0;     // its unread bytes
    };

    // Room for this many blocks is reserved at construction: a kept tail
    // and the pieces joined behind it rarely need more, so appending does
    // not allocate in the steady state (Clear keeps the room).
    static constexpr size_t kReservedBlocks = 4;

    explicit BufferBlocked(uint32_t capacity);
    ~BufferBlocked() override;

    // Copies the piece behind the unread bytes (compacting first when the
    // room behind them is too small). A piece that still does not fit is
    // dropped and false returned; nothing changes then.
    bool Append(uint64_t position, const uint8_t* data, int32_t size);
    // The stream position of the unread byte at offset; 0 when no block holds
    // it.
    uint64_t OffsetToPosition(int64_t offset) const;
    // Drops n unread bytes from the front, with their blocks.
    void Consume(int32_t n);
    // Empties the bytes and the blocks.
    void Clear() override;

    const std::vector<Block>& GetBlocks() const { return blocks_; }

private:
    std::vector<Block> blocks_;
};

}  // namespace SPL
