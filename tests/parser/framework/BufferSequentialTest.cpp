/*
 * Checks a buffer with one memory block and two cursors, read and write, where the unread bytes
 * lie between them and the free bytes behind write. Callers copy data to the write pointer
 * themselves and then report it with MoveWrite. Moves are clamped and return the distance really
 * moved, while Remove and Grow refuse a bad request and change nothing. Most tests load a short
 * text, advance read, and compare the unread text after one operation.
 */
#include "parser/framework/BufferSequential.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using SPL::BufferSequential;

// A buffer of the given capacity holding text, with read advanced by skip.
void Fill(BufferSequential& buffer, const std::string& text, int32_t skip = 0) {
    // The copy itself is not checked against the free size, so text has to fit.
    std::memcpy(buffer.GetWritePtr(), text.data(), text.size());
    buffer.MoveWrite(static_cast<int32_t>(text.size()));
    // Read cannot pass write, so this has to come after the write cursor has moved.
    buffer.MoveRead(skip);
}

std::string Unread(const BufferSequential& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetReadPtr()), static_cast<size_t>(buffer.GetDataSize()));
}

TEST(BufferSequentialTest, AllocateGivesAnEmptyBlockOrKeepsTheSameOne) {
    BufferSequential buffer(16);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(buffer.GetDataSize(), 0);
    EXPECT_EQ(buffer.GetFreeSize(), 16);
    Fill(buffer, "abcdef", 2);

    // Asking for the current capacity changes nothing, not even the cursors, whereas the other
    // size below discards the contents.
    EXPECT_TRUE(buffer.Allocate(16));
    EXPECT_EQ(Unread(buffer), "cdef");

    EXPECT_TRUE(buffer.Allocate(32));
    EXPECT_EQ(buffer.GetCapacity(), 32u);
    EXPECT_EQ(buffer.GetDataSize(), 0);
    EXPECT_EQ(buffer.GetReadPtr(), buffer.GetWritePtr());

    EXPECT_TRUE(buffer.Allocate(0));
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetReadPtr(), nullptr);
    EXPECT_EQ(buffer.GetFreeSize(), 0);

    BufferSequential none(0);
    EXPECT_EQ(none.GetReadPtr(), nullptr);
    // With no memory block, moves return 0, and Compact and Clear must cope with null pointers.
    EXPECT_EQ(none.MoveRead(5), 0);
    EXPECT_EQ(none.MoveWrite(5), 0);
    none.Compact();
    none.Clear();
}

TEST(BufferSequentialTest, MovesStayInsideTheBlock) {
    struct Case {
        const char* name;
        int32_t skip;  // read position before the move
        int32_t move;
        int32_t result;
        std::string unread;
    };
    // Bytes already read stay in the block, so read can step back over them: from 6 by -2 it lands
    // on 4 and "efghij" is unread again. From 3, a move of -100 is cut to -3, and from 2, a move
    // of 100 is cut to the 8 unread bytes.
    const Case cases[] = {
        {"forward", 0, 3, 3, "defghij"},
        {"forward past the unread bytes", 2, 100, 8, ""},
        {"back", 6, -2, -2, "efghij"},
        {"back before the block start", 3, -100, -3, "abcdefghij"},
        {"zero", 4, 0, 0, "efghij"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BufferSequential buffer(16);
        Fill(buffer, "abcdefghij", c.skip);
        EXPECT_EQ(buffer.MoveRead(c.move), c.result);
        EXPECT_EQ(Unread(buffer), c.unread);
    }
}

TEST(BufferSequentialTest, MoveWriteAdvancesOverAtMostTheFreeBytes) {
    BufferSequential buffer(8);
    EXPECT_EQ(buffer.MoveWrite(5), 5);
    EXPECT_EQ(buffer.MoveWrite(5), 3);
    // Write cannot be moved back: a negative count returns 0 and leaves the size at 8.
    EXPECT_EQ(buffer.MoveWrite(-2), 0);
    EXPECT_EQ(buffer.GetFreeSize(), 0);
    EXPECT_EQ(buffer.GetDataSize(), 8);
}

TEST(BufferSequentialTest, CompactAndClear) {
    BufferSequential buffer(16);
    Fill(buffer, "abcdefghij", 4);
    EXPECT_EQ(buffer.GetFreeSize(), 6);
    // Read stands 4 bytes in, so this is the start of the block, where Compact must bring the
    // unread bytes. Free space grows from 16 - 10 = 6 to 16 - 6 = 10.
    uint8_t* start = buffer.GetReadPtr() - 4;
    buffer.Compact();
    EXPECT_EQ(buffer.GetReadPtr(), start);
    EXPECT_EQ(Unread(buffer), "efghij");
    EXPECT_EQ(buffer.GetFreeSize(), 10);
    buffer.Clear();
    EXPECT_EQ(buffer.GetDataSize(), 0);
    EXPECT_EQ(buffer.GetReadPtr(), start);
}

TEST(BufferSequentialTest, RemoveOnlyInsideTheUnreadBytes) {
    struct Case {
        const char* name;
        int32_t offset;  // from read
        int32_t n;
        bool result;
        std::string unread;
    };
    // The unread text is the 8 bytes "cdefghij". Offset 2 with 3 bytes cuts out "efg", offset 6
    // with 3 would end at 9 and is refused, and an empty range right at write is allowed.
    const Case cases[] = {
        {"middle", 2, 3, true, "cdhij"},
        {"to the end", 4, 4, true, "cdef"},
        {"nothing", 8, 0, true, "cdefghij"},
        {"before read", -1, 2, false, "cdefghij"},
        {"past write", 6, 3, false, "cdefghij"},
        {"negative count", 2, -1, false, "cdefghij"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BufferSequential buffer(16);
        Fill(buffer, "abcdefghij", 2);
        EXPECT_EQ(buffer.Remove(buffer.GetReadPtr() + c.offset, c.n), c.result);
        EXPECT_EQ(Unread(buffer), c.unread);
    }
}

TEST(BufferSequentialTest, GrowKeepsTheUnreadBytes) {
    BufferSequential buffer(8);
    Fill(buffer, "abcdefgh", 3);
    EXPECT_TRUE(buffer.Grow(64));
    EXPECT_EQ(buffer.GetCapacity(), 64u);
    EXPECT_EQ(Unread(buffer), "defgh");
    // 64 - 5 = 59: the three bytes already read are not carried over into the larger block.
    EXPECT_EQ(buffer.GetFreeSize(), 59);
    // 4 is too small for the 5 unread bytes, and the refusal leaves them in place.
    EXPECT_FALSE(buffer.Grow(4));
    EXPECT_EQ(Unread(buffer), "defgh");
    buffer.Free();
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetDataSize(), 0);
}

}  // namespace
