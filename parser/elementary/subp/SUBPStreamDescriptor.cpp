/*
 * Follows subtitle units through their packets: a unit start latches two words and restarts the
 * byte count, and each later piece adds to it. A count of 0 doubles as the mark that no unit is
 * open, so after Reset pieces are refused until the next unit start.
 */
#include "parser/elementary/subp/SUBPStreamDescriptor.h"

#include <cstring>

namespace SPL_SUBP {

SUBPStreamDescriptor::SUBPStreamDescriptor() { SetDetected(true); }

SUBPStreamDescriptor::SUBPStreamDescriptor(const SUBPStreamDescriptor& other) : SUBPStreamDescriptor() {
    Assign(other);
}

SUBPStreamDescriptor& SUBPStreamDescriptor::operator=(const SUBPStreamDescriptor& other) {
    Assign(other);
    return *this;
}

void SUBPStreamDescriptor::Reset() { accumulatedBytes = 0; }

bool SUBPStreamDescriptor::AddPacket(const uint8_t* data, uint32_t size, bool unitStart) {
    if (unitStart) {
        if (data == nullptr || size < kUnitStartBytes) {
            return false;
        }
        std::memcpy(&firstUnitWord, data + 1, sizeof firstUnitWord);
        std::memcpy(&secondUnitWord, data + 3, sizeof secondUnitWord);
        accumulatedBytes = 0;
    } else if (accumulatedBytes == 0) {
        return false;
    }
    // The substream id counts too: a 5-byte start and a 100-byte piece give 105.
    accumulatedBytes += size;
    return true;
}

}  // namespace SPL_SUBP
