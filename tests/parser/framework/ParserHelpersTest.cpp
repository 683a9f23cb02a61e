#include "parser/framework/ParserHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The first offset whose bytes, as far as they go, agree with a start-code
// prefix; checked against testing every offset byte by byte.
TEST(ParserHelpersTest, FirstPossibleStartCodeAgreesWithAByteWiseTest) {
    const struct {
        std::vector<uint8_t> bytes;
        bool fourBytes;
        size_t expected;
    } cases[] = {
        {{}, false, 0},
        {{5, 6, 7}, false, 3},
        {{5, 0, 0, 1, 9}, false, 1},
        {{0, 5, 0, 0, 2, 0}, false, 5},      // 00 00 02 is none; a 00 at the end may be
        {{0, 0, 0, 1}, false, 1},            // 00 00 00 01 holds 00 00 01 one byte on
        {{0, 0, 0, 1}, true, 0},
        {{0, 0, 0, 0, 1}, true, 1},
        {{7, 0, 0}, false, 1},               // 00 00 at the end
        {{7, 0, 0, 0}, true, 1},             // 00 00 00 at the end
        {{0, 0, 0, 2}, true, 4},
        {{0, 1, 0, 3, 0, 0, 4}, false, 7},
    };
    for (const auto& c : cases) {
        const uint8_t* begin = c.bytes.data();
        const uint8_t* end = begin + c.bytes.size();
        EXPECT_EQ(static_cast<size_t>(SPL::FirstPossibleStartCode(begin, end, c.fourBytes) - begin), c.expected)
            << c.bytes.size() << " bytes, fourBytes " << c.fourBytes;
    }
    // Every position of a pseudo-random span, against the definition.
    std::vector<uint8_t> bytes(4000);
    uint32_t state = 7;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        const uint32_t r = (state >> 16) % 8;
        b = static_cast<uint8_t>(r < 5 ? 0 : r - 4);  // mostly 00, some 01..03
    }
    const auto agrees = [&](size_t i, const std::vector<uint8_t>& prefix) {
        for (size_t k = 0; k < prefix.size() && i + k < bytes.size(); ++k) {
            if (bytes[i + k] != prefix[k]) return false;
        }
        return true;
    };
    for (bool four : {false, true}) {
        for (size_t from = 0; from < bytes.size(); from += 37) {
            size_t expected = from;
            const auto possible = [&](size_t i) { return agrees(i, {0, 0, 1}) || (four && agrees(i, {0, 0, 0, 1})); };
            while (expected < bytes.size() && !possible(expected)) {
                ++expected;
            }
            const uint8_t* begin = bytes.data();
            const uint8_t* found = SPL::FirstPossibleStartCode(begin + from, begin + bytes.size(), four);
            EXPECT_EQ(static_cast<size_t>(found - begin), expected);
        }
    }
}

// Coded data: zero bytes close together in the first half (spans without
// 00 00 are passed at once), far apart in the second; prefixes and pairs
// just before, on and after a span's edge are still found, from every start.
TEST(ParserHelpersTest, FirstPossibleStartCodeFindsPrefixesAcrossSpans) {
    const size_t span = static_cast<size_t>(SPL::kZeroPairSpan);
    std::vector<uint8_t> bytes(12 * span);
    uint32_t state = 11;
    for (size_t i = 0; i < bytes.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t r = (state >> 16) % (i < bytes.size() / 2 ? 24 : 200);
        bytes[i] = static_cast<uint8_t>(r == 0 ? 0 : 0x20 + r % 200);  // a lone 00 now and then
    }
    const struct {
        size_t at;
        std::vector<uint8_t> put;
    } puts[] = {
        {span - 2, {0, 0, 1}},             // across the first edge
        {2 * span - 1, {0, 0, 1}},         // its pair ends on the byte behind the span
        {3 * span, {0, 0, 1}},             // on an edge
        {4 * span + 10, {0, 0, 2}},        // a pair that begins no prefix
        {5 * span + 5, {0, 0, 0, 1}},      // four-byte prefix
        {7 * span - 1, {0, 0, 0, 2}},      // two pairs, no prefix
        {9 * span + 100, {0, 0, 1}},       // among sparse zeros
        {bytes.size() - 2, {0, 0}},        // may begin one at the end
    };
    for (const auto& put : puts) {
        std::copy(put.put.begin(), put.put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(put.at));
    }
    const auto agrees = [&](size_t i, const std::vector<uint8_t>& prefix) {
        for (size_t k = 0; k < prefix.size() && i + k < bytes.size(); ++k) {
            if (bytes[i + k] != prefix[k]) return false;
        }
        return true;
    };
    const uint8_t* begin = bytes.data();
    for (bool four : {false, true}) {
        size_t expected = bytes.size();
        for (size_t from = bytes.size(); from-- > 0;) {
            if (agrees(from, {0, 0, 1}) || (four && agrees(from, {0, 0, 0, 1}))) {
                expected = from;
            }
            const uint8_t* found = SPL::FirstPossibleStartCode(begin + from, begin + bytes.size(), four);
            ASSERT_EQ(static_cast<size_t>(found - begin), expected) << "from " << from << ", fourBytes " << four;
        }
    }
    // Every span of the first 200 bytes, against a byte-wise test.
    for (size_t from = 0; from < 200; ++from) {
        for (size_t to = from; to < 200; ++to) {
            bool pair = false;
            for (size_t i = from; i + 1 < to; ++i) pair = pair || (bytes[i] == 0 && bytes[i + 1] == 0);
            ASSERT_EQ(SPL::HasZeroPair(begin + from, begin + to), pair) << from << " to " << to;
        }
    }
}

// A span of 256 positions after a zero byte is passed only when none of
// them begins 00 00 (the last one with the byte behind the span).
TEST(ParserHelpersTest, SkipSpanWithoutZeroPairPassesOnlyPairFreeSpans) {
    const size_t span = static_cast<size_t>(SPL::kZeroPairSpan);
    const struct {
        const char* name;
        std::vector<size_t> zeros;
        size_t size;
        size_t expected;
    } cases[] = {
        {"lone zero bytes", {0, 40, 255, 257}, 1000, span},
        {"a pair inside", {0, 100, 101}, 1000, 0},
        {"a pair on the span's last position", {0, span - 1, span}, 1000, 0},
        {"a pair just behind it", {0, span, span + 1}, 1000, span},
        {"a short rest without a pair", {0, 10}, 50, 49},
        {"a short rest with one", {0, 48, 49}, 50, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.size, 0x5A);
        for (size_t at : c.zeros) bytes[at] = 0;
        const uint8_t* p = bytes.data();
        EXPECT_EQ(static_cast<size_t>(SPL::SkipSpanWithoutZeroPair(p, p + bytes.size()) - p), c.expected) << c.name;
    }
}

}  // namespace
