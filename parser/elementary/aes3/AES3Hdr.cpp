/*
 * Reads the 32 header bits in coded order, refuses what cannot be used, and only then derives the
 * channel count and sample size from their codes.
 */
#include "parser/elementary/aes3/AES3Hdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AES3 {

bool AES3Hdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderBytes) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data, kHeaderBytes);
    audioPacketSize = static_cast<uint16_t>(reader.ReadBits(16));
    numberChannels = static_cast<uint8_t>(reader.ReadBits(2));
    channelIdentification = static_cast<uint8_t>(reader.ReadBits(8));
    bitsPerSample = static_cast<uint8_t>(reader.ReadBits(2));
    alignmentBits = static_cast<uint8_t>(reader.ReadBits(4));
    if (alignmentBits != 0 || bitsPerSample == 3) {
        return false;
    }
    // Codes 0 to 3 give 2, 4, 6 and 8 channels.
    channelCount = static_cast<uint8_t>(2 + 2 * numberChannels);
    // Codes 0, 1 and 2 give 16, 20 and 24 bits; code 3 has already been refused.
    bitsPerSampleValue = static_cast<uint8_t>(16 + 4 * bitsPerSample);
    SetValid(true);
    return true;
}

bool AES3Hdr::DiffersFrom(const AES3Hdr& other) const {
    return !IsValid() || !other.IsValid() || numberChannels != other.numberChannels ||
           bitsPerSample != other.bitsPerSample;
}

}  // namespace SPL_AES3
