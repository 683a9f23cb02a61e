#pragma once
// The MPEG-1 packet header (ISO/IEC 11172-1): stream_id, packet_length,
// stuffing bytes, the optional STD buffer fields and a PTS, a PTS and a DTS,
// or the 0x0F byte that says there is none.
//
// Everything the header reads must lie within the bytes given: a run of
// more than 16 stuffing bytes (the most the standard allows), stuffing that
// runs to the end of the bytes, fields cut by their end, and a bounded
// packet too short to hold its own header are refused.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_SS {

class SSHdrPacket : public SPL::BaseHeaderSimple {
public:
    static constexpr uint32_t kPrefixSize = 6;
    static constexpr uint32_t kMaxStuffing = 16;
    static constexpr uint8_t kNoTimeStamps = 0x0F;

    SSHdrPacket() = default;
    SSHdrPacket(const SSHdrPacket&) = default;
    SSHdrPacket& operator=(const SSHdrPacket&) = default;
    ~SSHdrPacket() override = default;

    // 00 00 01 and a stream_id from 0xBC to 0xFE; reads 4 bytes.
    static bool IsPacketStart(const uint8_t* data);
    // The header at data, size bytes available. A byte after stuffing and
    // STD fields that is neither a time-stamp code nor 0x0F is accepted only
    // in an unbounded packet (packet_length 0), with no bytes taken for it.
    virtual bool Parse(const uint8_t* data, uint32_t size);

    // 0 when packet_length is 0, else packet_length + 6.
    int32_t GetPacketLength() const { return packetLength == 0 ? 0 : static_cast<int32_t>(packetLength + kPrefixSize); }
    // Bytes from the start code to the first payload byte.
    int32_t GetHeaderLength() const { return headerLength; }

    uint8_t GetStreamId() const { return streamId; }
    uint16_t GetPacketLengthField() const { return packetLength; }
    // The top four bits of the byte after stuffing and STD fields.
    uint8_t GetTimeStampCode() const { return timeStampCode; }
    bool HasPTS() const { return hasPTS != 0; }
    bool HasDTS() const { return hasDTS != 0; }
    // 33-bit counts of 90 kHz ticks.
    uint64_t GetPTS() const { return pts; }
    uint64_t GetDTS() const { return dts; }

private:
    uint8_t streamId = 0;
    uint16_t packetLength = 0;
    uint8_t timeStampCode = 0;
    uint64_t pts = 0;
    uint64_t dts = 0;
    uint8_t hasPTS = 0;
    uint8_t hasDTS = 0;
    int32_t headerLength = 0;
};

}  // namespace SPL_SS
