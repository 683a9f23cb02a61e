/*
 * Decodes the packet header and cross-checks it: the layout, sampling frequency and sample size
 * together predict the payload size, which has to match the coded one exactly. The speaker mask
 * comes from the same assignment code as the channel count, and the header becomes valid only
 * after all checks.
 */
#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AVCHDLPCM {

namespace {

// Indexed by assignment code; 0 marks a reserved code. Counts are the coded ones, always even:
// three speakers (code 4) take 4 channels.
constexpr uint8_t kChannelsByAssignment[12] = {0, 2, 0, 2, 4, 4, 4, 4, 6, 6, 8, 8};

}  // namespace

uint16_t AVCHDLPCMHdr::ChannelMaskFromAssignment(uint32_t assignment) {
    constexpr uint16_t kStereo = kFrontLeft | kFrontRight;
    constexpr uint16_t kThree = kStereo | kFrontCenter;
    constexpr uint16_t kSurroundPair = kSurroundLeft | kSurroundRight;
    switch (assignment) {
        // Accepted by Parse with 2 channels, yet no speaker bit is set.
        case 1:  // mono, coded as two channels
            return 0;
        case 3:
            return kStereo;
        case 4:
            return kThree;
        case 5:
            return kStereo | kSurround;
        case 6:
            return kThree | kSurround;
        case 7:
            return kStereo | kSurroundPair;
        case 8:
            return kThree | kSurroundPair;
        case 9:
            return kThree | kSurroundPair | kLowFrequency;
        case 10:
            return kThree | kSurroundPair | kRearLeft | kRearRight;
        case 11:
            return kThree | kSurroundPair | kRearLeft | kRearRight | kLowFrequency;
        default:
            return 0;
    }
}

bool AVCHDLPCMHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kHeaderBytes) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data, kHeaderBytes);
    payloadSize = static_cast<uint16_t>(reader.ReadBits(16));
    const uint32_t assignment = reader.ReadBits(4);
    const uint32_t frequencyCode = reader.ReadBits(4);
    const uint32_t sizeCode = reader.ReadBits(2);
    startFlag = static_cast<uint8_t>(reader.ReadBit());

    switch (frequencyCode) {
        case 1:
            samplingFrequency = 48000;
            break;
        case 4:
            samplingFrequency = 96000;
            break;
        case 5:
            samplingFrequency = 192000;
            break;
        default:
            return false;
    }
    if (sizeCode == 0) {
        return false;
    }
    // Codes 1, 2 and 3 give 16, 20 and 24 bits.
    bitsPerSample = static_cast<uint8_t>((sizeCode + 3) * 4);
    // The range test has to come first, since the 4-bit code reaches 15 and the table ends at 11.
    if (assignment >= 12 || kChannelsByAssignment[assignment] == 0) {
        return false;
    }
    channelCount = kChannelsByAssignment[assignment];
    // Rounds up to whole bytes, so 20-bit samples take 3 bytes like 24-bit ones.
    const uint32_t bytesPerSample = (bitsPerSample + 7u) / 8u;
    // 16-bit stereo at 48000 Hz gives 2 * 2 * 48000 * 5 / 1000 = 960 bytes. The largest product, 3
    // * 8 * 192000 * 5, still fits in 32 bits.
    const uint32_t bytesOf5ms = bytesPerSample * channelCount * samplingFrequency * 5u / 1000u;
    if (payloadSize != bytesOf5ms) {
        return false;
    }
    speakerMask = ChannelMaskFromAssignment(assignment);
    SetValid(true);
    return true;
}

// The speaker mask is not compared: assignments 5 and 7, both 4 channels, can count as the same
// format.
bool AVCHDLPCMHdr::IsSameFormat(const AVCHDLPCMHdr& other) const {
    return IsValid() && other.IsValid() && channelCount == other.channelCount &&
           samplingFrequency == other.samplingFrequency && bitsPerSample == other.bitsPerSample;
}

}  // namespace SPL_AVCHDLPCM
