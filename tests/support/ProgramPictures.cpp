/*
 * Finds the picture headers of one video stream inside a program or system stream held in memory.
 * ProgramPackets walks the container from packet to packet and records where each payload lies.
 * VideoPictures joins the payloads of the wanted stream into one elementary stream, so a start
 * code split across two packets is still found. A table of Piece entries, in rising order of
 * elementary-stream offset, maps each find back to its file offset and packet. Nothing is kept
 * between calls.
 */
#include "tests/support/ProgramPictures.h"

#include <algorithm>
#include <iterator>

namespace TestData {

namespace {

using Bytes = std::vector<uint8_t>;

// The four-byte bound lets a caller read the code at i + 3 after a match.
bool StartCode(const Bytes& f, size_t i) { return i + 4 <= f.size() && f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1; }

// Has no bounds check: both bytes must lie inside the buffer, which the i + 6 loop condition in
// ProgramPackets ensures.
size_t Be16(const Bytes& f, size_t i) { return size_t{f[i]} << 8 | f[i + 1]; }

// The payload offset of a PES packet's header at i: MPEG-2 form, else the
// MPEG-1 packet header (stuffing, buffer size, time stamps).
size_t PayloadOffset(const Bytes& f, size_t i, size_t end) {
    size_t p = i + 6;
    // The third byte after the length field counts the optional header bytes, so a count of 5 puts
    // the payload at i + 14. The sum may pass end; ProgramPackets clamps it.
    if (p < end && (f[p] & 0xC0) == 0x80) return p + 3 <= end ? p + 3 + f[p + 2] : end;
    while (p < end && f[p] == 0xFF) ++p;
    if (p < end && (f[p] & 0xC0) == 0x40) p += 2;
    // A time stamp takes 5 bytes, PTS with DTS takes 10; without either, a single byte stands
    // before the payload.
    if (p < end && (f[p] & 0xF0) == 0x20) return p + 5;
    if (p < end && (f[p] & 0xF0) == 0x30) return p + 10;
    return p + 1;
}

// A run of the stream's payload: where it lies in the elementary stream,
// in the file, and the packet it came in.
struct Piece {
    size_t es = 0;
    int64_t file = 0;
    int64_t packet = 0;
};

}  // namespace

bool IsProgramStream(const Bytes& file) { return StartCode(file, 0) && file[3] == 0xBA; }

std::vector<ContainerPacket> ProgramPackets(const Bytes& f) {
    std::vector<ContainerPacket> out;
    size_t i = 0;
    while (i + 6 <= f.size()) {
        if (!StartCode(f, i)) {
            ++i;
            continue;
        }
        const uint8_t code = f[i + 3];
        if (code == 0xBA) {
            // An MPEG-2 pack header is 14 bytes plus the stuffing counted in the low three bits of
            // its last byte; the MPEG-1 form is 12 bytes.
            i += (f[i + 4] & 0xC0) == 0x40 ? (i + 14 <= f.size() ? 14 + (f[i + 13] & 7u) : 14) : 12;
            continue;
        }
        // Codes below 0xBB carry no length field, so only the start code itself is stepped over.
        if (code < 0xBB) {
            i += 4;
            continue;
        }
        // The length counts from after its own two bytes; a packet cut off by the end of the file
        // ends there. Even a length of 0 moves on by 6 bytes, so the walk ends.
        const size_t end = std::min(f.size(), i + 6 + Be16(f, i + 4));
        const bool payloadStream = code == 0xBD || (code >= 0xC0 && code <= 0xEF);
        if (payloadStream) {
            ContainerPacket packet;
            packet.header = static_cast<int64_t>(i);
            packet.payload = static_cast<int64_t>(std::min(PayloadOffset(f, i, end), end));
            packet.end = static_cast<int64_t>(end);
            packet.size = packet.end - packet.payload;
            packet.streamId = code;
            if (code == 0xBD && packet.size > 0) packet.substreamId = f[static_cast<size_t>(packet.payload)];
            out.push_back(packet);
        }
        i = end;
    }
    return out;
}

std::vector<CodedPicture> VideoPictures(const Bytes& file, uint8_t streamId, PictureCoding coding) {
    Bytes es;
    std::vector<Piece> pieces;
    for (const ContainerPacket& p : ProgramPackets(file)) {
        if (p.streamId != streamId || p.size <= 0) continue;
        // The piece is recorded before its bytes are appended, while es.size() is still its
        // starting offset.
        pieces.push_back(Piece{es.size(), p.payload, p.header});
        es.insert(es.end(), file.begin() + p.payload, file.begin() + p.end);
    }
    // The piece holding elementary-stream byte k.
    const auto pieceOf = [&pieces](size_t k) {
        // Finds the first piece that starts after k and steps back one. With pieces at 0 and 2000,
        // byte 1999 gives the first and byte 2000 the second. Empty payloads were left out, so
        // offsets rise strictly, and the first is 0, so a piece before it exists.
        const auto after = std::upper_bound(pieces.begin(), pieces.end(), k,
                                            [](size_t v, const Piece& piece) { return v < piece.es; });
        return *std::prev(after);
    };
    std::vector<CodedPicture> out;
    int64_t sequenceStart = -1;  // packet of the first sequence-level header since the last picture
    int lastReference = -1;
    for (size_t k = 0; k + 6 <= es.size(); ++k) {
        if (!StartCode(es, k)) continue;
        const uint8_t code = es[k + 3];
        const Piece piece = pieceOf(k);
        const bool mpeg4 = coding == PictureCoding::Mpeg4;
        // Sequence-level headers: sequence and group (MPEG-1/2); visual
        // object sequence, visual object, video object and layer, group of
        // planes (MPEG-4).
        const bool sequence = mpeg4 ? code <= 0x2F || code == 0xB0 || code == 0xB3 || code == 0xB5
                                    : code == 0xB3 || code == 0xB8;
        if (sequence) {
            if (sequenceStart < 0) sequenceStart = piece.packet;
        } else if (code == (mpeg4 ? 0xB6 : 0x00)) {
            // The temporal reference is 10 bits across two bytes, followed by 3 bits of picture
            // type. Bytes 0x01 0x50 give reference 5 and type 2, which becomes kind 1, 'P'.
            const int reference = mpeg4 ? -1 : es[k + 4] << 2 | es[k + 5] >> 6;
            const int kind = mpeg4 ? es[k + 4] >> 6 : ((es[k + 5] >> 3) & 7) - 1;
            // A second field repeats the reference of the header just before it and adds no
            // picture.
            if (mpeg4 || reference != lastReference) {
                CodedPicture picture;
                picture.header = piece.file + static_cast<int64_t>(k - piece.es);
                picture.packet = piece.packet;
                picture.start = sequenceStart >= 0 ? sequenceStart : piece.packet;
                picture.temporalReference = reference;
                picture.type = kind >= 0 && kind <= 3 ? (mpeg4 ? "IPBS" : "IPBD")[kind] : '?';
                out.push_back(picture);
            }
            lastReference = reference;
            sequenceStart = -1;
        }
        k += 3;
    }
    return out;
}

}  // namespace TestData
