#pragma once
// The header of one PES packet (ISO/IEC 13818-1) at its start code: stream_id,
// PES_packet_length, the flag bytes and the PTS and DTS, stored raw. The
// MPEG-1 form of the header is not read here.

#include "parser/framework/BaseHeader.h"

#include <cstdint>

namespace SPL_PS {

class PSPesPacket : public SPL::BaseHeaderSimple {
public:
    static constexpr uint8_t kPrivateStream1 = 0xBD;
    static constexpr uint8_t kPaddingStream = 0xBE;
    static constexpr uint8_t kPrivateStream2 = 0xBF;
    // Bytes before PES_packet_length's count starts.
    static constexpr uint32_t kPrefixSize = 6;
    // Start code, length, flag bytes and PES_header_data_length.
    static constexpr uint32_t kFixedHeaderSize = 9;

    PSPesPacket() = default;
    PSPesPacket(const PSPesPacket&) = default;
    PSPesPacket& operator=(const PSPesPacket&) = default;
    ~PSPesPacket() override = default;

    // Clears the length, flag bytes, header data length and time stamps, then
    // the valid flag; stream_id and substream id keep their values until the
    // next start code is read.
    void Reset() override;
    // The header at data, size bytes available from the start code. Refused
    // (false) without a PES start code, when fewer bytes are given than the
    // header occupies (its fixed fields, the time stamps its flags announce
    // and its header data), or, in strict mode, when byte 6 does not begin
    // '10'. A padding packet parses (true) but stays not valid.
    virtual bool Parse(const uint8_t* data, uint32_t size, bool strict);

    // 00 00 01 and a stream_id from 0xBC to 0xFE; reads 4 bytes.
    static bool IsPESStartCode(const uint8_t* data);
    // Only private_stream_2 and padding_stream lack the optional header.
    static bool HasOptionalHeader(uint8_t streamId) { return streamId != kPrivateStream2 && streamId != kPaddingStream; }

    // 6 for private_stream_2 and padding, else 9 + PES_header_data_length.
    int32_t GetHeaderLength() const;
    // The whole packet with its first 6 bytes; 0 for an unbounded packet.
    int32_t GetPacketLength() const;

    // The PTS is there and its marker bits are set (and its '0010' prefix
    // when it comes alone).
    bool HasPTS() const;
    // PTS and DTS are there with all their marker bits set.
    bool HasDTS() const;
    // 33-bit counts of 90 kHz ticks from the stored bytes, unchecked: ask
    // HasPTS / HasDTS first.
    uint64_t GetPTS() const { return TimeStampOf(pts); }
    uint64_t GetDTS() const { return TimeStampOf(dts); }

    uint8_t GetStreamId() const { return streamId; }
    uint8_t GetSubstreamId() const { return substreamId; }
    uint16_t GetPESPacketLength() const { return pesPacketLength; }
    uint8_t GetPESHeaderDataLength() const { return pesHeaderDataLength; }
    // Header bytes 6 and 7 as read.
    uint8_t GetFlags1() const { return flags[0]; }
    uint8_t GetFlags2() const { return flags[1]; }
    uint8_t GetPTSDTSFlags() const { return static_cast<uint8_t>(flags[1] >> 6); }
    const uint8_t* GetPTSBytes() const { return pts; }
    const uint8_t* GetDTSBytes() const { return dts; }

    static uint64_t TimeStampOf(const uint8_t* bytes);

private:
    bool MarkersSet() const;

    uint8_t flags[2] = {};
    uint8_t pesHeaderDataLength = 0;
    uint8_t pts[5] = {};
    uint8_t dts[5] = {};
    uint8_t streamId = 0;
    uint16_t pesPacketLength = 0;
    uint8_t substreamId = 0;
};

}  // namespace SPL_PS
