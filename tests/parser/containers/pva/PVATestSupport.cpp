/*
 * Packs the fields of a PVA packet byte by byte, high bytes first, and checks nothing, so the
 * tests can also build packets whose length field contradicts their content.
 */
#include "tests/parser/containers/pva/PVATestSupport.h"

namespace PVATest {

Bytes Packet(uint8_t streamId, uint8_t counter, std::optional<uint32_t> pts, const Bytes& payload,
             std::optional<uint16_t> length) {
    const size_t counted = (pts ? 4 : 0) + payload.size();
    // Without a given length the count is cut to 16 bits, so PTS and payload together must stay
    // below 65536 bytes.
    const uint16_t field = length ? *length : static_cast<uint16_t>(counted);
    Bytes out = {0x41, 0x56, streamId, counter, 0x55, static_cast<uint8_t>(pts ? 0x10 : 0x00),
                 static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field)};
    if (pts) {
        out.push_back(static_cast<uint8_t>(*pts >> 24));
        out.push_back(static_cast<uint8_t>(*pts >> 16));
        out.push_back(static_cast<uint8_t>(*pts >> 8));
        out.push_back(static_cast<uint8_t>(*pts));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace PVATest
