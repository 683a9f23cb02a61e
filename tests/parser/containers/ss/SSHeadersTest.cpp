// The MPEG-1 pack and packet headers, the consumer that tries them at each
// start code, and the end-of-packet search.

#include "parser/containers/ss/SSHdrPack.h"
#include "parser/containers/ss/SSHdrPacket.h"
#include "parser/containers/ss/SSPacketStart.h"
#include "parser/containers/ss/SSParserConsumer.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ss/SSTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using SSTest::Bytes;

// Lengthens b with 0x55 to at least the given size and never shortens it, since the larger of the
// two sizes is taken. The padding holds neither 0 nor 1, so no start code can arise in it.
Bytes Padded(Bytes b, size_t to = 64) {
    b.resize(std::max(b.size(), to), 0x55);
    return b;
}

TEST(SSHdrPackTest, ReadsTheClockReferenceAndMuxRate) {
    const uint64_t scr = (uint64_t{1} << 32) | 0x12345678;  // bit 32 set
    // SCR >> 30 is 4 here, so byte 4 becomes 0x29, and mux_rate 0x2A5F3 is spread over bytes 9 to
    // 11 as 0x85, 0x4B and 0xE7. An SCR kept in 32 bits would come back as 0x12345678.
    const Bytes b = SSTest::PackHeader(scr, 0x2A5F3);
    SPL_SS::SSHdrPack pack;
    ASSERT_TRUE(SPL_SS::SSHdrPack::IsPackStart(b.data()));
    ASSERT_TRUE(pack.Parse(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_TRUE(pack.IsValid());
    EXPECT_EQ(pack.GetSystemClockReference(), scr);
    EXPECT_EQ(pack.GetMuxRate(), 0x2A5F3u);
}

TEST(SSHdrPackTest, RefusesWhatIsNoMPEG1PackHeader) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes marker4 = SSTest::PackHeader(1000, 100);
    // Clearing bit 0 turns byte 4 from 0x21 into 0x20. The '0010' prefix and the SCR bits stay as
    // they were, so the marker alone is wrong; bytes 6 and 8 are treated alike.
    marker4[4] &= 0xFE;
    Bytes marker6 = SSTest::PackHeader(1000, 100);
    marker6[6] &= 0xFE;
    Bytes marker8 = SSTest::PackHeader(1000, 100);
    marker8[8] &= 0xFE;
    Bytes cut = SSTest::PackHeader(1000, 100);
    cut.pop_back();
    const Case cases[] = {
        {"an MPEG-2 pack header", PSTest::PackHeader(1000, 0, 100)},
        {"marker after SCR[32..30]", marker4},
        {"marker after SCR[29..15]", marker6},
        {"marker after SCR[14..0]", marker8},
        {"cut after 11 bytes", cut},
        {"a system header", PSTest::SystemHeader(100, 1, 1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that IsValid cannot be left over from another header.
        SPL_SS::SSHdrPack pack;
        EXPECT_FALSE(pack.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_FALSE(pack.IsValid());
    }
    // With mux_rate 100, byte 9 goes from 0x80 to 0x00 and byte 11 from 0xC9 to 0xC8, and the
    // header must still be accepted.
    Bytes muxMarkers = SSTest::PackHeader(1000, 100);
    muxMarkers[9] &= 0x7F;  // the markers around mux_rate are not checked
    muxMarkers[11] &= 0xFE;
    SPL_SS::SSHdrPack pack;
    EXPECT_TRUE(pack.Parse(muxMarkers.data(), static_cast<uint32_t>(muxMarkers.size())));
}

// One packet and what Parse should make of it. headerLength counts from the start code, so it
// includes the 6 bytes up to the end of packet_length. Refused cases leave it and the time stamps
// at their defaults, which are then not looked at.
struct PacketCase {
    const char* name;
    Bytes bytes;
    bool accepted;
    int32_t headerLength = 0;
    std::optional<uint64_t> pts = std::nullopt;
    std::optional<uint64_t> dts = std::nullopt;
};

Bytes Raw(std::initializer_list<uint8_t> head, size_t padTo = 64) { return Padded(Bytes(head), padTo); }

TEST(SSHdrPacketTest, StuffingSTDFieldsAndTimeStamps) {
    const uint64_t big = (uint64_t{1} << 32) + 5;
    // The lengths add up from 6 bytes of start code and packet_length, the stuffing, 2 STD bytes,
    // and either 5 bytes for each time stamp or the single 0x0F: 16 stuffing bytes without a time
    // stamp give 6 + 16 + 1 = 23. The unbounded 0x1F case expects 6, so that byte is not counted
    // as header. 16 stuffing bytes are accepted and 17 are not.
    const PacketCase cases[] = {
        {"three stuffing bytes, STD fields and a PTS",
         SSTest::Packet({.streamId = 0xC0, .stuffing = 3, .std = true, .pts = 90000, .payload = Bytes(20, 1)}), true,
         6 + 3 + 2 + 5, 90000},
        {"0x0F: no time stamps", SSTest::Packet({.payload = Bytes(40, 1)}), true, 7},
        {"PTS and DTS", SSTest::Packet({.pts = 7200, .dts = 3600, .payload = Bytes(40, 1)}), true, 16, 7200, 3600},
        {"a PTS with bit 32 set is kept whole", SSTest::Packet({.pts = big, .payload = Bytes(40, 1)}), true, 11, big},
        {"16 stuffing bytes", SSTest::Packet({.stuffing = 16, .payload = Bytes(40, 1)}), true, 23},
        {"0x1F in an unbounded packet", Raw({0, 0, 1, 0xE0, 0x00, 0x00, 0x1F}), true, 6},
        {"0x1F in a bounded packet", Raw({0, 0, 1, 0xE0, 0x00, 100, 0x1F}), false},
        {"17 stuffing bytes", SSTest::Packet({.stuffing = 17, .payload = Bytes(40, 1)}), false},
        {"PTS marker 0", Raw({0, 0, 1, 0xE0, 0x00, 40, 0x21, 0x00, 0x00, 0x00, 0x01}), false},
        {"DTS prefix not '0001'",
         Raw({0, 0, 1, 0xE0, 0x00, 40, 0x31, 0x00, 0x01, 0x00, 0x01, 0x21, 0x00, 0x01, 0x00, 0x01}), false},
        {"a packet of its header alone", SSTest::Packet({.pts = 1, .payload = {}}), true, 11, 1},
        {"not a packet start code", Raw({0, 0, 1, 0xB3, 0x00, 40, 0x0F}), false},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPL_SS::SSHdrPacket h;
        ASSERT_EQ(h.Parse(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.accepted);
        EXPECT_EQ(h.IsValid(), c.accepted);
        if (!c.accepted) {
            continue;
        }
        EXPECT_EQ(h.GetHeaderLength(), c.headerLength);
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

TEST(SSHdrPacketTest, EveryFieldMustLieWithinTheBytesGiven) {
    // Each header cut one byte short of what it reads is refused; given
    // whole, it is accepted.
    const Bytes headers[] = {
        SSTest::Packet({.stuffing = 5, .std = true, .pts = 1, .dts = 1, .payload = {}, .unbounded = true}),
        SSTest::Packet({.stuffing = 16, .pts = 1, .payload = {}, .unbounded = true}),
        SSTest::Packet({.std = true, .payload = {}, .unbounded = true}),
    };
    // These packets are unbounded and end with their header, so only the size given can refuse
    // them. The first is 6 + 5 + 2 + 5 + 5 = 23 bytes long. One object parses every size, so the
    // failures before it must not spoil the last, whole parse.
    for (const Bytes& b : headers) {
        SPL_SS::SSHdrPacket h;
        for (uint32_t size = 0; size < b.size(); ++size) {
            EXPECT_FALSE(h.Parse(b.data(), size)) << "with " << size << " of " << b.size() << " bytes";
        }
        EXPECT_TRUE(h.Parse(b.data(), static_cast<uint32_t>(b.size())));
        EXPECT_EQ(h.GetHeaderLength(), static_cast<int32_t>(b.size()));
    }
    // Stuffing that runs to the end of the bytes is no header.
    const Bytes stuffing = {0, 0, 1, 0xE0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Four 0xFF bytes are well under the 16 allowed; what is missing is the byte that ends the
    // stuffing.
    SPL_SS::SSHdrPacket h;
    EXPECT_FALSE(h.Parse(stuffing.data(), static_cast<uint32_t>(stuffing.size())));
}

TEST(SSHdrPacketTest, TheHeaderMustFitInItsPacket) {
    // packet_length 4 cannot hold the 5 PTS bytes behind it.
    const Bytes b = Raw({0, 0, 1, 0xE0, 0x00, 0x04, 0x21, 0x00, 0x01, 0x00, 0x01});
    // The header would end at byte 11 but the packet ends at 6 + 4 = 10. All 64 bytes are there,
    // so it is packet_length that refuses it.
    SPL_SS::SSHdrPacket h;
    EXPECT_FALSE(h.Parse(b.data(), static_cast<uint32_t>(b.size())));
    const Bytes fits = Raw({0, 0, 1, 0xE0, 0x00, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01});
    EXPECT_TRUE(h.Parse(fits.data(), static_cast<uint32_t>(fits.size())));
    // GetPacketLength counts the 6 bytes in front as well, so the field value 5 gives 11 and the
    // packet is all header.
    EXPECT_EQ(h.GetPacketLength(), 11);
    EXPECT_EQ(h.GetHeaderLength(), 11);
}

TEST(SSParserConsumerTest, TriesPackPacketAndSystemHeaderInThatOrder) {
    SPL_SS::SSParserConsumer consumer;
    const Bytes pack = Padded(SSTest::PackHeader(3000, 50));
    const Bytes packet = Padded(SSTest::Packet({.streamId = 0xC0, .pts = 42, .payload = Bytes(40, 1)}));
    const Bytes system = Padded(PSTest::SystemHeader(1000, 1, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}}));
    const Bytes mpeg2Pack = Padded(PSTest::PackHeader(3000, 0, 50));

    auto* e1 = consumer.OnHeader(100, pack.data(), static_cast<int32_t>(pack.size()));
    ASSERT_NE(dynamic_cast<SPL_SS::PackEvent*>(e1), nullptr);
    EXPECT_EQ(e1->GetPosition(), 100u);
    // The event spans all 64 bytes handed to OnHeader, not the 12 of the pack header itself.
    EXPECT_EQ(e1->GetSize(), pack.size());
    EXPECT_EQ(dynamic_cast<SPL_SS::PackEvent*>(e1)->GetHeader()->GetSystemClockReference(), 3000u);

    auto* e2 = dynamic_cast<SPL_SS::PacketEvent*>(consumer.OnHeader(200, packet.data(), 64));
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->GetHeader()->GetStreamId(), 0xC0);
    EXPECT_EQ(e2->GetHeader()->GetPTS(), 42u);

    auto* e3 = dynamic_cast<SPL_SS::SystemHeaderEvent*>(consumer.OnHeader(300, system.data(), 64));
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->GetHeader()->GetEntries().size(), 2u);

    // None of the three header types takes an MPEG-2 pack, so there is no event; a size of 0 and a
    // null pointer give the same answer.
    EXPECT_EQ(consumer.OnHeader(400, mpeg2Pack.data(), 64), nullptr);
    EXPECT_EQ(consumer.OnHeader(400, pack.data(), 0), nullptr);
    EXPECT_EQ(consumer.OnHeader(400, nullptr, 64), nullptr);
}

TEST(SSPacketStartTest, FindsTheFirstPacketStartOrMPEG1PackStart) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t expected;
    };
    // The expected value is the offset of the start code's first zero, or -1. A pack start is
    // decided by the byte behind 0xBA, where 0x21 begins an MPEG-1 header and 0x44 an MPEG-2 one,
    // so without that byte the search cannot accept it yet.
    const Case cases[] = {
        {"nothing", Bytes(50, 0x55), -1},
        {"fewer than 4 bytes", {0x00, 0x00, 0x01}, -1},
        {"packet start", {0x11, 0x00, 0x00, 0x01, 0xC0, 0x00}, 1},
        {"MPEG-1 pack start", {0x22, 0x00, 0x00, 0x01, 0xBA, 0x21, 0x00}, 1},
        {"MPEG-2 pack start is none", {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00}, -1},
        {"system header is none", {0x00, 0x00, 0x01, 0xBB, 0x00, 0x00}, -1},
        {"end code is none", {0x00, 0x00, 0x01, 0xB9, 0x00, 0x00}, -1},
        {"pack start in the last four bytes", {0x55, 0x00, 0x00, 0x01, 0xBA}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SPL_SS::FindNextPacketStart(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.expected);
    }
    // These four bytes may still turn out to be an MPEG-1 pack start once the next byte arrives,
    // so all of them are undecided. Otherwise the tail is 3 bytes, the longest unfinished part of
    // a 4-byte start code.
    EXPECT_EQ(SPL_SS::UndecidedTailSize(Bytes{0x55, 0x00, 0x00, 0x01, 0xBA}.data(), 5), 4u);
    EXPECT_EQ(SPL_SS::UndecidedTailSize(Bytes(10, 0x55).data(), 10), 3u);
}

}  // namespace
