// The detection buffer's growth, its bound and the clamped drop.

#include "parser/framework/DetectionBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how SPL::DetectionBuffer manages room in a BufferSequential that the test owns and
// inspects directly. Callers ask IsFullFor, call MakeRoom if needed and then Append, so these
// tests follow that order. With pieces of 90, the second needs 180 bytes and doubles 100 to 200,
// and the third needs 270 and gives 400. The fifth would need 450, so from there the capacity
// stays at 400 and older bytes must go. The last test covers DropBefore on its own.
TEST(DetectionBufferTest, GrowsByDoublingUpToItsLimitThenForgetsTheOldest) {
    SPL::BufferSequential buffer(100);
    SPL::DetectionBuffer room(buffer, 100, 400);
    const std::vector<uint8_t> piece(90, 1);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 8; ++i) {
        if (room.IsFullFor(90)) {
            room.MakeRoom(90);
        }
        room.Append(piece.data(), 90);
        capacities.push_back(buffer.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{100, 200, 400, 400, 400, 400, 400, 400}));
    EXPECT_LE(buffer.GetDataSize(), 400);
}

// Doubling cannot start from zero, so the start size of 64 comes first and is doubled once to 128
// to hold the 100 bytes.
TEST(DetectionBufferTest, AnEmptyBufferGrowsToItsStartSize) {
    SPL::BufferSequential buffer(0);
    SPL::DetectionBuffer room(buffer, 64, 256);
    const std::vector<uint8_t> piece(100, 1);
    ASSERT_TRUE(room.IsFullFor(100));
    room.MakeRoom(100);
    room.Append(piece.data(), 100);
    EXPECT_EQ(buffer.GetCapacity(), 128u);
    EXPECT_EQ(buffer.GetDataSize(), 100);
}

// MakeRoom stops at the limit of 128 although 1000 bytes are asked for, and Append then stores 128
// of them.
TEST(DetectionBufferTest, APieceLargerThanTheLimitIsCut) {
    SPL::BufferSequential buffer(64);
    SPL::DetectionBuffer room(buffer, 64, 128);
    const std::vector<uint8_t> piece(1000, 1);
    room.MakeRoom(1000);
    room.Append(piece.data(), 1000);
    EXPECT_EQ(buffer.GetCapacity(), 128u);
    EXPECT_EQ(buffer.GetDataSize(), 128);
}

TEST(DetectionBufferTest, DropsBeforeTheLowestPositionClampedToTheUnreadBytes) {
    SPL::BufferSequential buffer(100);
    SPL::DetectionBuffer room(buffer, 100, 100);
    const std::vector<uint8_t> piece(60, 1);
    room.Append(piece.data(), 60);
    // Ten of the 60 bytes are read, so 50 stay unread and a drop before read + 20 leaves 30.
    buffer.MoveRead(10);
    const uint8_t* read = buffer.GetReadPtr();
    const uint8_t* write = buffer.GetWritePtr();
    const std::vector<uint8_t> elsewhere(10);

    struct Case {
        std::vector<const uint8_t*> positions;
        int32_t left;  // unread bytes afterwards
    };
    const std::vector<Case> cases = {
        {{read + 20}, 30},
        {{read + 30, read + 20}, 30},
        {{nullptr, read + 25}, 25},
        {{nullptr}, 0},           // nothing known: everything goes
        {{read - 5}, 50},         // before the unread bytes: kept
        {{write + 40}, 0},        // beyond them: no further than the write position
        {{elsewhere.data(), read + 40}, -1},  // another block: clamped, never beyond
    };
    for (const Case& c : cases) {
        // Each case rebuilds the same layout, because the positions were computed from the first
        // one. The assertion on the read pointer stops the test if they no longer apply.
        buffer.Clear();
        room.Append(piece.data(), 60);
        buffer.MoveRead(10);
        ASSERT_EQ(buffer.GetReadPtr(), read);
        switch (c.positions.size()) {
            case 1:
                room.DropBefore({c.positions[0]});
                break;
            default:
                room.DropBefore({c.positions[0], c.positions[1]});
                break;
        }
        EXPECT_GE(buffer.GetReadPtr(), read);
        EXPECT_LE(buffer.GetReadPtr(), write);
        // A negative count marks the case whose result depends on where another block lies in
        // memory, so just the bounds above are checked.
        if (c.left >= 0) {
            EXPECT_EQ(buffer.GetDataSize(), c.left);
        }
    }
}

}  // namespace
