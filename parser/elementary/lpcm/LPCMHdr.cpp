/*
 * Reads the bit fields of a DVD LPCM packet header, derives the sample format from its codes and
 * judges whether the result fits one packet. Parse sets the valid flag last, after every code has
 * been accepted, and IsPlausible and IsSameFormat refuse headers without that flag. After a failed
 * Parse some fields may already hold new values, so check validity before using them.
 */
#include "parser/elementary/lpcm/LPCMHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_LPCM {

namespace {

// Payload bytes of one full DVD LPCM packet after the 7 header bytes, in bits.
constexpr uint32_t kPacketAudioBits = 16080;

}  // namespace

bool LPCMHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderBytes) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data, kHeaderBytes);
    // The reads must stay in this order; with the skipped bit their widths add up to 48 bits,
    // exactly the 6 header bytes.
    numberOfFrameHeaders = static_cast<uint8_t>(reader.ReadBits(8));
    firstAccessUnitPointer = static_cast<uint16_t>(reader.ReadBits(16));
    emphasis = static_cast<uint8_t>(reader.ReadBit());
    mute = static_cast<uint8_t>(reader.ReadBit());
    if (reader.ReadBit() != 0) {
        return false;
    }
    frameNumber = static_cast<uint8_t>(reader.ReadBits(5));
    quantization = static_cast<uint8_t>(reader.ReadBits(2));
    samplingFrequencyCode = static_cast<uint8_t>(reader.ReadBits(2));
    reader.SkipBits(1);
    channelsCode = static_cast<uint8_t>(reader.ReadBits(3));
    dynamicRange = static_cast<uint8_t>(reader.ReadBits(8));

    channelCount = static_cast<uint8_t>(channelsCode + 1);
    if (samplingFrequencyCode > 1) {
        return false;
    }
    samplingFrequency = samplingFrequencyCode == 0 ? 48000 : 96000;
    if (quantization > 2) {
        return false;
    }
    // Codes 0, 1 and 2 give 16, 20 and 24 bits.
    bitsPerSample = static_cast<uint8_t>(16 + 4 * quantization);
    duration = numberOfFrameHeaders * kFrameDuration;
    SetValid(true);
    return true;
}

bool LPCMHdr::IsPlausible() const {
    if (!IsValid()) {
        return false;
    }
    // At 96 kHz this leaves one or two channels at any depth, three at 16 or 20 bits and four at
    // 16 bits.
    if (samplingFrequency == 96000) {
        if (channelCount > 4 || (channelCount == 4 && bitsPerSample != 16) ||
            (channelCount == 3 && bitsPerSample == 24)) {
            return false;
        }
    }
    // Never zero, since a valid header has at least one channel of 16 bits. Stereo at 16 bits
    // gives 32, so 16080 / 32 = 502 sample frames, or 2008 bytes, and the pointer must lie in 4 to
    // 2007.
    const uint32_t bitsPerFrame = static_cast<uint32_t>(channelCount) * bitsPerSample;
    // The even number of sample frames one packet can hold.
    const uint32_t sampleFrames = (kPacketAudioBits / bitsPerFrame) & ~1u;
    const uint32_t samplesPerLpcmFrame = samplingFrequency / 600;
    if (firstAccessUnitPointer < 4 || firstAccessUnitPointer >= bitsPerFrame * sampleFrames / 8) {
        return false;
    }
    // Rounded up, as a partly contained frame counts too: at 48 kHz a frame has 80 samples, so 502
    // sample frames allow (80 + 501) / 80 = 7 headers.
    return numberOfFrameHeaders <= (samplesPerLpcmFrame + sampleFrames - 1) / samplesPerLpcmFrame;
}

bool LPCMHdr::IsSameFormat(const LPCMHdr& other) const {
    return IsValid() && other.IsValid() && channelCount == other.channelCount &&
           samplingFrequency == other.samplingFrequency && bitsPerSample == other.bitsPerSample;
}

}  // namespace SPL_LPCM
