/*
 * Cuts the payload of one elementary stream out of a transport or program stream held in memory.
 * Both walkers step through the file packet by packet, let PesHeaderLength measure the PES header
 * at a packet start, and return pieces in file order with their offsets. Transport pieces can then
 * go through JoinPackets, which relies on that order and on packetStart to rebuild whole packets.
 */
#include "tests/parser/elementary/support/PesPayloads.h"

#include <cstddef>

namespace PesPayloads {

namespace {

// The PES header length (from its start code) when it fits in size bytes; 0 otherwise.
size_t PesHeaderLength(const uint8_t* p, size_t size) {
    // Nine bytes must be present before p[8], the count of header bytes after it, can be used:
    // p[8] = 5 makes the header 14 bytes long.
    if (size < 9 || p[0] != 0 || p[1] != 0 || p[2] != 1) {
        return 0;
    }
    const size_t length = 9 + size_t{p[8]};
    return length <= size ? length : 0;
}

}  // namespace

std::vector<Piece> FromTransportStream(const std::vector<uint8_t>& file, uint32_t pid) {
    // A 192-byte packet has four bytes before its 0x47, so sync bytes show at 4 and 196; the size
    // test keeps index 196 inside the file.
    const size_t stride = (file.size() > 196 && file[4] == 0x47 && file[196] == 0x47) ? 192 : 188;
    const size_t prefix = stride - 188;
    std::vector<Piece> pieces;
    for (size_t at = 0; at + stride <= file.size(); at += stride) {
        const uint8_t* p = file.data() + at + prefix;
        if (p[0] != 0x47 || ((p[1] & 0x1Fu) << 8 | p[2]) != pid) {
            continue;
        }
        const bool start = (p[1] & 0x40) != 0;
        const uint8_t control = (p[3] >> 4) & 3;
        size_t offset = 4;
        // Bit 2 marks an adaptation field. Its length byte and that many more bytes precede the
        // payload, so p[4] = 7 moves offset from 4 to 12.
        if (control & 2) {
            offset += 1 + size_t{p[4]};
        }
        if (!(control & 1) || offset >= 188) {
            continue;
        }
        Piece piece;
        piece.packetStart = start;
        if (start) {
            const size_t header = PesHeaderLength(p + offset, 188 - offset);
            if (header == 0) {
                continue;
            }
            offset += header;
        }
        piece.position = at + prefix + offset;
        piece.bytes.assign(p + offset, p + 188);
        if (!start && pieces.empty()) {
            continue;  // the stream starts mid-packet
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<Piece> FromProgramStream(const std::vector<uint8_t>& file, uint8_t streamId, int substreamId) {
    std::vector<Piece> pieces;
    size_t at = 0;
    while (at + 6 <= file.size()) {
        const uint8_t* p = file.data() + at;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
            ++at;
            continue;
        }
        const uint8_t code = p[3];
        if (code == 0xB9) {
            break;
        }
        if (code == 0xBA) {  // MPEG-2 pack header and its stuffing
            if (at + 14 > file.size()) {
                break;
            }
            at += 14 + (p[13] & 7u);
            continue;
        }
        const size_t length = size_t{p[4]} << 8 | p[5];
        // The length field counts from behind these six bytes: at = 100 with length bytes 0x01
        // 0x02 ends at 100 + 6 + 258 = 364.
        const size_t end = at + 6 + length;
        if (end > file.size()) {
            break;
        }
        if (code == streamId) {
            const size_t header = PesHeaderLength(p, length + 6);
            // At least one payload byte is required, which also keeps p[header] inside the packet;
            // a negative substreamId accepts any first byte.
            if (header != 0 && header < length + 6 && (substreamId < 0 || p[header] == substreamId)) {
                Piece piece;
                piece.position = at + header;
                piece.packetStart = true;
                piece.bytes.assign(p + header, file.data() + end);
                pieces.push_back(std::move(piece));
            }
        }
        at = end;
    }
    return pieces;
}

std::vector<Piece> JoinPackets(const std::vector<Piece>& pieces) {
    std::vector<Piece> packets;
    for (const Piece& piece : pieces) {
        // The first piece opens a packet even without packetStart, so back() below has an element.
        // A joined packet keeps the position of its first piece.
        if (piece.packetStart || packets.empty()) {
            packets.push_back(piece);
        } else {
            packets.back().bytes.insert(packets.back().bytes.end(), piece.bytes.begin(), piece.bytes.end());
        }
    }
    return packets;
}

}  // namespace PesPayloads
