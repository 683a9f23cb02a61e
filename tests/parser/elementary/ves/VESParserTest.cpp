/*
 * Checks the two ways VESParser finds MPEG start codes, the bytes 00 00 01 and a value byte, in a
 * buffer. FindNextStartCode searches up to the end and tells through its flag whether the tail
 * could begin another start code. FindNext reports a position only while more bytes than the
 * parser's minimum are left from it. The tests hand over a buffer with SetBuffer, call one finder
 * until it returns null, and turn the returned pointers, which point into that buffer, into
 * offsets.
 */
#include "parser/elementary/ves/VESParser.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using SPL_VES::VESParser;

struct FindCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> hits;  // offsets of the start codes reported
    // False when the last bytes could begin a start code that more data would finish: 00, 00 00 or
    // 00 00 01. The tail 00 01 cannot, so it gives true. A value byte of 00 counts too, although
    // its start code was already reported.
    bool complete;              // after the last, failed call
};

TEST(VESParserTest, FindNextStartCode) {
    const FindCase cases[] = {
        {"ends in 00 00", {0xB3, 1, 2, 0, 0}, {}, false},
        {"ends in 00 00 01", {0xB3, 1, 2, 0, 0, 1}, {}, false},
        {"ends in 01 02 03", {0xB3, 1, 2, 1, 2, 3}, {}, true},
        {"ends in 00", {5, 6, 7, 8, 0}, {}, false},
        {"ends in 00 01 (not a prefix)", {5, 6, 7, 8, 0, 1}, {}, true},
        {"start code with its value at the end", {7, 0, 0, 1, 0xB3}, {1}, true},
        {"two start codes", {0, 0, 1, 0xB3, 9, 0, 0, 1, 0x00, 9, 9}, {0, 5}, true},
        {"start code value 00 at the end", {9, 0, 0, 1, 0}, {1}, false},
        {"empty", {}, {}, true},
        {"two bytes", {0, 0}, {}, false},
        {"one byte", {4}, {}, true},
    };
    for (const FindCase& c : cases) {
        VESParser parser;
        parser.SetBuffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        std::vector<int32_t> hits;
        bool complete = true;
        while (const uint8_t* p = parser.FindNextStartCode(&complete)) {
            EXPECT_FALSE(complete) << c.name;
            hits.push_back(static_cast<int32_t>(p - c.bytes.data()));
            // The position moves past the prefix and the value byte, so the next search begins
            // behind both: the hit at 5 in the case with two start codes leaves 9.
            EXPECT_EQ(parser.GetPosition(), hits.back() + 4) << c.name;
        }
        EXPECT_EQ(hits, c.hits) << c.name;
        EXPECT_EQ(complete, c.complete) << c.name;
    }
}

TEST(VESParserTest, FindNextStartCodeLeavesThePositionNearTheEnd) {
    const std::vector<uint8_t> bytes(20, 0x55);
    VESParser parser;
    parser.SetBuffer(bytes.data(), 20);
    // Starts as the opposite of the expected result, so the check fails if the call does not write
    // the flag.
    bool complete = false;
    EXPECT_EQ(parser.FindNextStartCode(&complete), nullptr);
    EXPECT_TRUE(complete);
    // A failed search stops 4 bytes short of the end, 20 - 4 = 16, and repeating it, even without
    // a flag, must not move the position.
    EXPECT_EQ(parser.GetPosition(), 16);
    EXPECT_EQ(parser.FindNextStartCode(nullptr), nullptr);
    EXPECT_EQ(parser.GetPosition(), 16);
}

TEST(VESParserTest, FindNextStartCodeCountsThePicturesOfAStream) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2.m2v");
    VESParser parser;
    parser.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    int pictures = 0;
    int sequenceHeaders = 0;
    bool complete = false;
    while (const uint8_t* p = parser.FindNextStartCode(&complete)) {
        // Reading p[3] stays inside the buffer because a prefix without its value byte is not
        // reported. Value 00 is a picture, B3 a sequence header.
        pictures += p[3] == 0x00;
        sequenceHeaders += p[3] == 0xB3;
    }
    EXPECT_EQ(pictures, 25);
    EXPECT_EQ(sequenceHeaders, 3);
    EXPECT_TRUE(complete);
}

TEST(VESParserTest, WholeBufferScanLeavesTheLastTenBytes) {
    // The detector's scan tests a position only while more than 10 bytes
    // follow: 19 has 11 behind it, 26 only 4.
    std::vector<uint8_t> bytes(30, 0x11);
    // The counts include the byte at the position itself: 30 - 19 = 11 is more than 10, while 30 -
    // 26 = 4 is not.
    for (size_t at : {2u, 19u, 26u}) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 1;
    }
    VESParser parser(VESParser::kScanMinimumRemaining);
    EXPECT_EQ(parser.GetStep(), 1u);
    EXPECT_EQ(parser.GetMinimumRemaining(), 10u);
    parser.SetBuffer(bytes.data(), 30);
    std::vector<int32_t> hits;
    while (const uint8_t* p = parser.FindNext()) hits.push_back(static_cast<int32_t>(p - bytes.data()));
    EXPECT_EQ(hits, (std::vector<int32_t>{2, 19}));
    EXPECT_TRUE(parser.IsSync(bytes.data() + 19));
    // The bytes at 18 are 11 00 00, one short of the prefix at 19.
    EXPECT_FALSE(parser.IsSync(bytes.data() + 18));
}

TEST(VESParserTest, FindNextFindsEveryStartCodeInCodedData) {
    // Coded data (a lone 00 now and then) with start codes before, on and
    // after the edges of the blocks the search passes at once, against a
    // byte-wise test of every position.
    std::vector<uint8_t> bytes(3000);
    // The fixed seed gives the same bytes on every run, and unsigned overflow wraps by definition.
    uint32_t state = 5;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        const uint32_t r = (state >> 16) % 20;
        // Yields 00 or a value from 31 to 43 hex, never 01, so no start code can arise except
        // those planted below.
        b = static_cast<uint8_t>(r == 0 ? 0 : 0x30 + r);
    }
    VESParser parser;
    const size_t behind = parser.GetMinimumRemaining();
    const size_t last = bytes.size() - behind - 1;  // the last with more than that behind it
    // 62 lies across offset 64, 127 is the byte before 128, and 192 is 3 * 64. With 75 as the
    // minimum, last is 2924, which has 76 bytes left and is found; 2927 has 73 and is not.
    for (size_t at : {size_t{0}, size_t{62}, size_t{127}, size_t{192}, size_t{300}, size_t{1000}, last, last + 3}) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 1;
    }
    bytes[700] = bytes[701] = 0;  // 00 00 02: no start code
    bytes[702] = 2;
    std::vector<int32_t> expected;
    for (size_t i = 0; i + behind < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) expected.push_back(static_cast<int32_t>(i));
    }
    parser.SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::vector<int32_t> hits;
    while (const uint8_t* p = parser.FindNext()) hits.push_back(static_cast<int32_t>(p - bytes.data()));
    EXPECT_EQ(hits, expected);
    // Eight are planted and only last + 3 is out of reach. The fixed count keeps the test from
    // passing on two equally wrong lists.
    EXPECT_EQ(expected.size(), 7u);
}

TEST(VESParserTest, ParseLoopScanWaitsForTheLongestHeader) {
    // A sequence header with its intra matrix is 76 bytes: a parse loop's
    // scan reports a start code only with all of them behind it.
    VESParser parser;
    EXPECT_EQ(parser.GetMinimumRemaining(), 75u);
    std::vector<uint8_t> bytes(100, 0x11);
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[2] = 1;
    parser.SetBuffer(bytes.data(), 76);
    EXPECT_EQ(parser.FindNext(), bytes.data());
    parser.SetBuffer(bytes.data(), 75);
    EXPECT_EQ(parser.FindNext(), nullptr);
}

}  // namespace
