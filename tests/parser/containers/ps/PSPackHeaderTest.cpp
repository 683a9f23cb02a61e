/*
 * Checks PSPackHeader against bytes built by PSTest::PackHeader and against a few written out by
 * hand. Whole headers must give back their SCR and mux rate; a cleared marker bit, a foreign start
 * code, an MPEG-1 layout or missing bytes must lead to refusal. A refused Parse still leaves the
 * fields it had read by then, and the marker test pins those values down.
 */
#include "parser/containers/ps/PSPackHeader.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using PSTest::Bytes;
using SPL_PS::PSPackHeader;

TEST(PSPackHeaderTest, ReadsSCRAndMuxRate) {
    struct Case {
        uint64_t scr;
        uint16_t ext;
        uint32_t rate;
    };
    // 0x1FFFFFFFF is the largest 33-bit SCR base and 0x3FFFFF the largest 22-bit mux rate.
    // 0x100000000 has bit 32 alone, so a base cut to 32 bits would come back as 0.
    const Case cases[] = {{0, 0, 0}, {45000, 123, 25200}, {0x1FFFFFFFFull, 299, 0x3FFFFF}, {0x100000000ull, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scr);
        const Bytes bytes = PSTest::PackHeader(c.scr, c.ext, c.rate, 2);
        PSPackHeader h;
        ASSERT_TRUE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_TRUE(h.IsValid());
        EXPECT_EQ(h.GetSCRBase(), c.scr);
        EXPECT_EQ(h.GetSCRExtension(), c.ext);
        EXPECT_EQ(h.GetProgramMuxRate(), c.rate);
        // For 45000 with extension 123 this is 45000 * 300 + 123 = 13500123.
        EXPECT_EQ(h.GetSCR27MHz(), c.scr * 300 + c.ext);
    }
}

TEST(PSPackHeaderTest, EveryMarkerBitIsCheckedAndTheFieldsBeforeItStay) {
    constexpr uint64_t kSCR = 0x123456789ull;
    const Bytes good = PSTest::PackHeader(kSCR, 200, 12345);
    struct Marker {
        size_t byte;
        uint8_t bit;
        // The fields as far as they were read before the marker.
        uint64_t scr;
        uint16_t ext;
        uint32_t rate;
    };
    // The SCR base comes in pieces of 3, 15 and 15 bits, each closed by a marker. For 0x123456789
    // the first marker leaves 0x100000000, the second 0x123450000 and the third the whole value.
    const Marker markers[] = {
        {4, 0x04, kSCR & (uint64_t{7} << 30), 0, 0},
        {6, 0x04, kSCR & ~uint64_t{0x7FFF}, 0, 0},
        {8, 0x04, kSCR, 0, 0},
        {9, 0x01, kSCR, 200, 0},
        {12, 0x02, kSCR, 200, 12345},
        {12, 0x01, kSCR, 200, 12345},
    };
    for (const Marker& m : markers) {
        SCOPED_TRACE(testing::Message() << "byte " << m.byte << " bit " << int{m.bit});
        Bytes bytes = good;
        bytes[m.byte] &= static_cast<uint8_t>(~m.bit);
        // With its stuffing, and cut right behind its last marker bit.
        for (const uint32_t size : {static_cast<uint32_t>(bytes.size()), PSPackHeader::kFixedSize}) {
            PSPackHeader h;
            EXPECT_FALSE(h.Parse(bytes.data(), size));
            EXPECT_FALSE(h.IsValid());
            EXPECT_EQ(h.GetSCRBase(), m.scr);
            EXPECT_EQ(h.GetSCRExtension(), m.ext);
            EXPECT_EQ(h.GetProgramMuxRate(), m.rate);
        }
    }
}

TEST(PSPackHeaderTest, MPEG1PackIsNoMPEG2Pack) {
    // MPEG-1 pack headers begin '0010' in byte 4.
    const Bytes mpeg1 = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01, 0x00, 0x00};
    EXPECT_FALSE(PSPackHeader::IsPackStart(mpeg1.data()));
    PSPackHeader h;
    EXPECT_FALSE(h.Parse(mpeg1.data(), static_cast<uint32_t>(mpeg1.size())));
    EXPECT_TRUE(PSPackHeader::IsPackStart(PSTest::PackHeader(0, 0, 0).data()));
    // 0x44 would do as byte 4 of an MPEG-2 pack, so the refusal must come from the 0xBB.
    const Bytes system = {0x00, 0x00, 0x01, 0xBB, 0x44};
    EXPECT_FALSE(PSPackHeader::IsPackStart(system.data()));
}

TEST(PSPackHeaderTest, AHeaderCutShortIsRefused) {
    const Bytes bytes = PSTest::PackHeader(90000, 0, 25200);
    // One object takes all four calls, so the last also shows that earlier refusals do not spoil a
    // later Parse. 13 bytes are enough: the 14th, with the stuffing length, is not needed.
    PSPackHeader h;
    EXPECT_FALSE(h.Parse(bytes.data(), 12));
    EXPECT_FALSE(h.Parse(bytes.data(), 4));
    EXPECT_FALSE(h.Parse(nullptr, 14));
    EXPECT_TRUE(h.Parse(bytes.data(), 13));
    EXPECT_EQ(h.GetSCRBase(), 90000u);
}

}  // namespace
