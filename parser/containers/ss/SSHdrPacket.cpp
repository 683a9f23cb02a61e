/*
 * Walks a packet header with a single cursor, c, whose final value becomes the header length.
 * Fields are stored as they are read, so they mean something only after Parse has returned true.
 */
#include "parser/containers/ss/SSHdrPacket.h"

#include "parser/containers/ps/PSPesPacket.h"

namespace SPL_SS {

namespace {

constexpr uint32_t kTimeStampSize = 5;
constexpr uint8_t kPTSCode = 0x2;
constexpr uint8_t kPTSDTSCode = 0x3;
constexpr uint8_t kDTSPrefix = 0x1;

// One 40-bit time-stamp field with the given 4-bit prefix and its three
// marker bits; the caller has checked that its 5 bytes are there.
bool ReadTimeStamp(const uint8_t* b, uint8_t prefix, uint64_t* value) {
    if ((b[0] >> 4) != prefix || (b[0] & 1) == 0 || (b[2] & 1) == 0 || (b[4] & 1) == 0) {
        return false;
    }
    *value = SPL_PS::PSPesPacket::TimeStampOf(b);
    return true;
}

}  // namespace

bool SSHdrPacket::IsPacketStart(const uint8_t* data) { return SPL_PS::PSPesPacket::IsPESStartCode(data); }

bool SSHdrPacket::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    // pts and dts are not cleared: a header without time stamps keeps those of an earlier parse,
    // so HasPTS and HasDTS must be asked first.
    hasPTS = hasDTS = 0;
    if (data == nullptr || size < kPrefixSize || !IsPacketStart(data)) {
        return false;
    }
    streamId = data[3];
    packetLength = static_cast<uint16_t>((data[4] << 8) | data[5]);

    uint32_t c = kPrefixSize;
    for (uint32_t stuffing = 0; c < size && data[c] == 0xFF; ++c) {
        if (++stuffing > kMaxStuffing) {
            return false;
        }
    }
    if (c < size && (data[c] & 0xC0) == 0x40) {
        c += 2;  // STD_buffer_scale and STD_buffer_size
    }
    // The two STD bytes were skipped unchecked, so c can lie past the end here. This test must
    // come before data[c] is read and before size - c, which would wrap.
    if (c >= size) {
        return false;
    }
    timeStampCode = static_cast<uint8_t>(data[c] >> 4);
    if (timeStampCode == kPTSCode) {
        if (size - c < kTimeStampSize || !ReadTimeStamp(data + c, kPTSCode, &pts)) {
            return false;
        }
        hasPTS = 1;
        c += kTimeStampSize;
    } else if (timeStampCode == kPTSDTSCode) {
        if (size - c < 2 * kTimeStampSize || !ReadTimeStamp(data + c, kPTSDTSCode, &pts) ||
            !ReadTimeStamp(data + c + kTimeStampSize, kDTSPrefix, &dts)) {
            return false;
        }
        hasPTS = hasDTS = 1;
        c += 2 * kTimeStampSize;
    } else if (data[c] == kNoTimeStamps) {
        c += 1;
    } else if (packetLength != 0) {
        return false;
    }
    // With a PTS and no stuffing c is 11: packet_length 5 passes with an empty payload, 4 is
    // refused.
    if (packetLength != 0 && c > packetLength + kPrefixSize) {
        return false;  // the header would run past its own packet
    }
    headerLength = static_cast<int32_t>(c);
    SetValid(true);
    return true;
}

}  // namespace SPL_SS
