#pragma once
// The header of a DTS coherent-acoustics core frame (16-bit big-endian
// packing, sync 7F FE 80 01), with the frame duration, bit rate and channel
// count it implies.

#include <cstdint>

#include "parser/framework/BaseHeader.h"

namespace SPL {
class BitstreamReader;
}

namespace SPL_DTS {

class DTSHdr : public SPL::BaseHeaderSimple {
public:
    DTSHdr() = default;
    DTSHdr(const DTSHdr&) = default;
    DTSHdr& operator=(const DTSHdr&) = default;
    ~DTSHdr() override = default;

    // Parses the core frame header at data (the sync word is not tested
    // here: the scanner or detector found it). Fails on a short frame of a
    // normal type, fewer than 6 blocks, a frame below 96 bytes, a reserved
    // sampling frequency, a set fixed bit or a header cut by the data end.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The first four bytes are 7F FE 80 01.
    static bool IsSyncWord(const uint8_t* p);
    // True when either header is invalid, or the sampling frequencies or the
    // frame sizes differ.
    bool DiffersFrom(const DTSHdr& other) const;

    // Frame bytes minus one.
    uint16_t GetFsize() const { return fsize; }
    uint32_t GetFrameBytes() const { return fsize + 1u; }
    uint8_t GetAmode() const { return amode; }
    uint16_t GetSamplingFrequency() const { return samplingFrequency; }
    uint32_t GetBitrate() const { return bitrate; }
    uint8_t GetNblks() const { return nblks; }
    uint8_t GetLff() const { return lff; }
    uint8_t GetExtAudio() const { return extAudio; }
    uint8_t GetExtAudioId() const { return extAudioId; }
    // From the source PCM resolution code: 16, 20 or 24; 0 for a reserved
    // code or when the bytes given end before it.
    uint8_t GetBitsPerSample() const { return bitsPerSample; }
    uint8_t GetVernum() const { return vernum; }
    bool Is14Bit() const { return is14Bit != 0; }

    // Full-bandwidth channels of the channel arrangement (LFE not counted).
    uint32_t GetChannelCount() const;
    // PCM samples of the frame, in 100-ns units, rounded to the nearest.
    uint64_t GetFrameDuration() const;

private:
    bool SetSamplingFrequency(uint32_t code);
    // HCRC to SUMF, after HFLAG.
    void ReadTrailingFields(SPL::BitstreamReader& reader);
    void SetBitrate(uint32_t code);

    uint8_t ftype = 0;
    uint8_t shortCount = 0;
    uint8_t cpf = 0;
    uint8_t nblks = 0;
    uint16_t fsize = 0;
    uint8_t amode = 0;
    uint16_t samplingFrequency = 0;
    uint32_t bitrate = 0;
    uint8_t dynf = 0;
    uint8_t timef = 0;
    uint8_t auxf = 0;
    uint8_t hdcd = 0;
    uint8_t extAudioId = 0;
    uint8_t extAudio = 0;
    uint8_t aspf = 0;
    uint8_t lff = 0;
    uint8_t hflag = 0;
    // The rest of the core header.
    uint16_t hcrc = 0;
    uint8_t filts = 0;
    uint8_t vernum = 0;
    uint8_t chist = 0;
    uint8_t bitsPerSample = 0;
    uint8_t sumf = 0;
    uint8_t is14Bit = 0;
};

}  // namespace SPL_DTS
