/*
 * Checks a bit writer that works on a caller's array, comparing both the bytes it leaves behind
 * and its cursor, which is a byte position plus a bit position from 0 to 7. Bits go in from the
 * most significant end, while whole-byte writes start at the current byte and reset the bit
 * position. Several tests give the writer a capacity smaller than the array, so the spare bytes
 * show whether anything was written past the limit. The round trip feeds the written bytes to the
 * reader with the same field widths in the same order, since the stream itself holds no widths.
 */
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

TEST(BitstreamWriterTest, BitsFillBytesFromTheMostSignificantBit) {
    std::array<uint8_t, 4> out{};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.PutBits(0x5, 3);   // 101
    writer.PutBits(0x1, 1);   // 1
    // The first four bits, 1111, finish byte 0 as 1011 1111 = 0xBF, and the last two, 00, open
    // byte 1. That makes 10 bits in all, hence position 1 and bit position 2.
    writer.PutBits(0x3C, 6);  // 111100 -> crosses into byte 1
    // A zero-width write must leave the cursor where it is.
    writer.PutBits(0, 0);
    EXPECT_EQ(writer.GetPosition(), 1u);
    EXPECT_EQ(writer.GetBitPosition(), 2u);
    writer.PutBits(0x3F, 6);  // completes byte 1
    EXPECT_EQ(writer.GetPosition(), 2u);
    EXPECT_EQ(writer.GetBitPosition(), 0u);
    EXPECT_EQ(out[0], 0xBFu);
    EXPECT_EQ(out[1], 0x3Fu);
}

TEST(BitstreamWriterTest, BitsKeepTheOtherBitsOfTheByte) {
    std::array<uint8_t, 1> out{0xFF};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.SkipBits(2);
    // Only bits 2 to 4 are cleared: 11111111 becomes 11000111 = 0xC7, so the skipped bits and the
    // three behind the field survive.
    writer.PutBits(0, 3);
    EXPECT_EQ(out[0], 0xC7u);
}

TEST(BitstreamWriterTest, BytesAndWordsResetTheBitPosition) {
    std::array<uint8_t, 5> out{};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.PutBits(1, 1);
    writer.PutByte(0xAB);  // written at the current byte, ending the partial one
    // The high byte goes first, giving 0x12 and then 0x34.
    writer.PutU16(0x1234);
    const uint8_t tail[] = {0xCD, 0xEF};
    writer.PutBytes(tail, 2);
    EXPECT_EQ(writer.GetPosition(), 5u);
    EXPECT_EQ(out, (std::array<uint8_t, 5>{0xAB, 0x12, 0x34, 0xCD, 0xEF}));
}

TEST(BitstreamWriterTest, SkipBitsCarriesIntoBytes) {
    std::array<uint8_t, 4> out{};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.SkipBits(5);
    // 5 + 13 = 18 bits, which is two whole bytes and 2 bits.
    writer.SkipBits(13);
    EXPECT_EQ(writer.GetPosition(), 2u);
    EXPECT_EQ(writer.GetBitPosition(), 2u);
}

TEST(BitstreamWriterTest, DescriptorLengthIsPatchedAfterTheBody) {
    std::array<uint8_t, 8> out{};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.PutByte(0x0A);
    // The length byte sits at 1 and the body fills 2 to 5, so end is 6 and the patched value is 6
    // - 1 - 1 = 4, which leaves out the length byte itself.
    const uint32_t lengthAt = writer.GetPosition();
    writer.SkipBytes(1);
    writer.PutBits(0x656E67, 24);
    writer.PutByte(0x01);
    const uint32_t end = writer.GetPosition();
    writer.SetPosition(lengthAt);
    writer.PutByte(static_cast<uint8_t>(end - lengthAt - 1));
    // Patching left the cursor at 2, so it has to be put back before anything more is appended.
    writer.SetPosition(end);
    EXPECT_EQ(writer.GetPosition(), 6u);
    EXPECT_EQ(out, (std::array<uint8_t, 8>{0x0A, 0x04, 0x65, 0x6E, 0x67, 0x01, 0, 0}));
}

TEST(BitstreamWriterTest, FillStopsAtTheCapacity) {
    struct Case {
        uint32_t start;
        int32_t n;
        uint32_t endPos;
    };
    // With a capacity of 4, a fill of 10 from 2 stops at 4. Zero and negative counts move nothing,
    // and a start of 6, already past the capacity, is not pulled back.
    const Case cases[] = {{0, 3, 3}, {2, 10, 4}, {4, 1, 4}, {1, 0, 1}, {1, -5, 1}, {6, 2, 6}};
    for (const Case& c : cases) {
        std::array<uint8_t, 6> out{};
        SPL::BitstreamWriter writer(out.data(), 4);
        writer.SetPosition(c.start);
        writer.Fill(0xFF, c.n);
        EXPECT_EQ(writer.GetPosition(), c.endPos) << c.start << "+" << c.n;
        EXPECT_EQ(out[4], 0u);
        EXPECT_EQ(out[5], 0u);
    }
}

TEST(BitstreamWriterTest, WritesPastTheCapacityAreDropped) {
    std::array<uint8_t, 6> out{};
    SPL::BitstreamWriter writer(out.data(), 2);
    writer.PutU16(0x1111);
    writer.PutByte(0x22);
    writer.PutBits(0xFF, 8);
    const uint8_t more[] = {0x33, 0x44};
    writer.PutBytes(more, 2);
    // Dropped writes still advance the cursor, 2 + 1 + 1 + 2 = 6, unlike Fill, which stops at the
    // capacity.
    EXPECT_EQ(writer.GetPosition(), 6u);
    EXPECT_EQ(out, (std::array<uint8_t, 6>{0x11, 0x11, 0, 0, 0, 0}));
}

TEST(BitstreamWriterTest, WrittenFieldsReadBackThroughTheReader) {
    struct Field {
        uint64_t value;
        uint8_t bits;
    };
    const Field fields[] = {{1, 1},       {0, 1},          {0x5, 3},        {0x1FFF, 13},
                            {0xABCDEF, 24}, {0xFFFFFFFF, 32}, {0x12345678, 31}, {0, 7},
                            {0x2A, 6},    {0x7, 3},        {0x80000001, 32}, {0x3, 2}};
    std::vector<uint8_t> out(32, 0);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    uint32_t totalBits = 0;
    for (const Field& f : fields) {
        writer.PutBits(f.value, f.bits);
        totalBits += f.bits;
    }
    // The widths add up to 155 bits, so the cursor should stand at byte 19, bit 3.
    EXPECT_EQ(writer.GetPosition() * 8 + writer.GetBitPosition(), totalBits);

    SPL::BitstreamReader reader;
    // The reader gets just the 20 bytes that hold the 155 bits, not the whole vector, so that the
    // overrun check at the end means something.
    reader.Init(out.data(), static_cast<int32_t>((totalBits + 7) / 8));
    for (const Field& f : fields) {
        EXPECT_EQ(reader.ReadBits(f.bits), static_cast<uint32_t>(f.value)) << int{f.bits};
    }
    EXPECT_FALSE(reader.IsOverrun());
}

TEST(BitstreamWriterTest, SixtyFourBitValueWritesHighBitsFirst) {
    std::array<uint8_t, 8> out{};
    SPL::BitstreamWriter writer(out.data(), out.size());
    writer.PutBits(0x0123456789ABCDEFull, 64);
    EXPECT_EQ(out, (std::array<uint8_t, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
}

}  // namespace
