#pragma once
// Takes the PES payloads of one elementary stream out of a committed
// transport or program stream, as the containers will hand them to the
// audio parsers: each payload piece with whether it starts a packet. A small
// test helper, not a demultiplexer: it trusts the well-formed files ffmpeg
// writes and checks only what keeps it inside the bytes.

#include <cstdint>
#include <vector>

namespace PesPayloads {

struct Piece {
    uint64_t position = 0;  // file position of the piece's first byte
    bool packetStart = false;
    std::vector<uint8_t> bytes;
};

// The payload pieces of PID pid, one per transport packet (188- or 192-byte
// packets, told apart from the file). The first piece of each PES packet
// comes without its PES header.
std::vector<Piece> FromTransportStream(const std::vector<uint8_t>& file, uint32_t pid);

// The whole payload of each PES packet of stream_id (and, for private
// stream 1, of the substream whose id is the payload's first byte, which
// stays in the payload) in an MPEG-2 program stream.
std::vector<Piece> FromProgramStream(const std::vector<uint8_t>& file, uint8_t streamId, int substreamId = -1);

// Pieces joined into one payload per PES packet.
std::vector<Piece> JoinPackets(const std::vector<Piece>& pieces);

}  // namespace PesPayloads
