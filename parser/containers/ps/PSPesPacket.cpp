/*
 * Reads one PES header into raw fields and leaves the decoding of time stamps to the getters.
 * Parse clears the record, takes the stream id, and then branches on it, because two stream ids
 * have payload where the others have flags and time stamps. Later calls such as GetHeaderLength
 * and HasPTS work from what Parse stored and need no access to the input. Since Reset zeroes the
 * time-stamp bytes, an absent stamp also fails the marker tests.
 */
#include "parser/containers/ps/PSPesPacket.h"

#include <cstring>

namespace SPL_PS {

namespace {

// The PTS directly follows the nine fixed bytes, and the DTS directly follows the PTS.
constexpr uint32_t kPTSOffset = 9;
constexpr uint32_t kDTSOffset = 14;
constexpr uint32_t kTimeStampSize = 5;

uint8_t ByteOr0(const uint8_t* data, uint32_t size, uint32_t index) { return index < size ? data[index] : 0; }

}  // namespace

void PSPesPacket::Reset() {
    pesPacketLength = 0;
    flags[0] = flags[1] = 0;
    pesHeaderDataLength = 0;
    std::memset(pts, 0, sizeof pts);
    std::memset(dts, 0, sizeof dts);
    SPL::BaseHeaderSimple::Reset();
}

bool PSPesPacket::IsPESStartCode(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] >= 0xBC && data[3] <= 0xFE;
}

bool PSPesPacket::Parse(const uint8_t* data, uint32_t size, bool strict) {
    Reset();
    if (data == nullptr || size < 4 || !IsPESStartCode(data)) {
        return false;
    }
    // Stored before the remaining size checks, so a header refused further down still leaves its
    // stream id here.
    streamId = data[3];
    substreamId = 0;
    if (size < kPrefixSize) {
        return false;
    }
    pesPacketLength = static_cast<uint16_t>((data[4] << 8) | data[5]);
    // Bytes 6 to 8 are payload for the two streams without the optional
    // header; they are kept as they come, when they are there.
    flags[0] = ByteOr0(data, size, 6);
    flags[1] = ByteOr0(data, size, 7);
    pesHeaderDataLength = ByteOr0(data, size, 8);

    // Both streams without the optional header are settled before the nine-byte size test, which a
    // short packet of theirs could not pass.
    if (streamId == kPrivateStream2) {
        if (size > kPrefixSize) {
            substreamId = data[6];
        }
        SetValid(true);
        return true;
    }
    if (streamId == kPaddingStream) {
        return true;
    }
    if (size < kFixedHeaderSize) {
        return false;
    }
    if (strict && (flags[0] & 0xC0) != 0x80) {
        return false;
    }
    // Everything the header announces must be there, so that a header cut by
    // the end of the input is refused and presented again with more bytes.
    const uint32_t headerLength = kFixedHeaderSize + pesHeaderDataLength;
    const uint8_t ptsDtsFlags = GetPTSDTSFlags();
    // Kept apart from headerLength because the flags and the length byte can disagree: flags 3
    // with a header data length of 5 give a headerLength of 14, yet the DTS copy below reads up to
    // byte 19.
    const uint32_t timeStampsEnd = ptsDtsFlags == 3 ? kDTSOffset + kTimeStampSize
                                   : ptsDtsFlags == 2 ? kPTSOffset + kTimeStampSize
                                                      : kFixedHeaderSize;
    if (size < headerLength || size < timeStampsEnd) {
        return false;
    }
    // The substream id is the first payload byte; when the input ends with the header it stays 0.
    if (streamId == kPrivateStream1 && size > headerLength) {
        substreamId = data[headerLength];
    }
    if (ptsDtsFlags >= 2) {
        std::memcpy(pts, data + kPTSOffset, kTimeStampSize);
    }
    if (ptsDtsFlags == 3) {
        std::memcpy(dts, data + kDTSOffset, kTimeStampSize);
    }
    SetValid(true);
    return true;
}

int32_t PSPesPacket::GetHeaderLength() const {
    return HasOptionalHeader(streamId) ? static_cast<int32_t>(kFixedHeaderSize + pesHeaderDataLength)
                                       : static_cast<int32_t>(kPrefixSize);
}

// The length field counts from byte 6 on: 2028 there means a packet of 2034 bytes. Zero is passed
// on as it is, since adding the prefix would hide the unbounded case.
int32_t PSPesPacket::GetPacketLength() const {
    return pesPacketLength == 0 ? 0 : static_cast<int32_t>(pesPacketLength + kPrefixSize);
}

bool PSPesPacket::MarkersSet() const {
    return (pts[0] & 1) && (pts[2] & 1) && (pts[4] & 1) && (dts[0] & 1) && (dts[2] & 1) && (dts[4] & 1);
}

bool PSPesPacket::HasPTS() const {
    switch (GetPTSDTSFlags()) {
        // With both stamps announced, a cleared marker in the DTS makes the PTS count as absent
        // too.
        case 2:
            return (pts[0] >> 4) == 0x2 && (pts[0] & 1) && (pts[2] & 1) && (pts[4] & 1);
        case 3:
            return MarkersSet();
        default:
            return false;
    }
}

bool PSPesPacket::HasDTS() const { return GetPTSDTSFlags() == 3 && MarkersSet(); }

// The 33 bits are spread as 3, 8, 7, 8 and 7, with the marker bits shifted out. Bytes 21 00 05 BF
// 21 give 65536 + 24448 + 16 = 90000, one second.
uint64_t PSPesPacket::TimeStampOf(const uint8_t* b) {
    return (static_cast<uint64_t>((b[0] >> 1) & 0x07) << 30) | (static_cast<uint64_t>(b[1]) << 22) |
           (static_cast<uint64_t>(b[2] >> 1) << 15) | (static_cast<uint64_t>(b[3]) << 7) |
           static_cast<uint64_t>(b[4] >> 1);
}

}  // namespace SPL_PS
