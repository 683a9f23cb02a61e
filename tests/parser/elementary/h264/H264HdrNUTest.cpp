/*
 * Checks how the shared NAL unit header parser and its access unit delimiter and filler variants
 * accept or refuse a byte buffer, and how two helpers find start codes. Small hand-built units go
 * through Parse, and the tests then read back the return value, IsValid and the decoded header
 * fields. Several tests reuse one parser object for good and bad input, so they also show that a
 * failed parse replaces the earlier result.
 */
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrFiller.h"
#include "parser/elementary/h264/H264HdrNU.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SPL_H264;

namespace {

// The three bytes after the header only give it a body: 8 bytes in all with the long start code, 7
// with the short one.
std::vector<uint8_t> Unit(uint8_t headerByte, bool shortStartCode = false) {
    std::vector<uint8_t> out = shortStartCode ? std::vector<uint8_t>{0, 0, 1} : std::vector<uint8_t>{0, 0, 0, 1};
    out.push_back(headerByte);
    out.insert(out.end(), {0x80, 0, 0});
    return out;
}

}  // namespace

TEST(H264HdrNUTest, AcceptsTheNalUnitTypesOfTheStandard) {
    for (uint8_t type = 0; type < 32; ++type) {
        H264HdrNU nu;
        // 0x60 leaves the forbidden bit clear and sets nal_ref_idc to 3; the low five bits carry
        // the type.
        const auto bytes = Unit(static_cast<uint8_t>(0x60 | type));
        // Types 1 to 15, 19 and 20 pass. The header fields are filled in for a refused type too,
        // which the last two checks rely on.
        const bool expected = type != 0 && !(type >= 16 && type <= 18) && type <= 20;
        EXPECT_EQ(nu.Parse(bytes.data(), static_cast<int32_t>(bytes.size())), expected) << int(type);
        EXPECT_EQ(nu.IsValid(), expected);
        EXPECT_EQ(nu.nal_unit_type, type);
        EXPECT_EQ(nu.nal_ref_idc, 3);
    }
}

TEST(H264HdrNUTest, StartCodeLengthAndForbiddenBit) {
    H264HdrNU nu;
    auto four = Unit(0x41);
    ASSERT_TRUE(nu.Parse(four.data(), static_cast<int32_t>(four.size())));
    EXPECT_EQ(nu.startCodeLength, 4);
    auto three = Unit(0x41, true);
    ASSERT_TRUE(nu.Parse(three.data(), static_cast<int32_t>(three.size())));
    EXPECT_EQ(nu.startCodeLength, 3);
    EXPECT_EQ(nu.nal_ref_idc, 2);

    // 0xC1 is 1 10 00001 in bits: forbidden bit set, nal_ref_idc 2, type 1. Type 1 passes
    // elsewhere, so the first bit alone causes the refusal.
    auto forbidden = Unit(0xC1);
    EXPECT_FALSE(nu.Parse(forbidden.data(), static_cast<int32_t>(forbidden.size())));
    EXPECT_FALSE(nu.IsValid());

    const std::vector<uint8_t> noStartCode = {0, 1, 0, 1, 0x41};
    EXPECT_FALSE(nu.Parse(noStartCode.data(), 5));
    EXPECT_EQ(nu.startCodeLength, 0);
}

TEST(H264HdrNUTest, NeverReadsPastTheGivenBytes) {
    // A start code without its NAL header byte is no start code.
    const std::vector<uint8_t> cut = {0, 0, 0, 1};
    H264HdrNU nu;
    EXPECT_FALSE(nu.Parse(cut.data(), 4));
    EXPECT_FALSE(nu.Parse(cut.data(), 3));
    EXPECT_FALSE(nu.Parse(nullptr, 10));
    // One byte in, the buffer reads 00 00 01 with no header behind it.
    EXPECT_EQ(StartCodeLength(cut.data() + 1, 3), 0);
    const std::vector<uint8_t> shortCode = {0, 0, 1, 0x09};
    EXPECT_EQ(StartCodeLength(shortCode.data(), 4), 3);
}

TEST(H264HdrNUTest, AccessUnitDelimiterAndFiller) {
    auto aud = Unit(0x09);
    auto filler = Unit(0x0C, true);
    H264HdrAccessUD delimiter;
    H264HdrFiller fill;
    EXPECT_TRUE(delimiter.Parse(aud.data(), static_cast<int32_t>(aud.size())));
    EXPECT_EQ(delimiter.startCodeLength, 4);
    EXPECT_FALSE(delimiter.Parse(filler.data(), static_cast<int32_t>(filler.size())));
    EXPECT_FALSE(delimiter.IsValid());
    EXPECT_TRUE(fill.Parse(filler.data(), static_cast<int32_t>(filler.size())));
    EXPECT_EQ(fill.startCodeLength, 3);
    EXPECT_FALSE(fill.Parse(aud.data(), static_cast<int32_t>(aud.size())));
}

TEST(H264HdrNUTest, StartCodePrefixAnywhereInTheBytes) {
    const struct {
        std::vector<uint8_t> bytes;
        bool found;
    } cases[] = {
        {{}, false},
        {{0, 0}, false},
        {{0, 0, 1}, true},
        {{0, 0, 0, 1}, true},
        {{0x55, 0, 0, 1}, true},
        {{0, 0, 3, 1}, false},
        {{0, 1, 0, 0, 2, 0, 0}, false},
        {{9, 9, 9, 9, 9, 0, 0, 1, 9}, true},
        {{0, 5, 0, 0, 5, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasStartCodePrefix(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.found)
            << testing::PrintToString(c.bytes);
    }
    // The same bytes are found in the table above; a length of 2 puts the closing 01 out of reach.
    const std::vector<uint8_t> prefix = {0, 0, 1};
    EXPECT_FALSE(HasStartCodePrefix(prefix.data(), 2));
}
