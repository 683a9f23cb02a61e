/*
 * Decodes a PVA packet header and derives the sizes by which callers find the payload and the next
 * packet.
 */
#include "parser/containers/pva/PVAHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_PVA {

bool PVAHdr::Parse(const uint8_t* data, uint32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderSize || !IsSync(data)) {
        return false;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(data + 2, static_cast<int32_t>(kHeaderSize - 2));
    streamId = reader.ReadBits(8);
    counter = static_cast<uint8_t>(reader.ReadBits(8));
    // Passes over byte 4 and the first three bits of byte 5; the flag, pre-bytes and post-bytes
    // take up the other five.
    reader.SkipBits(8 + 3);
    ptsFlag = static_cast<uint8_t>(reader.ReadBits(1));
    preBytes = static_cast<uint8_t>(reader.ReadBits(2));
    postBytes = static_cast<uint8_t>(reader.ReadBits(2));
    length = static_cast<uint16_t>(reader.ReadBits(16));
    if (HasPTS()) {
        // The PTS is counted in length: a shorter packet cannot hold it.
        if (size < kHeaderSizeWithPTS || length < kPTSSize) {
            return false;
        }
        pts = (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | data[11];
        headerLength = kHeaderSizeWithPTS;
        payloadLength = length - kPTSSize;
    } else {
        headerLength = kHeaderSize;
        payloadLength = length;
    }
    // Comes to length + 8 on both paths: for a length of 100, 96 + 12 with a PTS and 100 + 8
    // without.
    packetSize = payloadLength + headerLength;
    SetValid(true);
    return true;
}

}  // namespace SPL_PVA
