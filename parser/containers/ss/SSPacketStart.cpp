/*
 * Scans for the start code that ends an unbounded packet and tells callers how many last bytes to
 * hold back. The two functions belong together: after a failed search, just the bytes before the
 * tail are settled.
 */
#include "parser/containers/ss/SSPacketStart.h"

#include "parser/containers/ss/SSHdrPack.h"
#include "parser/containers/ss/SSHdrPacket.h"

#include <algorithm>

namespace SPL_SS {

namespace {

bool IsCutPackStart(const uint8_t* p) { return p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01 && p[3] == 0xBA; }

}  // namespace

int32_t FindNextPacketStart(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size < 4) {
        return -1;
    }
    for (uint32_t i = 0; size - i >= 4; ++i) {
        const uint8_t* p = data + i;
        if (p[2] != 0x01 || p[1] != 0x00) {
            continue;  // no 00 00 01 can begin here
        }
        if (SSHdrPacket::IsPacketStart(p) || (size - i >= 5 && SSHdrPack::IsPackStart(p))) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t UndecidedTailSize(const uint8_t* data, uint32_t size) {
    // The byte that tells an MPEG-1 pack is still to come, so all four bytes wait; otherwise at
    // most three bytes of a start code can be cut off.
    if (data != nullptr && size >= 4 && IsCutPackStart(data + size - 4)) {
        return 4;
    }
    return std::min<uint32_t>(size, 3);
}

}  // namespace SPL_SS
