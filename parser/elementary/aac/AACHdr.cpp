/*
 * Decodes an ADTS header and derives sampling frequency, channel count and duration from it. Parse
 * rejects implausible values as it goes, since the sync pattern can also occur inside other data,
 * and marks the header valid only at the end. DiffersFrom relies on that flag when it compares two
 * headers.
 */
#include "parser/elementary/aac/AACHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

namespace {

constexpr uint32_t kSamplingFrequencies[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                               24000, 22050, 16000, 12000, 11025, 8000};
constexpr int32_t kHeaderBytes = 7;
// A raw data block holds at most 6144 bits per channel.
constexpr int32_t kMaxBytesPerChannel = 768;

}  // namespace

bool AACHdr::IsSync(const uint8_t* p) { return p[0] == 0xFF && (p[1] & 0xF0) == 0xF0; }

uint32_t AACHdr::SamplingFrequencyFromIndex(uint32_t index) { return index < 12 ? kSamplingFrequencies[index] : 0; }

bool AACHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    // The size test must come before IsSync, which reads two bytes without checking.
    if (data == nullptr || size < kHeaderBytes || !IsSync(data)) {
        return false;
    }
    SPL::BitstreamReader reader;
    // The fields below add up to 56 bits, exactly these 7 bytes.
    reader.Init(data, kHeaderBytes);
    reader.SkipBits(12);
    id = reader.ReadBit();
    layer = static_cast<uint8_t>(reader.ReadBits(2));
    if (layer != 0) {
        return false;
    }
    protectionAbsent = static_cast<uint8_t>(reader.ReadBit());
    profile = reader.ReadBits(2);
    samplingFrequencyIndex = static_cast<uint8_t>(reader.ReadBits(4));
    privateBit = static_cast<uint8_t>(reader.ReadBit());
    channelConfiguration = static_cast<uint8_t>(reader.ReadBits(3));
    originalCopy = static_cast<uint8_t>(reader.ReadBit());
    home = static_cast<uint8_t>(reader.ReadBit());
    copyrightIdentificationBit = static_cast<uint8_t>(reader.ReadBit());
    copyrightIdentificationStart = static_cast<uint8_t>(reader.ReadBit());
    aacFrameLength = static_cast<uint16_t>(reader.ReadBits(13));
    adtsBufferFullness = static_cast<uint16_t>(reader.ReadBits(11));
    numberOfRawDataBlocksInFrame = static_cast<uint8_t>(reader.ReadBits(2));
    if (aacFrameLength == 0) {
        return false;
    }
    samplingFrequency = SamplingFrequencyFromIndex(samplingFrequencyIndex);
    if (samplingFrequency == 0) {
        return false;
    }
    // Configuration 7 means eight channels, 1 to 6 are the count itself, and 0 gives no count,
    // which skips the size limit below. For two channels that limit is 1536 bytes.
    channelCount = channelConfiguration == 7 ? 8 : channelConfiguration;
    if (channelCount != 0 && aacFrameLength > kMaxBytesPerChannel * channelCount) {
        return false;
    }
    // In units of 100 ns, with 1024 samples per raw data block; the field holds the block count
    // minus one. At 48000 Hz a field of 0 gives 213333, about 21.3 ms.
    frameDuration = (numberOfRawDataBlocksInFrame + 1) * (INT64_C(10240000000) / samplingFrequency);
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool AACHdr::DiffersFrom(const AACHdr& other) const {
    // Profile and frame length are left out, so frames of varying size still match.
    return !IsValid() || !other.IsValid() || samplingFrequency != other.samplingFrequency ||
           channelCount != other.channelCount;
}

}  // namespace SPL_AAC
