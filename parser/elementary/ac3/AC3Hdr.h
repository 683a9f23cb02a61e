#pragma once
// The header of an AC-3 (bsid 0 to 10) or E-AC-3 (bsid 11 to 16) sync frame,
// with the frame size, bit rate, duration and channel count it implies.
// A field that a frame does not carry keeps the value of an earlier parse.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL_AC3 {

class AC3Hdr : public SPL::BaseHeaderSimple {
public:
    // The longest header read: E-AC-3's, 12 bytes from the sync with both
    // compression gains and a channel map.
    static constexpr int32_t kLongestHeader = 12;

    AC3Hdr() = default;
    AC3Hdr(const AC3Hdr&) = default;
    AC3Hdr& operator=(const AC3Hdr&) = default;
    ~AC3Hdr() override = default;

    // Parses the sync frame header at data (sync word 0B 77). Fails on a
    // byte-swapped sync word, bsid above 16, a reserved sampling or
    // frame-size code, and on a header cut by the end of the data.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The first two bytes are 0B 77 or 77 0B.
    static bool IsSyncWord(const uint8_t* p);
    // The first two bytes are 0B 77; sets the byte-order flag.
    bool CheckSync(const uint8_t* p);
    // True when either header is invalid, or the sampling frequencies or the
    // frame sizes differ; for two AC-3 frames, when their frame-size codes
    // name different bit rates (the 44.1 kHz sizes of one rate differ by a
    // padding word).
    bool DiffersFrom(const AC3Hdr& other) const;

    // Bytes of the sync frame for an AC-3 frmsizecod and fscod (0 when either
    // is out of range), from the frame-size code table of the standard.
    static uint16_t FrameSizeFromCode(uint8_t frmsizecod, uint8_t fscod);

    bool IsEnhanced() const { return bsid > 10; }
    // Audio blocks of the frame: 6 for AC-3; 1, 2, 3 or 6 for E-AC-3.
    uint32_t GetBlockCount() const;

    uint16_t GetSamplingFrequency() const { return samplingFrequency; }
    uint8_t GetChannelCount() const { return channelCount; }
    uint16_t GetFrameSize() const { return frameSize; }
    uint32_t GetFrameBytes() const { return frameSize; }
    uint32_t GetBitrate() const { return bitrate; }
    int64_t GetFrameDuration() const { return frameDuration; }
    uint8_t GetAcmod() const { return acmod; }
    uint8_t GetFscod() const { return fscod; }
    uint8_t GetFrmsizecod() const { return frmsizecod; }
    uint8_t GetBsid() const { return bsid; }
    uint8_t GetLfeon() const { return lfeon; }
    uint8_t GetStrmtyp() const { return strmtyp; }
    uint8_t GetSubstreamid() const { return substreamid; }
    uint8_t GetNumblkscod() const { return numblkscod; }
    uint8_t GetFscod2() const { return fscod2; }
    uint8_t GetBsmod() const { return bsmod; }
    uint8_t GetDialnorm() const { return dialnorm; }
    uint16_t GetChanmap() const { return chanmap; }
    uint8_t GetChanmape() const { return chanmape; }

private:
    bool ParseEnhanced(const uint8_t* data, int32_t size);
    bool ParseClassic(const uint8_t* data, int32_t size);

    // E-AC-3 only.
    uint8_t substreamid = 0;
    uint8_t strmtyp = 0;
    uint8_t fscod2 = 0;
    uint8_t numblkscod = 0;
    uint8_t dialnorm2 = 0;
    uint8_t compr2e = 0;
    uint8_t compr2 = 0;
    uint8_t chanmape = 0;
    uint16_t chanmap = 0;
    uint8_t byteOrder = 0;
    // AC-3 only.
    uint16_t crc1 = 0;
    uint8_t fscod = 0;
    uint8_t frmsizecod = 0;
    uint16_t samplingFrequency = 0;
    uint8_t channelCount = 0;
    uint16_t frameSize = 0;
    uint32_t bitrate = 0;
    int64_t frameDuration = 0;
    uint8_t bsid = 0;
    uint8_t bsmod = 0;
    uint8_t acmod = 0;
    uint8_t cmixlev = 0;
    uint8_t surmixlev = 0;
    uint8_t dsurmod = 0;
    uint8_t lfeon = 0;
    uint8_t dialnorm = 0;
    uint8_t compre = 0;
    uint8_t compr = 0;
    uint8_t langcode = 0;
    uint8_t langcod = 0;
};

}  // namespace SPL_AC3
