/*
 * Builds MPEG-1 pack headers and packets byte by byte, so that a test knows where each field lies
 * and can spoil a single one. A packet's optional fields are gathered first, because packet_length
 * stands in front of them and counts them together with the payload.
 */
#include "tests/parser/containers/ss/SSTestSupport.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

namespace SSTest {

// The 33 SCR bits are split 3, 15 and 15, each part followed by a marker. SCR 1000 gives 0x21,
// 0x00, 0x01, 0x07, 0xD1; bits beyond a field's width are dropped.
Bytes PackHeader(uint64_t scr, uint32_t muxRate) {
    return {0x00,
            0x00,
            0x01,
            0xBA,
            static_cast<uint8_t>(0x20 | ((scr >> 30) & 7) << 1 | 1),
            static_cast<uint8_t>(scr >> 22),
            static_cast<uint8_t>(((scr >> 15) & 0x7F) << 1 | 1),
            static_cast<uint8_t>(scr >> 7),
            static_cast<uint8_t>((scr & 0x7F) << 1 | 1),
            static_cast<uint8_t>(0x80 | ((muxRate >> 15) & 0x7F)),
            static_cast<uint8_t>(muxRate >> 7),
            static_cast<uint8_t>((muxRate & 0x7F) << 1 | 1)};
}

Bytes Packet(const PacketFields& fields) {
    Bytes header(fields.stuffing, 0xFF);
    if (fields.std) {
        header.push_back(0x60);  // '01', scale 1, size 0x0020
        header.push_back(0x20);
    }
    if (fields.pts) {
        // Prefix 3 announces that a DTS follows, 2 a PTS alone; the DTS itself carries prefix 1.
        const bool both = fields.dts.has_value();
        const Bytes pts = PSTest::TimeStampField(both ? 3 : 2, *fields.pts);
        header.insert(header.end(), pts.begin(), pts.end());
        if (both) {
            const Bytes dts = PSTest::TimeStampField(1, *fields.dts);
            header.insert(header.end(), dts.begin(), dts.end());
        }
    } else {
        header.push_back(0x0F);
    }
    Bytes out = {0x00, 0x00, 0x01, fields.streamId};
    // A PTS with 40 payload bytes gives 45. The field has 16 bits, so header and payload together
    // must stay within 65535.
    const size_t length = fields.unbounded ? 0 : header.size() + fields.payload.size();
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), fields.payload.begin(), fields.payload.end());
    return out;
}

Bytes Append(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace SSTest
