/*
 * Checks the search for the next packet in raw bytes and the count of last bytes that cannot be
 * decided yet. FindNextPacketStart gives the offset of the first start code it accepts, or -1.
 * UndecidedTailSize gives how many bytes at the end may still belong to a start that needs more
 * input to be recognised.
 */
#include "parser/containers/ps/PSPacketStart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PSPacketStartTest, FindsTheFirstPESStartCodeOrMPEG2PackStart) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"nothing", Bytes(50, 0x55), -1},
        {"fewer than 4 bytes", {0x00, 0x00, 0x01}, -1},
        {"PES start code at 0", {0x00, 0x00, 0x01, 0xE0, 0x55}, 0},
        {"PES start code later", {0x11, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x00}, 2},
        {"pack start", {0x22, 0x00, 0x00, 0x01, 0xBA, 0x44, 0x00}, 1},
        {"MPEG-1 pack start is none", {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00}, -1},
        {"system header is none", {0x00, 0x00, 0x01, 0xBB, 0x00, 0x00}, -1},
        {"video start codes are none", {0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xB8}, -1},
        {"map start code", {0x00, 0x00, 0x01, 0xBC, 0x00}, 0},
        {"stream id 0xFF is none", {0x00, 0x00, 0x01, 0xFF, 0x00}, -1},
        {"PES start code in the last four bytes", {0x55, 0x55, 0x00, 0x00, 0x01, 0xE0}, 2},
        // Its fifth byte is not there, so it cannot be told from an MPEG-1 pack.
        {"pack start in the last four bytes", {0x55, 0x00, 0x00, 0x01, 0xBA}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SPL_PS::FindNextPacketStart(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.expected);
    }
    // Null gives -1 even with a size of 10 beside it.
    EXPECT_EQ(SPL_PS::FindNextPacketStart(nullptr, 10), -1);
}

TEST(PSPacketStartTest, UndecidedTail) {
    // Three last bytes are held back even when they are plain filler, and a shorter buffer is held
    // back whole. A pack start code in the last four makes it 4, because its fifth byte must be
    // seen to tell MPEG-2 from MPEG-1.
    EXPECT_EQ(SPL_PS::UndecidedTailSize(Bytes(10, 0x55).data(), 10), 3u);
    EXPECT_EQ(SPL_PS::UndecidedTailSize(Bytes{0x55, 0x00, 0x00, 0x01, 0xBA}.data(), 5), 4u);
    EXPECT_EQ(SPL_PS::UndecidedTailSize(Bytes{0x00, 0x00, 0x01, 0xBA}.data(), 4), 4u);
    EXPECT_EQ(SPL_PS::UndecidedTailSize(Bytes{0x00, 0x00}.data(), 2), 2u);
    EXPECT_EQ(SPL_PS::UndecidedTailSize(nullptr, 0), 0u);
}

}  // namespace
