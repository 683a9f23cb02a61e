// The MPEG-1 system-stream tests: by pack headers and by a chain of packets.

#include "parser/containers/ss/SSSystemStreamDescriptor.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/parser/containers/ss/SSTestSupport.h"

#include <gtest/gtest.h>

namespace {

using SSTest::Bytes;

// Each pack is a header and one audio packet, so two packets never lie back to back and a chain of
// packets cannot stand in for missing pack headers. A count of 0 leaves just the 40 bytes of 0x55.
Bytes Packs(int count, const Bytes& pack) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out = SSTest::Append(out, pack);
        out = SSTest::Append(out, SSTest::Packet({.streamId = 0xC0, .pts = 1000u * i, .payload = Bytes(60, 0x22)}));
    }
    return SSTest::Append(out, Bytes(40, 0x55));
}

TEST(SSSystemStreamDescriptorTest, SixPackHeadersMakeASystemStream) {
    const Bytes pack = SSTest::PackHeader(1234, 100);
    for (int count = 0; count <= 8; ++count) {
        SCOPED_TRACE(count);
        const Bytes probe = Packs(count, pack);
        SPL_SS::SSSystemStreamDescriptor d;
        EXPECT_EQ(d.Detect(probe.data(), static_cast<uint32_t>(probe.size())), count >= 6);
        EXPECT_EQ(d.IsDetected(), count >= 6);
    }
    // MPEG-2 pack headers do not count.
    const Bytes mpeg2 = Packs(10, PSTest::PackHeader(1234, 0, 100));
    SPL_SS::SSSystemStreamDescriptor d;
    EXPECT_FALSE(d.Detect(mpeg2.data(), static_cast<uint32_t>(mpeg2.size())));
    EXPECT_FALSE(d.Detect(nullptr, 100));
}

// Packets back to back, with inserted after the packet of index insertAfter.
Bytes Chain(int packets, int insertAfter = -1, const Bytes& inserted = {}) {
    Bytes out = {0x12, 0x34};  // a start that is no packet
    for (int i = 0; i < packets; ++i) {
        // Stuffing and payload vary so that no two packets have the same length: the first three
        // take 107, 118 and 129 bytes. The chain holds only if each packet_length leads to the
        // next start code.
        out = SSTest::Append(out, SSTest::Packet({.streamId = 0xE0, .stuffing = static_cast<uint8_t>(i % 3),
                                                  .payload = Bytes(100 + 10 * i, 0x33)}));
        if (i == insertAfter) {
            out = SSTest::Append(out, inserted);
        }
    }
    return SSTest::Append(out, Bytes(40, 0x55));
}

TEST(SSSystemStreamDescriptorTest, AChainOfFivePacketsMakesASystemStream) {
    struct Case {
        const char* name;
        Bytes probe;
        bool expected;
    };
    // The unbounded packet gives no length to jump by. The 0xB3 start code and the two lead bytes
    // of Chain(4) lie before the next packet and have to be passed over; with the four packets
    // behind them the chain reaches five.
    const Bytes unbounded = SSTest::Append(
        SSTest::Append(SSTest::Packet({.payload = Bytes(50, 0x11), .unbounded = true}), Bytes{0x00, 0x00, 0x01, 0xB3}),
        Chain(4));
    // The chain broken after index 2 still has five packets behind the pack header and fails all
    // the same, so a broken chain is not begun anew further on.
    const Case cases[] = {
        {"five packets", Chain(5), true},
        {"four packets", Chain(4), false},
        {"one byte late after the second", Chain(6, 1, {0x55}), false},
        {"a pack header breaks the chain", Chain(8, 2, SSTest::PackHeader(5, 5)), false},
        {"the break after the fifth packet comes too late", Chain(8, 4, SSTest::PackHeader(5, 5)), true},
        {"an unbounded packet is followed by the next packet header", unbounded, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPL_SS::SSSystemStreamDescriptor d;
        EXPECT_EQ(d.DetectPacketChain(c.probe.data(), static_cast<uint32_t>(c.probe.size())), c.expected);
        EXPECT_EQ(d.IsDetected(), c.expected);
    }
}

}  // namespace
