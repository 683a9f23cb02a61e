#pragma once
// The 4-byte SMPTE 302M header at the start of every AES3 audio PES payload.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_AES3 {

class AES3Hdr : public SPL::BaseHeaderSimple {
public:
    static constexpr int32_t kHeaderBytes = 4;

    AES3Hdr() = default;
    AES3Hdr(const AES3Hdr&) = default;
    AES3Hdr& operator=(const AES3Hdr&) = default;
    ~AES3Hdr() override = default;

    // Fails on a cut header, nonzero alignment bits or the reserved sample size.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // True when either is invalid or the channel or sample-size codes differ.
    bool DiffersFrom(const AES3Hdr& other) const;

    uint16_t GetAudioPacketSize() const { return audioPacketSize; }
    uint8_t GetChannelIdentification() const { return channelIdentification; }
    uint8_t GetChannelCount() const { return channelCount; }
    uint8_t GetBitsPerSample() const { return bitsPerSampleValue; }

private:
    uint16_t audioPacketSize = 0;
    uint8_t numberChannels = 0;
    uint8_t channelIdentification = 0;
    uint8_t bitsPerSample = 0;
    uint8_t alignmentBits = 0;
    uint8_t channelCount = 0;
    uint8_t bitsPerSampleValue = 0;
};

}  // namespace SPL_AES3
