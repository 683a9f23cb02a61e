/*
 * Recognises an MPEG-2 pack start and unpacks its clock reference and mux rate, refusing the
 * header at the first marker bit that is 0. Parse checks the start code, then takes one of two
 * routes with the same field order: ParseWhole when all 13 bytes are there, a bit reader when they
 * are not. The valid flag is set last, so it has to be asked before the fields, which after a
 * refusal can still hold values of an earlier header.
 */
#include "parser/containers/ps/PSPackHeader.h"

#include "parser/framework/BitstreamReader.h"

#include <algorithm>
#include <climits>

namespace SPL_PS {

bool PSPackHeader::IsPackStart(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == kPackStartCode &&
           (data[4] & 0xC0) == 0x40;
}

bool PSPackHeader::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    // The size test stands before IsPackStart because that reads five bytes unchecked.
    if (data == nullptr || size < 5 || !IsPackStart(data)) {
        return false;
    }
    // The fields after the start code total 72 bits, nine bytes, which with the four of the start
    // code makes kFixedSize.
    if (size >= kFixedSize) {
        return ParseWhole(data);
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 4, static_cast<int32_t>(std::min<uint32_t>(size - 4, INT32_MAX)));
    auto marker = [&reader] { return reader.ReadBits(1) == 1; };
    if (reader.ReadBits(2) != 1) {
        return false;
    }
    systemClockReferenceBase = uint64_t{reader.ReadBits(3)} << 30;
    if (!marker()) {
        return false;
    }
    systemClockReferenceBase |= uint64_t{reader.ReadBits(15)} << 15;
    if (!marker()) {
        return false;
    }
    systemClockReferenceBase |= reader.ReadBits(15);
    if (!marker()) {
        return false;
    }
    systemClockReferenceExtension = static_cast<uint16_t>(reader.ReadBits(9));
    if (!marker()) {
        return false;
    }
    programMuxRate = reader.ReadBits(22);
    if (!marker() || !marker()) {
        return false;
    }
    // A header cut by the end of the input reads overrun values: refused, so
    // that it is presented again with more bytes.
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool PSPackHeader::ParseWhole(const uint8_t* data) {
    // Every pack of a program stream comes here: the fields straight from
    // their bytes, each marker bit tested where the reader would.
    const uint8_t* b = data + 4;
    systemClockReferenceBase = uint64_t{(b[0] >> 3) & 0x07u} << 30;
    if ((b[0] & 0x04) == 0) {
        return false;
    }
    // These 15 bits straddle three bytes: 2 from b[0] below its marker, 8 from b[1] and 5 from the
    // top of b[2]. The low part of the base is split the same way over b[2] to b[4].
    const uint32_t middle = ((b[0] & 0x03u) << 13) | (uint32_t{b[1]} << 5) | (b[2] >> 3);
    systemClockReferenceBase |= uint64_t{middle} << 15;
    if ((b[2] & 0x04) == 0) {
        return false;
    }
    systemClockReferenceBase |= ((b[2] & 0x03u) << 13) | (uint32_t{b[3]} << 5) | (b[4] >> 3);
    if ((b[4] & 0x04) == 0) {
        return false;
    }
    systemClockReferenceExtension = static_cast<uint16_t>(((b[4] & 0x03u) << 7) | (b[5] >> 1));
    if ((b[5] & 0x01) == 0) {
        return false;
    }
    // Bytes 01 89 C3 give 16384 + 8768 + 48 = 25200, that is 1260000 bytes per second; the two low
    // bits of C3 are the closing markers.
    programMuxRate = (uint32_t{b[6]} << 14) | (uint32_t{b[7]} << 6) | (b[8] >> 2);
    if ((b[8] & 0x03) != 0x03) {
        return false;
    }
    SetValid(true);
    return true;
}

}  // namespace SPL_PS
