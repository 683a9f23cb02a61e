/*
 * Checks a buffer that keeps, next to its unread bytes, a list of blocks telling which source
 * position each run of bytes came from. Append adds bytes and a block, Consume takes both away
 * from the front, and OffsetToPosition turns an offset into the unread bytes back into a source
 * position. The tests hold the two sides together: the block lengths must add up to the data size
 * after each kind of change.
 */
#include "parser/framework/BufferBlocked.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using SPL::BufferBlocked;

// The temporary passed to Append is gone after that statement, so bytes read back later have to
// come from the buffer's own storage.
std::vector<uint8_t> Bytes(size_t size, uint8_t value = 0) {
    return std::vector<uint8_t>(size, value);
}

// Blocks as (position, length) pairs.
std::vector<std::pair<uint64_t, int32_t>> Blocks(const BufferBlocked& buffer) {
    std::vector<std::pair<uint64_t, int32_t>> blocks;
    for (const auto& block : buffer.GetBlocks()) {
        blocks.emplace_back(block.position, block.length);
    }
    return blocks;
}

TEST(BufferBlockedTest, AppendRecordsOneBlockPerPiece) {
    BufferBlocked buffer(64);
    EXPECT_TRUE(buffer.Append(1000, Bytes(10).data(), 10));
    EXPECT_TRUE(buffer.Append(5000, Bytes(20).data(), 20));
    // An empty piece succeeds even with a null pointer, and records no block.
    EXPECT_TRUE(buffer.Append(9000, nullptr, 0));
    EXPECT_EQ(buffer.GetDataSize(), 30);
    EXPECT_EQ(Blocks(buffer), (std::vector<std::pair<uint64_t, int32_t>>{{1000, 10}, {5000, 20}}));
}

TEST(BufferBlockedTest, AppendCompactsOrDropsThePiece) {
    BufferBlocked buffer(64);
    buffer.Append(0, Bytes(50, 1).data(), 50);
    // The front block shrinks from (0, 50) to (40, 10), as its position moves along with the bytes
    // taken.
    buffer.Consume(40);
    // 14 free behind write, 54 after compacting.
    EXPECT_TRUE(buffer.Append(100, Bytes(30, 2).data(), 30));
    EXPECT_EQ(buffer.GetDataSize(), 40);
    EXPECT_EQ(buffer.GetReadPtr()[9], 1);
    EXPECT_EQ(buffer.GetReadPtr()[10], 2);
    // 40 of 64 bytes are in use, so even compacting frees only 24. The piece of 25 is refused
    // whole, leaving bytes and blocks as they were.
    EXPECT_FALSE(buffer.Append(200, Bytes(25).data(), 25));
    EXPECT_EQ(buffer.GetDataSize(), 40);
    EXPECT_EQ(Blocks(buffer), (std::vector<std::pair<uint64_t, int32_t>>{{40, 10}, {100, 30}}));
}

TEST(BufferBlockedTest, OffsetToPositionWalksTheBlocks) {
    BufferBlocked buffer(64);
    buffer.Append(1000, Bytes(10).data(), 10);
    buffer.Append(5000, Bytes(20).data(), 20);
    buffer.Append(100, Bytes(5).data(), 5);
    // Block positions need not ascend. Offset 29 lies 19 bytes into the second block, giving 5019,
    // and offsets outside 0 to 34 give 0.
    const std::pair<int64_t, uint64_t> cases[] = {
        {0, 1000}, {9, 1009}, {10, 5000}, {29, 5019}, {30, 100}, {34, 104}, {35, 0}, {1000, 0}, {-1, 0},
    };
    for (auto [offset, position] : cases) {
        EXPECT_EQ(buffer.OffsetToPosition(offset), position) << offset;
    }
}

TEST(BufferBlockedTest, ConsumeDropsBytesWithTheirBlocks) {
    struct Case {
        int32_t n;
        std::vector<std::pair<uint64_t, int32_t>> blocks;
    };
    // Consuming 15 removes the first block and 5 bytes of the second, leaving (5005, 15). Negative
    // counts do nothing and 100 is cut to the 30 bytes present.
    const Case cases[] = {
        {0, {{1000, 10}, {5000, 20}}},
        {-3, {{1000, 10}, {5000, 20}}},
        {4, {{1004, 6}, {5000, 20}}},
        {10, {{5000, 20}}},
        {15, {{5005, 15}}},
        {30, {}},
        {100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        BufferBlocked buffer(64);
        buffer.Append(1000, Bytes(10).data(), 10);
        buffer.Append(5000, Bytes(20).data(), 20);
        buffer.Consume(c.n);
        EXPECT_EQ(Blocks(buffer), c.blocks);
        int32_t total = 0;
        for (const auto& block : c.blocks) {
            total += block.second;
        }
        EXPECT_EQ(buffer.GetDataSize(), total);
    }
}

TEST(BufferBlockedTest, ClearEmptiesBytesAndBlocksAlsoThroughTheInterface) {
    BufferBlocked buffer(64);
    buffer.Append(1000, Bytes(10).data(), 10);
    buffer.Clear();
    EXPECT_EQ(buffer.GetDataSize(), 0);
    EXPECT_TRUE(buffer.GetBlocks().empty());

    buffer.Append(1000, Bytes(10).data(), 10);
    SPL::BaseBuffer& plain = buffer;
    // The call through the base type must still empty the block list. A block left behind would
    // make offset 0 below map to 1000 instead of 7.
    plain.Clear();
    EXPECT_TRUE(buffer.GetBlocks().empty());
    buffer.Append(7, Bytes(3).data(), 3);
    EXPECT_EQ(buffer.OffsetToPosition(0), 7u);
}

}  // namespace
