#pragma once
// A walker over the packets of a well-formed transport stream, the tests'
// own: where each packet and its payload lie, its PID, unit start and PCR,
// and a PID's payloads joined from its first unit start (what a pin
// connected as MPEG-2 PES delivers).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TSWalker {

using Bytes = std::vector<uint8_t>;

struct Packet {
    size_t position;  // of the sync byte
    uint16_t pid;
    bool unitStart;
    size_t payload;   // offset of the payload in the file
    size_t payloadSize;
    bool hasPCR;
    uint64_t pcrBase;
};

inline std::vector<Packet> Packets(const Bytes& file) {
    size_t stride = 0;
    size_t sync = 0;
    for (size_t s : {188u, 192u, 204u}) {
        for (size_t i = 0; i < 8 && stride == 0; ++i) {
            if (i + 2 * s < file.size() && file[i] == 0x47 && file[i + s] == 0x47 && file[i + 2 * s] == 0x47) {
                stride = s;
                sync = i;
            }
        }
    }
    std::vector<Packet> packets;
    for (size_t at = sync; stride != 0 && at + 188 <= file.size(); at += stride) {
        const uint8_t* p = file.data() + at;
        Packet packet{at, static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]), (p[1] & 0x40) != 0, 0, 0, false, 0};
        const uint8_t control = (p[3] >> 4) & 3;
        size_t offset = 4;
        if (control & 2) {
            const uint8_t length = p[4];
            if (length > 0 && (p[5] & 0x10) != 0) {
                packet.hasPCR = true;
                packet.pcrBase = (uint64_t{p[6]} << 25) | (uint64_t{p[7]} << 17) | (uint64_t{p[8]} << 9) |
                                 (uint64_t{p[9]} << 1) | (p[10] >> 7);
            }
            offset += 1 + length;
        }
        if ((control & 1) && offset < 188) {
            packet.payload = at + offset;
            packet.payloadSize = 188 - offset;
        }
        packets.push_back(packet);
    }
    return packets;
}

// The PID's payloads joined from its first unit start.
inline Bytes PESBytes(const Bytes& file, uint16_t pid) {
    Bytes bytes;
    bool started = false;
    for (const Packet& p : Packets(file)) {
        if (p.pid != pid || p.payloadSize == 0) continue;
        started = started || p.unitStart;
        if (started) bytes.insert(bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(p.payload),
                                  file.begin() + static_cast<std::ptrdiff_t>(p.payload + p.payloadSize));
    }
    return bytes;
}

}  // namespace TSWalker
