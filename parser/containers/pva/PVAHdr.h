#pragma once
// The header of one PVA packet: "AV", the stream id (1 video, 2 audio), a
// counter, the PTS flag, pre- and post-bytes, the length of what follows the
// length field and, in a video packet with the PTS flag, a 32-bit PTS.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_PVA {

class PVAHdr : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kVideo = 1;
    static constexpr uint8_t kAudio = 2;
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kHeaderSizeWithPTS = 12;
    static constexpr uint32_t kPTSSize = 4;

    PVAHdr() = default;
    PVAHdr(const PVAHdr&) = default;
    PVAHdr& operator=(const PVAHdr&) = default;
    ~PVAHdr() override = default;

    // The first two bytes are "AV"; reads 2 bytes.
    static bool IsSync(const uint8_t* data) { return data[0] == 0x41 && data[1] == 0x56; }
    // The header at data, size bytes available. False without "AV", when
    // fewer bytes are given than the header occupies, or for a video packet
    // with the PTS flag whose length cannot hold its PTS. The PTS is stored
    // only for a video packet with the PTS flag; otherwise the last one
    // stays.
    virtual bool Parse(const uint8_t* data, uint32_t size);

    uint32_t GetStreamId() const { return streamId; }
    uint8_t GetCounter() const { return counter; }
    uint16_t GetLength() const { return length; }
    // 90 kHz.
    uint32_t GetPTS() const { return pts; }
    uint8_t GetPTSFlag() const { return ptsFlag; }
    // The video packet carries its PTS in this header.
    bool HasPTS() const { return streamId == kVideo && ptsFlag != 0; }
    uint8_t GetPreBytes() const { return preBytes; }
    uint8_t GetPostBytes() const { return postBytes; }
    uint32_t GetPayloadLength() const { return payloadLength; }
    uint32_t GetHeaderLength() const { return headerLength; }
    // Header and payload: length + 8.
    uint32_t GetPacketSize() const { return packetSize; }

private:
    uint32_t streamId = 0;
    uint8_t counter = 0;
    uint16_t length = 0;
    uint32_t pts = 0;
    uint8_t ptsFlag = 0;
    uint8_t preBytes = 0;
    uint8_t postBytes = 0;
    uint32_t payloadLength = 0;
    uint32_t headerLength = 0;
    uint32_t packetSize = 0;
};

}  // namespace SPL_PVA
