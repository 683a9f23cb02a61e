/*
 * Splits a wide field into several reader or writer calls, dealing with the excess front bits
 * first so that the value sits in the field's last 64 bits.
 */
#include "parser/containers/mpeg4/MPEG4WideBits.h"

#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

#include <algorithm>

namespace SPL_MPEG4 {

uint64_t ReadWideBits(SPL::BitstreamReader& reader, uint32_t n) {
    while (n > 64) {
        const uint32_t excess = std::min<uint32_t>(n - 64, 32);
        reader.SkipBits(excess);
        n -= excess;
    }
    if (n > 32) {
        // A 40-bit field reads 8 high bits, then 32 low ones; separate statements fix that order.
        const uint64_t high = reader.ReadBits(n - 32);
        const uint64_t low = reader.ReadBits(32);
        return (high << 32) | low;
    }
    return reader.ReadBits(n);
}

void WriteWideBits(SPL::BitstreamWriter& writer, uint64_t value, uint32_t n) {
    while (n > 64) {
        const uint32_t excess = std::min<uint32_t>(n - 64, 64);
        writer.PutBits(0, static_cast<uint8_t>(excess));
        n -= excess;
    }
    writer.PutBits(value, static_cast<uint8_t>(n));
}

}  // namespace SPL_MPEG4
