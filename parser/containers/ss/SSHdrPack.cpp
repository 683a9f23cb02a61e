/*
 * Checks and unpacks the fixed 12-byte pack header in one pass, leaving the header invalid unless
 * all tests hold.
 */
#include "parser/containers/ss/SSHdrPack.h"

namespace SPL_SS {

bool SSHdrPack::IsPackStart(const uint8_t* data) {
    return data[0] == 0x00 && data[1] == 0x00 && data[2] == 0x01 && data[3] == kPackStartCode &&
           (data[4] & 0xF0) == 0x20;
}

bool SSHdrPack::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < kSize || !IsPackStart(data)) {
        return false;
    }
    const uint8_t* b = data;
    if ((b[4] & 1) == 0 || (b[6] & 1) == 0 || (b[8] & 1) == 0) {
        return false;
    }
    // Drops the marker bits and joins 3, 8, 7, 8 and 7 bits: bytes 21 00 05 BF 21 give 65536 +
    // 24448 + 16 = 90000, one second.
    systemClockReference = (uint64_t{b[4] & 0x0Eu} << 29) | (uint64_t{b[5]} << 22) | (uint64_t{b[6] & 0xFEu} << 14) |
                           (uint64_t{b[7]} << 7) | (uint64_t{b[8]} >> 1);
    muxRate = (uint32_t{b[9] & 0x7Fu} << 15) | (uint32_t{b[10]} << 7) | (uint32_t{b[11]} >> 1);
    SetValid(true);
    return true;
}

}  // namespace SPL_SS
