#pragma once
// Builders of hand-made MPEG-1 system-stream headers for the system-stream
// tests.

#include <cstdint>
#include <optional>
#include <vector>

namespace SSTest {

using Bytes = std::vector<uint8_t>;

// An MPEG-1 pack header (12 bytes) with every marker bit set.
Bytes PackHeader(uint64_t scr, uint32_t muxRate);

struct PacketFields {
    uint8_t streamId = 0xE0;
    uint8_t stuffing = 0;           // 0xFF bytes after packet_length
    bool std = false;               // STD_buffer_scale and STD_buffer_size
    std::optional<uint64_t> pts = std::nullopt;
    std::optional<uint64_t> dts = std::nullopt;  // written only with a PTS
    Bytes payload;
    bool unbounded = false;         // packet_length 0
};
// An MPEG-1 packet: the 0x0F byte when it has no time stamps.
Bytes Packet(const PacketFields& fields);

// A stream of packs: each pack is a pack header followed by the packets
// given for it.
Bytes Append(Bytes a, const Bytes& b);

}  // namespace SSTest
