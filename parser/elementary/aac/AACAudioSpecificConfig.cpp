/*
 * Decodes AAC configuration fields from a reader that the caller has positioned, then lets
 * AACGASpecificConfig step over the bits that follow. ParseBytes wraps a byte buffer in a reader
 * of its own and takes the same path. The valid flag is set only after the last overrun check.
 */
#include "parser/elementary/aac/AACAudioSpecificConfig.h"

#include "parser/elementary/aac/AACGASpecificConfig.h"
#include "parser/framework/BitstreamReader.h"

namespace SPL_AAC {

namespace {

constexpr uint32_t kSamplingFrequencies[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                               22050, 16000, 12000, 11025, 8000,  7350};

bool IsSupportedObjectType(uint32_t type) {
    return type == 1 || type == 2 || type == 3 || type == 4 || type == 6 || type == 7;
}

}  // namespace

uint32_t AACAudioSpecificConfig::SamplingFrequencyFromIndex(uint32_t index) {
    return index < 13 ? kSamplingFrequencies[index] : 0;
}

bool AACAudioSpecificConfig::Parse(SPL::BitstreamReader& reader) {
    Reset();
    audioObjectType = static_cast<uint8_t>(reader.ReadBits(5));
    const uint32_t index = reader.ReadBits(4);
    // Index 15 is an escape: the frequency follows as a plain 24-bit number. Index 3 gives 48000
    // from the table.
    samplingFrequency = index == 15 ? reader.ReadBits(24) : SamplingFrequencyFromIndex(index);
    channelConfiguration = static_cast<uint8_t>(reader.ReadBits(4));
    if (!IsSupportedObjectType(audioObjectType) || reader.IsOverrun()) {
        return false;
    }
    AACGASpecificConfig ga;
    // The result is not used: channel configuration 0 makes this call return false, yet parsing
    // goes on unless the reader has run out.
    ga.Parse(reader, channelConfiguration, audioObjectType);
    if (reader.IsOverrun()) {
        return false;
    }
    SetValid(true);
    return true;
}

bool AACAudioSpecificConfig::ParseBytes(const uint8_t* data, int32_t size) {
    SPL::BitstreamReader reader;
    reader.Init(data, size);
    return Parse(reader);
}

}  // namespace SPL_AAC
