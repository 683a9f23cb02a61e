#pragma once
// The 4-byte header at the start of every Blu-ray (HDMV) LPCM PES payload.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_AVCHDLPCM {

class AVCHDLPCMHdr : public SPL::BaseHeaderSimple {
public:
    static constexpr int32_t kHeaderBytes = 4;

    // Bits of the speaker mask.
    static constexpr uint16_t kFrontLeft = 0x1;
    static constexpr uint16_t kFrontRight = 0x2;
    static constexpr uint16_t kFrontCenter = 0x4;
    static constexpr uint16_t kSurround = 0x8;  // a single surround channel
    static constexpr uint16_t kSurroundLeft = 0x10;
    static constexpr uint16_t kSurroundRight = 0x20;
    static constexpr uint16_t kRearLeft = 0x40;
    static constexpr uint16_t kRearRight = 0x80;
    static constexpr uint16_t kLowFrequency = 0x100;

    AVCHDLPCMHdr() = default;
    AVCHDLPCMHdr(const AVCHDLPCMHdr&) = default;
    AVCHDLPCMHdr& operator=(const AVCHDLPCMHdr&) = default;
    ~AVCHDLPCMHdr() override = default;

    // Fails on a cut header, a reserved channel assignment, sampling
    // frequency or sample size, and on a payload size other than 5 ms of
    // audio in the coded layout.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // Both valid, and channel count, sampling frequency and bits per sample equal.
    bool IsSameFormat(const AVCHDLPCMHdr& other) const;

    // Speaker mask of a channel assignment code (0 for reserved codes).
    static uint16_t ChannelMaskFromAssignment(uint32_t assignment);

    uint16_t GetPayloadSize() const { return payloadSize; }
    uint8_t GetChannelCount() const { return channelCount; }
    uint32_t GetSamplingFrequency() const { return samplingFrequency; }
    uint8_t GetBitsPerSample() const { return bitsPerSample; }
    uint8_t GetStartFlag() const { return startFlag; }
    uint32_t GetPacketDuration() const { return packetDuration; }
    // Channels present: bit 0 front left, 1 front right, 2 centre, 3 a single
    // surround, 4-5 a surround pair, 6-7 a rear pair, 8 low frequency.
    uint16_t GetChannelMask() const { return speakerMask; }

private:
    uint16_t payloadSize = 0;
    uint8_t channelCount = 0;
    uint32_t samplingFrequency = 0;
    uint8_t bitsPerSample = 0;
    uint8_t startFlag = 0;
    uint32_t packetDuration = 50000;  // 5 ms
    uint16_t speakerMask = 0;
};

}  // namespace SPL_AVCHDLPCM
