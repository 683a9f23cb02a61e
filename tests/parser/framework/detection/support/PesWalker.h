#pragma once
// Takes the PES packets out of the committed test streams, as the
// containers will hand them to stream detection: MPEG-2 program streams,
// MPEG-1 system streams (their own packet header form) and transport
// streams by PID. A test helper, not a demultiplexer: it trusts the
// well-formed files ffmpeg writes and checks only what keeps it inside the
// bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PesWalker {

// One PES packet of a program or system stream, whole.
struct Packet {
    uint64_t position = 0;  // file position of the start code
    uint8_t streamId = 0;
    size_t headerLength = 0;  // bytes from the start code to the payload
    std::vector<uint8_t> bytes;  // the packet from its start code

    const uint8_t* Payload() const { return bytes.data() + headerLength; }
    size_t PayloadSize() const { return bytes.size() - headerLength; }
    uint64_t PayloadPosition() const { return position + headerLength; }
    // First payload byte (the substream id of a private stream 1), or -1.
    int FirstPayloadByte() const { return PayloadSize() > 0 ? Payload()[0] : -1; }
};

// A payload piece as a container hands it on.
struct Piece {
    uint64_t position = 0;  // file position of the first byte
    bool packetStart = false;
    uint8_t streamId = 0;
    std::vector<uint8_t> bytes;
};

// The PES packets of an MPEG-2 program stream or an MPEG-1 system stream
// (told apart by each pack header), in file order; pack and system
// headers are passed over.
std::vector<Packet> ProgramStreamPackets(const std::vector<uint8_t>& file);

// The packets of one stream_id; for a private stream 1 optionally only
// those whose first payload byte is substreamId.
std::vector<Packet> PacketsOf(const std::vector<Packet>& packets, uint8_t streamId, int substreamId = -1);

// Each packet's payload as one piece; with a chunk size, the payload cut
// into pieces of at most that many bytes (the first one marked as the
// packet start), as a parse loop's input boundaries cut it.
std::vector<Piece> PayloadPieces(const std::vector<Packet>& packets, size_t chunk = 0);

// The payload pieces of one PID of a 188- or 192-byte transport stream,
// one per transport packet; a piece that starts a PES packet comes without
// its PES header and carries the header's stream_id.
std::vector<Piece> TransportStreamPieces(const std::vector<uint8_t>& file, uint32_t pid);

// The same, with the PES header left in front of each packet's first
// piece: what a transport-stream PID hands its program-stream code.
std::vector<Piece> TransportStreamPesPieces(const std::vector<uint8_t>& file, uint32_t pid);

// How many packets ffprobe counted for stream index in NAME.probe.csv.
size_t ProbePacketCount(const std::string& name, int streamIndex);

}  // namespace PesWalker
