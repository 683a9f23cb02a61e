#pragma once
// The fixed and variable header of an ADTS frame (AAC in an Audio Data
// Transport Stream), with the sampling frequency, channel count and
// duration it implies.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_AAC {

class AACHdr : public SPL::BaseHeaderSimple {
public:
    AACHdr() = default;
    AACHdr(const AACHdr&) = default;
    AACHdr& operator=(const AACHdr&) = default;
    ~AACHdr() override = default;

    // Parses the 7-byte ADTS header at data (the CRC that may follow is not
    // read). Fails on a nonzero layer, a reserved sampling-frequency index, a
    // zero frame length, more than 768 bytes per channel, or a cut header.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // Byte 0 is 0xFF and the four high bits of byte 1 are set.
    static bool IsSync(const uint8_t* p);
    // Hz for an ADTS sampling_frequency_index; 0 for 12 and above.
    static uint32_t SamplingFrequencyFromIndex(uint32_t index);
    // True when either header is invalid, or the sampling frequencies or the
    // channel counts differ.
    bool DiffersFrom(const AACHdr& other) const;

    uint32_t GetId() const { return id; }
    uint32_t GetProfile() const { return profile; }
    uint8_t GetProtectionAbsent() const { return protectionAbsent; }
    uint8_t GetSamplingFrequencyIndex() const { return samplingFrequencyIndex; }
    uint8_t GetChannelConfiguration() const { return channelConfiguration; }
    uint16_t GetFrameLength() const { return aacFrameLength; }
    uint32_t GetFrameBytes() const { return aacFrameLength; }
    uint16_t GetBufferFullness() const { return adtsBufferFullness; }
    uint8_t GetRawDataBlockCount() const { return numberOfRawDataBlocksInFrame; }
    uint32_t GetSamplingFrequency() const { return samplingFrequency; }
    uint8_t GetChannelCount() const { return channelCount; }
    int64_t GetFrameDuration() const { return frameDuration; }

    // For the LOAS detection, which has no ADTS header to parse but reports
    // its configuration through this record.
    void SetSamplingFrequency(uint32_t value) { samplingFrequency = value; }
    void SetChannelCount(uint8_t value) { channelCount = value; }

private:
    uint32_t id = 0;
    uint8_t layer = 0;
    uint8_t protectionAbsent = 0;
    uint32_t profile = 0;
    uint8_t samplingFrequencyIndex = 0;
    uint8_t privateBit = 0;
    uint8_t channelConfiguration = 0;
    uint8_t originalCopy = 0;
    uint8_t home = 0;
    uint8_t copyrightIdentificationBit = 0;
    uint8_t copyrightIdentificationStart = 0;
    uint16_t aacFrameLength = 0;
    uint16_t adtsBufferFullness = 0;
    uint8_t numberOfRawDataBlocksInFrame = 0;
    uint32_t samplingFrequency = 0;
    uint8_t channelCount = 0;
    int64_t frameDuration = 0;
};

}  // namespace SPL_AAC
