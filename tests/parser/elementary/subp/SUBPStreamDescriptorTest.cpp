/*
 * Checks the packet bookkeeping of SUBPStreamDescriptor and, in one test, the copying of
 * HDMV_GSStreamDescriptor. AddPacket opens a unit when its last argument is true, takes two words
 * from that packet and counts bytes until the next start. SetData fills a separate data store in
 * the base part, which Reset and copying treat differently from the unit state.
 */
#include "parser/elementary/subp/SUBPStreamDescriptor.h"
#include "parser/elementary/hdmv/HDMV_GSStreamDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the bytes in memory order, so the expected value follows the host's byte order just as an
// unswapped read does: 0x12, 0x34 becomes 0x3412 on a little-endian machine.
uint16_t Word(uint8_t first, uint8_t second) {
    const uint8_t bytes[2] = {first, second};
    uint16_t word = 0;
    std::memcpy(&word, bytes, 2);
    return word;
}

TEST(SUBPStreamDescriptorTest, IsDetectedFromConstruction) {
    const SPL_SUBP::SUBPStreamDescriptor descriptor;
    EXPECT_TRUE(descriptor.IsDetected());
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 0u);
}

TEST(SUBPStreamDescriptorTest, AUnitStartTakesTheWordsAsTheyStandAndRestartsTheCount) {
    SPL_SUBP::SUBPStreamDescriptor descriptor;
    const std::vector<uint8_t> start = {0x20, 0x12, 0x34, 0x56, 0x78, 0xAA, 0xBB};
    const std::vector<uint8_t> more(100, 0);
    EXPECT_FALSE(descriptor.AddPacket(more.data(), 100, false));  // no unit yet
    EXPECT_TRUE(descriptor.AddPacket(start.data(), 7, true));
    EXPECT_EQ(descriptor.GetFirstUnitWord(), Word(0x12, 0x34));
    EXPECT_EQ(descriptor.GetSecondUnitWord(), Word(0x56, 0x78));
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 7u);
    EXPECT_TRUE(descriptor.AddPacket(more.data(), 100, false));
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 107u);
    // The new start replaces the running count, giving 5 and not 107 + 5 = 112.
    EXPECT_TRUE(descriptor.AddPacket(start.data(), 5, true));
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 5u);
}

// One leading byte and two 16-bit words make five bytes. A refused start must leave the open unit
// as it was, both its words and its count.
TEST(SUBPStreamDescriptorTest, AUnitStartNeedsFiveBytes) {
    SPL_SUBP::SUBPStreamDescriptor descriptor;
    const std::vector<uint8_t> start = {0x20, 0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(descriptor.AddPacket(start.data(), 5, true));
    const std::vector<uint8_t> shortStart = {0x20, 0x99, 0x99, 0x99};
    EXPECT_FALSE(descriptor.AddPacket(shortStart.data(), 4, true));
    // Null is refused even though the stated length would be enough.
    EXPECT_FALSE(descriptor.AddPacket(nullptr, 10, true));
    EXPECT_EQ(descriptor.GetSecondUnitWord(), Word(0x56, 0x78));
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 5u);
}

TEST(SUBPStreamDescriptorTest, ResetForgetsOnlyTheCount) {
    SPL_SUBP::SUBPStreamDescriptor descriptor;
    const std::vector<uint8_t> start = {0x20, 0x12, 0x34, 0x56, 0x78};
    descriptor.SetData(start.data(), 5);
    ASSERT_TRUE(descriptor.AddPacket(start.data(), 5, true));
    descriptor.Reset();
    EXPECT_EQ(descriptor.GetAccumulatedBytes(), 0u);
    EXPECT_TRUE(descriptor.IsDetected());
    EXPECT_EQ(descriptor.GetDataSize(), 5u);
    // With the count forgotten no unit is open, so a continuation is refused until the next start.
    EXPECT_FALSE(descriptor.AddPacket(start.data(), 5, false));
}

TEST(SUBPStreamDescriptorTest, ACopyTakesTheBasePartOnly) {
    SPL_SUBP::SUBPStreamDescriptor descriptor;
    const std::vector<uint8_t> start = {0x20, 0x12, 0x34, 0x56, 0x78};
    descriptor.SetData(start.data(), 5);
    ASSERT_TRUE(descriptor.AddPacket(start.data(), 5, true));
    const SPL_SUBP::SUBPStreamDescriptor copy(descriptor);
    EXPECT_TRUE(copy.IsDetected());
    ASSERT_EQ(copy.GetDataSize(), 5u);
    // The copy owns its own buffer, so neither object depends on the lifetime of the other. The
    // unit words and count begin at zero again.
    EXPECT_NE(copy.GetData(), descriptor.GetData());
    EXPECT_EQ(copy.GetAccumulatedBytes(), 0u);
    EXPECT_EQ(copy.GetFirstUnitWord(), 0u);
}

TEST(HDMVGSStreamDescriptorTest, CarriesOnlyTheBasePart) {
    SPL_HDMV::HDMV_GSStreamDescriptor descriptor;
    EXPECT_FALSE(descriptor.IsDetected());
    descriptor.SetDetected(true);
    const std::vector<uint8_t> bytes = {1, 2, 3};
    descriptor.SetData(bytes.data(), 3);
    // Built empty first so that the next line exercises assignment, not copy construction.
    SPL_HDMV::HDMV_GSStreamDescriptor copy;
    copy = descriptor;
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(copy.GetDataSize(), 3u);
}

}  // namespace
