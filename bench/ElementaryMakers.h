#pragma once
// The elementary-stream bytes the demultiplexing benchmarks are made of:
// MPEG-2 video pictures at 8 Mbit/s and 25 pictures a second (start codes
// only where a real stream has them, the coded bytes never 0), PES headers
// with their time stamps, and the byte sequence that fills them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Bench {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPictureBytes = 40000;
constexpr uint64_t kPictureTicks = 3600;

// Bytes that hold no start code (never 0), from a fixed sequence.
class Filler {
public:
    void Append(Bytes& out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            state_ = state_ * 1103515245u + 12345u;
            out.push_back(static_cast<uint8_t>(1 + (state_ >> 16) % 255));
        }
    }

private:
    uint32_t state_ = 1;
};

inline void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

inline Bytes TimeStamp(uint8_t prefix, uint64_t t) {
    return {static_cast<uint8_t>(prefix << 4 | ((t >> 29) & 0x0E) | 1), static_cast<uint8_t>(t >> 22),
            static_cast<uint8_t>(((t >> 14) & 0xFE) | 1), static_cast<uint8_t>(t >> 7),
            static_cast<uint8_t>(((t << 1) & 0xFE) | 1)};
}

// A PES header; PES_packet_length 0 (unbounded) when bounded is false.
inline Bytes PESHeader(uint8_t streamId, size_t payloadSize, bool bounded, uint64_t pts, const uint64_t* dts) {
    const size_t headerData = dts != nullptr ? 10 : 5;
    const size_t length = bounded ? 3 + headerData + payloadSize : 0;
    Bytes h = {0x00,
               0x00,
               0x01,
               streamId,
               static_cast<uint8_t>(length >> 8),
               static_cast<uint8_t>(length),
               0x80,
               static_cast<uint8_t>(dts != nullptr ? 0xC0 : 0x80),
               static_cast<uint8_t>(headerData)};
    const Bytes p = TimeStamp(dts != nullptr ? 3 : 2, pts);
    h.insert(h.end(), p.begin(), p.end());
    if (dts != nullptr) {
        const Bytes d = TimeStamp(1, *dts);
        h.insert(h.end(), d.begin(), d.end());
    }
    return h;
}

// One picture of MPEG-2 video, with a sequence header and GOP before every
// I picture (one in twelve). type: 1 I, 2 P, 3 B; 0 takes I or P by the
// index, and the temporal reference is the index within its group unless
// given.
inline Bytes Picture(uint32_t index, Filler& filler, uint8_t pictureType = 0, int temporalReference = -1) {
    Bytes es;
    const bool intra = pictureType == 0 ? index % 12 == 0 : pictureType == 1;
    if (intra) {
        // 176x144, 4:3, 25 frames/s, then a Main Profile sequence extension.
        Append(es, {0x00, 0x00, 0x01, 0xB3, 0x0B, 0x00, 0x90, 0x23, 0xFF, 0xFF, 0xE0, 0x18});
        Append(es, {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        Append(es, {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00});
    }
    const uint16_t temporal =
        static_cast<uint16_t>(temporalReference >= 0 ? temporalReference : static_cast<int>(index % 12));
    const uint8_t type = pictureType != 0 ? pictureType : intra ? 1 : 2;
    Append(es, {0x00, 0x00, 0x01, 0x00, static_cast<uint8_t>(temporal >> 2),
                static_cast<uint8_t>((temporal & 3) << 6 | type << 3 | 0x07), 0xFF, 0xF8});
    Append(es, {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80});
    for (uint8_t slice = 1; slice <= 9; ++slice) {
        Append(es, {0x00, 0x00, 0x01, slice});
        filler.Append(es, kPictureBytes / 9);
    }
    return es;
}

}  // namespace Bench
