#include "parser/framework/ParserHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct CopyCase {
    std::vector<uint8_t> source;
    int32_t consumed;
    std::vector<uint8_t> written;
};

TEST(ParserHelpersTest, CopyWithoutEmulationPrevention) {
    const CopyCase cases[] = {
        // The byte after a start-code prefix is read but not written.
        {{0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x01, 0x05}, 8, {0x00, 0x00, 0x01, 0x00, 0x00, 0x01}},
        {{0x11, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x22}, 8, {0x11, 0x00, 0x00, 0x00, 0x00, 0x22}},
        // Only a 03 right after two zeros goes; a second 03 stays.
        {{0x00, 0x00, 0x03, 0x03, 0x44}, 5, {0x00, 0x00, 0x03, 0x44}},
        {{0x00, 0x03, 0x00, 0x03}, 4, {0x00, 0x03, 0x00, 0x03}},
        {{0x00, 0x00, 0x01, 0x09, 0x10}, 4, {0x00, 0x00, 0x01}},
        // A prefix ending the input is not followed by a byte: everything copied.
        {{0x55, 0x00, 0x00, 0x01}, 4, {0x55, 0x00, 0x00, 0x01}},
        // The removed 03 still counts as a source byte for the prefix test.
        {{0x00, 0x00, 0x03, 0x00, 0x01, 0x66}, 6, {0x00, 0x00, 0x00, 0x01, 0x66}},
        {{0x03, 0x03}, 2, {0x03, 0x03}},
    };
    for (const CopyCase& c : cases) {
        std::vector<uint8_t> out(c.source.size(), 0xEE);
        const int32_t consumed =
            SPL::CopyWithoutEmulationPrevention(c.source.data(), static_cast<int32_t>(c.source.size()), out.data());
        EXPECT_EQ(consumed, c.consumed);
        out.resize(c.written.size());
        EXPECT_EQ(out, c.written);
    }
}

TEST(ParserHelpersTest, CopyOfNothingReadsNothing) {
    uint8_t out[4] = {};
    const uint8_t in[] = {0x00};
    EXPECT_EQ(SPL::CopyWithoutEmulationPrevention(in, 0, out), 0);
    EXPECT_EQ(SPL::CopyWithoutEmulationPrevention(in, -3, out), 0);
    EXPECT_EQ(SPL::CopyWithoutEmulationPrevention(nullptr, 4, out), 0);
}

TEST(ParserHelpersTest, BitWidthOf) {
    const struct {
        uint32_t n;
        uint32_t bits;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4},
                 {256, 8}, {257, 9}, {0x80000000u, 31}, {0x80000001u, 32}, {0xFFFFFFFFu, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(SPL::BitWidthOf(c.n), c.bits) << c.n;
    }
}

TEST(ParserHelpersTest, Convert90kHzTo100nsTruncatesBeforeScaling) {
    const struct {
        int64_t t;
        int64_t expected;
    } cases[] = {
        {0, 0},
        {90000, 10000000},
        {8, 0},
        {9, 1000},
        {17, 1000},
        {-17, -1000},
        {-8, 0},
        {(int64_t{1} << 33) - 1, 954437176000},  // largest 33-bit PTS
        {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SPL::Convert90kHzTo100ns(c.t), c.expected) << c.t;
    }
}

}  // namespace
