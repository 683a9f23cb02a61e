/*
 * Cuts PES packets and their payloads out of whole files held in memory. For program and system
 * streams, ProgramStreamPackets finds the packets, PacketsOf selects one stream and PayloadPieces
 * splits the payloads. Transport streams go straight to pieces, because one packet is spread over
 * several transport packets. Positions are file offsets throughout, so a piece can be traced back
 * to its source bytes.
 */
#include "tests/parser/framework/detection/support/PesWalker.h"

#include "tests/support/TestData.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace PesWalker {

namespace {

constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kPadding = 0xBE;
constexpr uint8_t kPrivateStream2 = 0xBF;

bool IsStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Bytes from the start code to the payload of an MPEG-2 PES header; 0 when
// it does not fit in size.
size_t Mpeg2HeaderLength(const uint8_t* p, size_t size) {
    if (size < 9) {
        return 0;
    }
    // Byte 8 gives the length of the optional fields after the nine fixed bytes, so a value of 10
    // puts the payload at 19.
    const size_t length = 9 + size_t{p[8]};
    return length <= size ? length : 0;
}

// The same for the MPEG-1 packet header: stuffing, STD buffer fields and
// the time-stamp fields.
size_t Mpeg1HeaderLength(const uint8_t* p, size_t size) {
    // Starts after the start code and the two length bytes. For FF FF 60 20 21, the stuffing moves
    // the offset from 6 to 8, the buffer field to 10 and a single time stamp to 15. The order of
    // the checks follows the order of the fields.
    size_t at = 6;
    while (at < size && p[at] == 0xFF) {
        ++at;
    }
    if (at < size && (p[at] & 0xC0) == 0x40) {
        at += 2;
    }
    if (at >= size) {
        return 0;
    }
    switch (p[at] >> 4) {
        case 2:
            at += 5;
            break;
        case 3:
            at += 10;
            break;
        default:
            // Without time stamps a single 0x0F byte ends the header; another value is taken as
            // the first payload byte.
            at += p[at] == 0x0F ? 1 : 0;
            break;
    }
    return at <= size ? at : 0;
}

}  // namespace

// Walks the file by start codes and steps one byte at a time where there is none. The loop
// condition guarantees the six bytes that hold the start code and the length field.
std::vector<Packet> ProgramStreamPackets(const std::vector<uint8_t>& file) {
    std::vector<Packet> packets;
    bool mpeg1 = false;
    size_t at = 0;
    while (at + 6 <= file.size()) {
        const uint8_t* p = file.data() + at;
        if (!IsStartCode(p)) {
            ++at;
            continue;
        }
        const uint8_t code = p[3];
        if (code == kEndCode) {
            at += 4;
            continue;
        }
        if (code == kPackStart) {
            // The form found here applies to all packets up to the next pack header. An MPEG-2
            // pack header has 14 bytes plus stuffing, so 0xFB in byte 13 gives 17; the size check
            // protects the read of that byte.
            mpeg1 = (p[4] & 0xF0) == 0x20;
            const size_t length = mpeg1 ? 12 : (at + 14 <= file.size() ? 14 + (p[13] & 7u) : 14);
            at += length;
            continue;
        }
        const size_t length = size_t{p[4]} << 8 | p[5];
        const size_t end = at + 6 + length;
        // Codes below the system header are not packets, and a length that runs past the file
        // cannot be used. Moving one byte on lets the search continue instead of jumping by a
        // meaningless length.
        if (code < kSystemHeader || end > file.size()) {
            ++at;
            continue;
        }
        if (code != kSystemHeader) {
            Packet packet;
            packet.position = at;
            packet.streamId = code;
            // These two stream ids have no optional header fields, so the payload follows the
            // length field directly.
            if (code == kPadding || code == kPrivateStream2) {
                packet.headerLength = 6;
            } else {
                packet.headerLength = mpeg1 ? Mpeg1HeaderLength(p, length + 6) : Mpeg2HeaderLength(p, length + 6);
            }
            if (packet.headerLength != 0) {
                packet.bytes.assign(p, file.data() + end);
                packets.push_back(std::move(packet));
            }
        }
        // Also reached by system headers and by packets whose header did not fit, which are passed
        // over whole and not searched for start codes.
        at = end;
    }
    return packets;
}

std::vector<Packet> PacketsOf(const std::vector<Packet>& packets, uint8_t streamId, int substreamId) {
    std::vector<Packet> selected;
    for (const Packet& packet : packets) {
        // An empty payload reports -1 as its first byte, so it never matches a substream id that
        // is being asked for.
        if (packet.streamId == streamId && (substreamId < 0 || packet.FirstPayloadByte() == substreamId)) {
            selected.push_back(packet);
        }
    }
    return selected;
}

std::vector<Piece> PayloadPieces(const std::vector<Packet>& packets, size_t chunk) {
    std::vector<Piece> pieces;
    for (const Packet& packet : packets) {
        const size_t size = packet.PayloadSize();
        const size_t step = chunk == 0 ? size : chunk;
        size_t offset = 0;
        // The body runs at least once, so an empty payload still gives one empty piece marked as a
        // packet start. A payload of 250 bytes with a chunk of 100 gives pieces of 100, 100 and
        // 50.
        do {
            const size_t n = std::min(step, size - offset);
            Piece piece;
            piece.position = packet.PayloadPosition() + offset;
            piece.packetStart = offset == 0;
            piece.streamId = packet.streamId;
            piece.bytes.assign(packet.Payload() + offset, packet.Payload() + offset + n);
            pieces.push_back(std::move(piece));
            offset += n;
        } while (offset < size);
    }
    return pieces;
}

namespace {

std::vector<Piece> TransportStreamPieces(const std::vector<uint8_t>& file, uint32_t pid, bool keepHeader) {
    // Packets of 192 bytes carry four bytes in front of the sync byte, so 0x47 is then found at 4
    // and again at 196.
    const size_t stride = (file.size() > 196 && file[4] == 0x47 && file[196] == 0x47) ? 192 : 188;
    const size_t prefix = stride - 188;
    std::vector<Piece> pieces;
    uint8_t streamId = 0;
    for (size_t at = 0; at + stride <= file.size(); at += stride) {
        const uint8_t* p = file.data() + at + prefix;
        // The PID is 13 bits wide: the bytes 0x41 0x00 give 256, and the 0x40 bit that is masked
        // out is the start flag read below.
        if (p[0] != 0x47 || ((p[1] & 0x1Fu) << 8 | p[2]) != pid) {
            continue;
        }
        const bool start = (p[1] & 0x40) != 0;
        const uint8_t control = (p[3] >> 4) & 3;
        size_t offset = 4;
        // Bit 1 announces an adaptation field, whose length byte does not count itself: a value of
        // 7 puts the payload at 12. Bit 0 announces a payload, and packets without one are
        // skipped.
        if (control & 2) {
            offset += 1 + size_t{p[4]};
        }
        if (!(control & 1) || offset >= 188) {
            continue;
        }
        if (start) {
            if (!IsStartCode(p + offset)) {
                continue;
            }
            // Remembered across transport packets, since continuation packets do not carry the
            // stream id themselves.
            streamId = p[offset + 3];
            // The PES header has to fit in this one transport packet; otherwise the packet gives
            // no piece.
            const size_t header = Mpeg2HeaderLength(p + offset, 188 - offset);
            if (header == 0) {
                continue;
            }
            offset += keepHeader ? 0 : header;
        } else if (pieces.empty()) {
            continue;  // the stream starts inside a packet
        }
        Piece piece;
        piece.position = at + prefix + offset;
        piece.packetStart = start;
        piece.streamId = streamId;
        piece.bytes.assign(p + offset, p + 188);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace

std::vector<Piece> TransportStreamPieces(const std::vector<uint8_t>& file, uint32_t pid) {
    return TransportStreamPieces(file, pid, false);
}

std::vector<Piece> TransportStreamPesPieces(const std::vector<uint8_t>& file, uint32_t pid) {
    return TransportStreamPieces(file, pid, true);
}

// A row counts when its first field is "packet" and its third equals the index as text, so
// "packet,audio,2" counts for index 2. The fields must be read in this order, as each getline
// takes the next one. A file that cannot be opened gives 0.
size_t ProbePacketCount(const std::string& name, int streamIndex) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    size_t count = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        std::string type;
        std::string index;
        if (std::getline(fields, kind, ',') && kind == "packet" && std::getline(fields, type, ',') &&
            std::getline(fields, index, ',') && index == std::to_string(streamIndex)) {
            ++count;
        }
    }
    return count;
}

}  // namespace PesWalker
