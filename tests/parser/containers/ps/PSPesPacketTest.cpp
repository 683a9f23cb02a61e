/*
 * Checks how PSPesPacket reads PES headers: stream and substream ids, header and packet length,
 * and time stamps. Most inputs come from PSTest builders and are then cut short or changed in one
 * byte, so that a single rule decides the result. Parse can succeed while the packet is not valid
 * or has no usable time stamps, which is why the tests ask for the result, IsValid, HasPTS and
 * HasDTS separately.
 */
#include "parser/containers/ps/PSPesPacket.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using PSTest::Bytes;
using PSTest::PesFields;
using SPL_PS::PSPesPacket;

// One row of the header table. result is what Parse returns and valid what IsValid says
// afterwards; padding is the row where they differ. A packetLength of 0 stands for an unbounded
// packet, and an empty pts or dts means that HasPTS or HasDTS must be false.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    bool strict;
    bool result;
    bool valid;
    uint8_t streamId;
    uint8_t substreamId;
    int32_t headerLength;
    int32_t packetLength;
    std::optional<uint64_t> pts;
    std::optional<uint64_t> dts;
};

Bytes Pes(PesFields fields) { return PSTest::PesPacket(fields); }

// Takes the bytes by value, so the packet passed in stays as it was and can serve several cases.
Bytes WithByte(Bytes bytes, size_t index, uint8_t value) {
    bytes[index] = value;
    return bytes;
}

TEST(PSPesPacketTest, ParsesHeadersAndTheirTimeStamps) {
    // The DTS of the wide packet is one less than this, so that mixing up the two fields would
    // show.
    constexpr uint64_t kMax33 = 0x1FFFFFFFFull;
    const Bytes audio = Pes({0xC0, 48120, std::nullopt, Bytes(20, 0x11)});
    const Bytes video = Pes({0xE0, 48600, 45000, Bytes(20, 0x22)});
    const Bytes wide = Pes({0xE0, kMax33, kMax33 - 1, Bytes(4, 0)});
    const Bytes none = Pes({0xE0, std::nullopt, std::nullopt, Bytes(4, 0)});
    // The header ends at 9 fixed bytes + 5 for the PTS + 3 of stuffing = 17, and the substream id
    // 0x80 is the payload byte found there. Reading it at 14 would hit the stuffing.
    const Bytes ac3 = Pes({0xBD, 1000, std::nullopt, {0x80, 0x02, 0x00, 0x01}, false, 3});
    // Private stream 2 and padding have no optional header: the payload follows the length field
    // at byte 6. The packet lengths are 6 + 3 = 9 here and 6 + 10 = 16 for the padding.
    const Bytes nav = PSTest::PlainPesPacket(0xBF, {0x01, 0x02, 0x03});
    const Bytes padding = PSTest::PlainPesPacket(0xBE, Bytes(10, 0xFF));
    const Bytes ecm = Pes({0xF0, 7, std::nullopt, Bytes(2, 0)});
    // A program stream map whose byte 6 begins '10' reads as a PES header.
    const Bytes map = Bytes{0x00, 0x00, 0x01, 0xBC, 0x00, 0x0A, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    const Bytes mpeg1 = Bytes{0x00, 0x00, 0x01, 0xC0, 0x00, 0x08, 0x21, 0x00, 0x01, 0x00, 0x01, 0xAA, 0xBB, 0xCC};
    const HeaderCase cases[] = {
        {"PTS only", audio, true, true, true, 0xC0, 0, 14, static_cast<int32_t>(audio.size()), 48120, std::nullopt},
        {"PTS and DTS", video, true, true, true, 0xE0, 0, 19, static_cast<int32_t>(video.size()), 48600, 45000},
        {"33-bit values", wide, true, true, true, 0xE0, 0, 19, static_cast<int32_t>(wide.size()), kMax33, kMax33 - 1},
        {"no time stamps", none, true, true, true, 0xE0, 0, 9, static_cast<int32_t>(none.size()), std::nullopt,
         std::nullopt},
        {"private stream 1 substream after stuffing", ac3, true, true, true, 0xBD, 0x80, 17,
         static_cast<int32_t>(ac3.size()), 1000, std::nullopt},
        {"private stream 2: byte 6 is the substream", nav, true, true, true, 0xBF, 0x01, 6, 9, std::nullopt,
         std::nullopt},
        {"padding parses but is not valid", padding, true, true, false, 0xBE, 0, 6, 16, std::nullopt, std::nullopt},
        {"ECM has the optional header", ecm, true, true, true, 0xF0, 0, 14, static_cast<int32_t>(ecm.size()), 7,
         std::nullopt},
        {"map start code with '10'", map, true, true, true, 0xBC, 0, 9, 16, std::nullopt, std::nullopt},
        {"MPEG-1 header refused when strict", mpeg1, true, false, false, 0xC0, 0, 9, 14, std::nullopt, std::nullopt},
        {"unbounded", Pes({0xE0, 90000, std::nullopt, Bytes(3, 0), true}), true, true, true, 0xE0, 0, 14, 0, 90000,
         std::nullopt},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PSPesPacket h;
        EXPECT_EQ(h.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.strict), c.result);
        EXPECT_EQ(h.IsValid(), c.valid);
        // Both ids are compared for the refused row too: the stream id is set before the strict
        // check turns the header down.
        EXPECT_EQ(h.GetStreamId(), c.streamId);
        EXPECT_EQ(h.GetSubstreamId(), c.substreamId);
        // Lengths and time stamps are compared for accepted headers only, so the 9 and 14 in the
        // refused MPEG-1 row are not looked at.
        if (!c.result) {
            continue;
        }
        EXPECT_EQ(h.GetHeaderLength(), c.headerLength);
        EXPECT_EQ(h.GetPacketLength(), c.packetLength);
        EXPECT_EQ(h.HasPTS(), c.pts.has_value());
        EXPECT_EQ(h.HasDTS(), c.dts.has_value());
        if (c.pts) {
            EXPECT_EQ(h.GetPTS(), *c.pts);
        }
        if (c.dts) {
            EXPECT_EQ(h.GetDTS(), *c.dts);
        }
    }
}

TEST(PSPesPacketTest, NonStrictModeAcceptsAnyFlagByte) {
    Bytes bytes = Pes({0xE0, 100, std::nullopt, Bytes(4, 0)});
    // 0x40 begins '01' instead of the '10' that strict mode asks for. The rest of the header is
    // untouched, so the PTS of 100 must still be read in the other mode.
    bytes[6] = 0x40;
    PSPesPacket h;
    EXPECT_FALSE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
    EXPECT_TRUE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
    EXPECT_EQ(h.GetPTS(), 100u);
}

TEST(PSPesPacketTest, RefusesHeadersCutByTheEndOfTheBytes) {
    // 9, 14 or 19 bytes and the header data length must be there.
    struct Case {
        const char* name;
        Bytes bytes;
        // The smallest size that parses. Each case is tried with one byte less, which must fail,
        // and then with exactly this size.
        uint32_t shortBy1;
    };
    PesFields stuffed{0xE0, 1, 2, Bytes(4, 0)};
    // The header data is then 10 bytes of time stamps and 20 of stuffing, so the header needs 9 +
    // 10 + 20 = 39 bytes.
    stuffed.stuffing = 20;
    const Case cases[] = {
        {"no time stamps", Pes({0xE0, std::nullopt, std::nullopt, {}}), 9},
        {"PTS", Pes({0xC0, 1, std::nullopt, {}}), 14},
        {"PTS and DTS", Pes({0xE0, 1, 2, {}}), 19},
        {"header data length", Pes(stuffed), 39},
        {"private stream 2 length field", PSTest::PlainPesPacket(0xBF, {}), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSPesPacket h;
        // Guards the reads below: Parse is told shortBy1 bytes, which must not be more than the
        // buffer holds.
        ASSERT_GE(c.bytes.size(), c.shortBy1);
        EXPECT_FALSE(h.Parse(c.bytes.data(), c.shortBy1 - 1, true));
        EXPECT_FALSE(h.IsValid());
        EXPECT_TRUE(h.Parse(c.bytes.data(), c.shortBy1, true));
    }
    // A PTS_DTS_flags value that announces time stamps the header data
    // cannot hold is refused too when the bytes are not there.
    const Bytes claims = WithByte(Pes({0xE0, std::nullopt, std::nullopt, {}}), 7, 0xC0);
    // The flags in claims ask for 19 bytes while the header data length is 0 and only 9 bytes are
    // there.
    PSPesPacket h;
    EXPECT_FALSE(h.Parse(claims.data(), static_cast<uint32_t>(claims.size()), true));
}

TEST(PSPesPacketTest, RefusesWhatIsNoPESStartCode) {
    const Bytes cases[] = {
        {0x00, 0x00, 0x01, 0xBB, 0x00, 0x00, 0x80, 0x00, 0x00},  // system header
        {0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x80, 0x00, 0x00},
        {0x00, 0x00, 0x02, 0xE0, 0x00, 0x00, 0x80, 0x00, 0x00},
        {0x00, 0x00, 0x01},
    };
    for (const Bytes& bytes : cases) {
        PSPesPacket h;
        EXPECT_FALSE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
        EXPECT_FALSE(h.IsValid());
    }
    // 0xBC and 0xFE are accepted, while 0xBB and 0xFF next to them are refused above.
    EXPECT_TRUE(PSPesPacket::IsPESStartCode(Bytes{0, 0, 1, 0xBC}.data()));
    EXPECT_TRUE(PSPesPacket::IsPESStartCode(Bytes{0, 0, 1, 0xFE}.data()));
    EXPECT_FALSE(PSPesPacket::IsPESStartCode(Bytes{0, 0, 1, 0xBA}.data()));
}

TEST(PSPesPacketTest, TimeStampChecks) {
    // The PTS takes bytes 9 to 13 and the DTS bytes 14 to 18. Byte 16 is thus the third of the
    // DTS, and its lowest bit is a marker.
    const Bytes both = Pes({0xE0, 1234, 1000, {}});
    struct Case {
        const char* name;
        Bytes bytes;
        bool pts;
        bool dts;
    };
    // A PTS of 5 alone is stored as 0x21 in byte 9 and (5 << 1) | 1 = 0x0B in byte 13. 0x31
    // therefore changes just the prefix, and 0x0A just the marker bit.
    const Case cases[] = {
        {"forbidden PTS_DTS_flags 1 stores nothing", WithByte(both, 7, 0x40), false, false},
        {"PTS and DTS with a '0010' PTS prefix", WithByte(both, 9, static_cast<uint8_t>((both[9] & 0x0F) | 0x20)), true,
         true},
        {"a DTS marker bit 0 fails both", WithByte(both, 16, static_cast<uint8_t>(both[16] & 0xFE)), false, false},
        {"PTS alone with a '0011' prefix", WithByte(Pes({0xE0, 5, std::nullopt, {}}), 9, 0x31), false, false},
        {"PTS alone with a marker bit 0", WithByte(Pes({0xE0, 5, std::nullopt, {}}), 13, 0x0A), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSPesPacket h;
        // Bad time stamps do not make Parse fail. They show only in HasPTS and HasDTS, so a caller
        // has to ask those before using a value.
        ASSERT_TRUE(h.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), true));
        EXPECT_EQ(h.HasPTS(), c.pts);
        EXPECT_EQ(h.HasDTS(), c.dts);
    }
}

TEST(PSPesPacketTest, ResetKeepsTheStreamIds) {
    const Bytes ac3 = Pes({0xBD, 1000, std::nullopt, {0x81, 0, 0, 0}});
    PSPesPacket h;
    ASSERT_TRUE(h.Parse(ac3.data(), static_cast<uint32_t>(ac3.size()), true));
    // Reset clears validity, packet length and time stamps, but the ids of the last packet stay
    // readable. Code that reads them must ask IsValid to know whether they belong to a current
    // packet.
    h.Reset();
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.GetStreamId(), 0xBD);
    EXPECT_EQ(h.GetSubstreamId(), 0x81);
    EXPECT_EQ(h.GetPacketLength(), 0);
    EXPECT_FALSE(h.HasPTS());
    // A failed start-code test keeps them too.
    const Bytes junk = {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0};
    EXPECT_FALSE(h.Parse(junk.data(), 9, true));
    EXPECT_EQ(h.GetStreamId(), 0xBD);
}

}  // namespace
