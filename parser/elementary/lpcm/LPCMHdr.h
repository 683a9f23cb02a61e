#pragma once
// The 6-byte DVD-Video LPCM header that follows the private-stream-1
// substream id (0xA0 to 0xAF) at the start of every packet's payload.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_LPCM {

class LPCMHdr : public SPL::BaseHeaderSimple {
public:
    static constexpr int32_t kHeaderBytes = 6;
    // 1/600 s, one LPCM frame, in 100-ns units (truncated).
    static constexpr uint32_t kFrameDuration = 16666;

    LPCMHdr() = default;
    LPCMHdr(const LPCMHdr&) = default;
    LPCMHdr& operator=(const LPCMHdr&) = default;
    ~LPCMHdr() override = default;

    // data points at the byte after the substream id. Fails on a cut header,
    // a set reserved bit, a reserved sampling-frequency or quantization code.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // Whether the header can describe one DVD packet: a layout allowed at
    // its rate, an access-unit pointer inside the packet's audio, and no more
    // frame headers than the packet's samples can start.
    bool IsPlausible() const;
    // Both valid, and channel count, sampling frequency and bits per sample equal.
    bool IsSameFormat(const LPCMHdr& other) const;

    uint8_t GetFrameHeaderCount() const { return numberOfFrameHeaders; }
    uint16_t GetFirstAccessUnitPointer() const { return firstAccessUnitPointer; }
    uint8_t GetQuantization() const { return quantization; }
    uint8_t GetDynamicRange() const { return dynamicRange; }
    uint8_t GetChannelCount() const { return channelCount; }
    uint32_t GetSamplingFrequency() const { return samplingFrequency; }
    uint8_t GetBitsPerSample() const { return bitsPerSample; }
    uint32_t GetDuration() const { return duration; }

private:
    uint8_t numberOfFrameHeaders = 0;
    uint16_t firstAccessUnitPointer = 0;
    uint8_t emphasis = 0;
    uint8_t mute = 0;
    uint8_t frameNumber = 0;
    uint8_t quantization = 0;
    uint8_t samplingFrequencyCode = 0;
    uint8_t channelsCode = 0;
    uint8_t dynamicRange = 0;
    uint8_t channelCount = 0;
    uint32_t samplingFrequency = 0;
    uint8_t bitsPerSample = 0;
    uint32_t duration = 0;
};

}  // namespace SPL_LPCM
