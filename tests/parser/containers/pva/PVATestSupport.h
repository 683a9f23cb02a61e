#pragma once
// Builder of hand-made PVA packets for the PVA tests.

#include <cstdint>
#include <optional>
#include <vector>

namespace PVATest {

using Bytes = std::vector<uint8_t>;

// A PVA packet: "AV", the stream id, the counter, the PTS flag and, for a
// video packet with a PTS, the 4 PTS bytes, then the payload. length counts
// the PTS and the payload unless given.
Bytes Packet(uint8_t streamId, uint8_t counter, std::optional<uint32_t> pts, const Bytes& payload,
             std::optional<uint16_t> length = std::nullopt);

}  // namespace PVATest
