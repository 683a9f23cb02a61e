#pragma once
// The 4-byte frame header of MPEG-1, MPEG-2 and MPEG-2.5 audio (Layers I, II
// and III), with the frame size, bit rate and duration it implies.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_AES {

class AESHdr : public SPL::BaseHeaderSimple {
public:
    // Version ID codes.
    static constexpr uint32_t kVersion25 = 0;
    static constexpr uint32_t kVersionReserved = 1;
    static constexpr uint32_t kVersion2 = 2;
    static constexpr uint32_t kVersion1 = 3;
    // Layer codes, as coded.
    static constexpr uint32_t kLayer3 = 1;
    static constexpr uint32_t kLayer2 = 2;
    static constexpr uint32_t kLayer1 = 3;

    AESHdr() = default;
    AESHdr(const AESHdr&) = default;
    AESHdr& operator=(const AESHdr&) = default;
    ~AESHdr() override = default;

    // Parses the frame header at data. Needs the whole 4-byte header; a
    // reserved version, layer, sampling-frequency index or a free-format or
    // invalid bit-rate index fails.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The 11-bit frame sync on the first two bytes.
    static bool IsSync(const uint8_t* data);
    // True when either header is invalid or the two are not one stream's
    // frames: copyright, original/copy, sampling-frequency index, protection
    // or layer differ (version, bit rate, mode and padding may change).
    bool DiffersFrom(const AESHdr& other) const;

    uint32_t GetVersionId() const { return versionId; }
    uint32_t GetLayer() const { return layer; }
    uint32_t GetMode() const { return mode; }
    uint8_t GetModeExtension() const { return modeExtension; }
    uint8_t GetProtectionBit() const { return protectionBit; }
    uint8_t GetPaddingBit() const { return paddingBit; }
    uint8_t GetPrivateBit() const { return privateBit; }
    uint8_t GetCopyright() const { return copyright; }
    uint8_t GetOriginalCopy() const { return originalCopy; }
    uint8_t GetEmphasis() const { return emphasis; }
    uint32_t GetBitrate() const { return bitrate; }
    uint32_t GetSamplingFrequency() const { return samplingFrequency; }
    uint32_t GetFrameSize() const { return frameSize; }
    // Bytes of the whole frame (what a stream consumes for it).
    uint32_t GetFrameBytes() const { return frameSize; }
    int64_t GetFrameDuration() const { return frameDuration; }
    // PCM samples one frame carries.
    uint32_t GetSamplesPerFrame() const;

private:
    // Sampling frequency, bit rate and frame size from the coded fields.
    void ComputeFrameSize();

    uint32_t versionId = 0;
    uint32_t layer = 0;
    uint32_t mode = 0;
    uint8_t modeExtension = 0;
    uint8_t protectionBit = 0;
    uint8_t paddingBit = 0;
    // Kept although decoders ignore it: the media-type code reads it.
    uint8_t privateBit = 0;
    uint8_t copyright = 0;
    uint8_t originalCopy = 0;
    uint8_t emphasis = 0;
    uint8_t bitrateIndex = 0;
    uint8_t samplingFrequencyIndex = 0;
    uint32_t bitrate = 0;
    uint32_t samplingFrequency = 0;
    uint32_t frameSize = 0;
    int64_t frameDuration = 0;
};

}  // namespace SPL_AES
