#include "tests/parser/containers/ss/SSTestSupport.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

namespace SSTest {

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

Bytes Packet(const PacketSpec& spec) {
    Bytes header(spec.stuffing, 0xFF);
    if (spec.std) {
        header.push_back(0x60);  // '01', scale 1, size 0x0020
        header.push_back(0x20);
    }
    if (spec.pts) {
        const bool both = spec.dts.has_value();
        const Bytes pts = PSTest::TimeStampField(both ? 3 : 2, *spec.pts);
        header.insert(header.end(), pts.begin(), pts.end());
        if (both) {
            const Bytes dts = PSTest::TimeStampField(1, *spec.dts);
            header.insert(header.end(), dts.begin(), dts.end());
        }
    } else {
        header.push_back(0x0F);
    }
    Bytes out = {0x00, 0x00, 0x01, spec.streamId};
    const size_t length = spec.unbounded ? 0 : header.size() + spec.payload.size();
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), spec.payload.begin(), spec.payload.end());
    return out;
}

Bytes Append(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace SSTest
