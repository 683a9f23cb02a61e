#pragma once
// Hand-built audio frames and packet headers for the elementary-stream
// tests, written bit by bit with SPL::BitstreamWriter. Frame bodies are
// deterministic noise, as coded audio looks; CRCs are computed where a
// format's parser checks them (DTS-HD) or its decoders do (E-AC-3).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioFixtures {

using Bytes = std::vector<uint8_t>;

// Appends b to a.
void Append(Bytes& a, const Bytes& b);
// count copies of frame.
Bytes Repeat(const Bytes& frame, int count);

struct MpegAudio {
    uint32_t version = 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    uint32_t layer = 1;    // as coded: 3 Layer I, 2 Layer II, 1 Layer III
    uint32_t protection = 1;
    uint32_t bitrateIndex = 9;
    uint32_t samplingIndex = 0;
    uint32_t padding = 0;
    uint32_t privateBit = 0;
    uint32_t mode = 1;
    uint32_t modeExtension = 0;
    uint32_t copyright = 0;
    uint32_t original = 1;
    uint32_t emphasis = 0;
};
// The 4 header bytes.
Bytes MpegAudioHeader(const MpegAudio& f);
// A whole frame of frameSize bytes (the header, then noise).
Bytes MpegAudioFrame(const MpegAudio& f, uint32_t frameSize);

struct Ac3 {
    uint32_t fscod = 0;
    uint32_t frmsizecod = 28;
    uint32_t bsid = 8;
    uint32_t bsmod = 0;
    uint32_t acmod = 2;
    uint32_t lfeon = 0;
    uint32_t compre = 0;
    uint32_t langcode = 0;
};
// A whole AC-3 frame of frameSize bytes (CRC fields left zero: nothing here checks them).
Bytes Ac3Frame(const Ac3& f, uint32_t frameSize);

struct Eac3 {
    uint32_t strmtyp = 0;
    uint32_t substreamid = 0;
    uint32_t frmsiz = 767;  // frame size in 16-bit words minus one
    uint32_t fscod = 0;
    uint32_t numblkscod = 3;  // or fscod2 when fscod is 3
    uint32_t acmod = 2;
    uint32_t lfeon = 0;
    uint32_t bsid = 16;
    uint32_t dialnorm = 27;
    uint32_t compre = 0;
    uint32_t compr2e = 0;  // written when acmod is 0
    uint32_t chanmape = 0;
    uint32_t chanmap = 0;
};
// A whole E-AC-3 frame ((frmsiz + 1) x 2 bytes) with its CRC computed.
Bytes Eac3Frame(const Eac3& f);

struct Adts {
    uint32_t id = 0;
    uint32_t layer = 0;
    uint32_t protectionAbsent = 1;
    uint32_t profile = 1;
    uint32_t samplingIndex = 4;
    uint32_t channelConfiguration = 2;
    uint32_t frameLength = 371;
    uint32_t bufferFullness = 0x7FF;
    uint32_t rawDataBlocks = 0;
};
Bytes AdtsHeader(const Adts& f);
// A whole frame of frameLength bytes.
Bytes AdtsFrame(const Adts& f);

struct Loas {
    uint32_t useSameStreamMux = 0;
    uint32_t audioMuxVersion = 0;
    uint32_t numSubFrames = 0;  // coded: count minus one
    uint32_t audioObjectType = 2;
    uint32_t samplingIndex = 3;
    uint32_t explicitFrequency = 0;  // written when samplingIndex is 15
    uint32_t channelConfiguration = 2;
    uint32_t frameLengthType = 0;
    uint32_t payloadBytes = 100;  // of each subframe
    // A second program whose one layer reuses the first one's configuration.
    bool secondProgramSameConfig = false;
};
// A whole LOAS frame: sync, length, AudioMuxElement, noise payload.
Bytes LoasFrame(const Loas& f);

struct DtsCore {
    uint32_t ftype = 1;
    uint32_t shortCount = 31;
    uint32_t cpf = 0;
    uint32_t nblks = 15;
    uint32_t fsize = 2012;
    uint32_t amode = 9;
    uint32_t sfreq = 13;
    uint32_t rate = 24;
    uint32_t fixedBit = 0;
    uint32_t lff = 0;
    uint32_t pcmr = 0;
};
Bytes DtsCoreHeader(const DtsCore& f);
// A whole core frame of fsize + 1 bytes.
Bytes DtsCoreFrame(const DtsCore& f);

struct DtsHd {
    uint32_t userDefined = 0;
    uint32_t extSSIndex = 0;
    uint32_t longSizes = 0;    // bHeaderSizeType
    uint32_t headerSize = 16;  // bytes, the CRC's two included
    uint32_t substreamSize = 2048;
    uint32_t staticFields = 1;
    uint32_t refClockCode = 2;
    uint32_t durationCode = 3;
    uint32_t timeStamp = 0;
    uint32_t presentations = 1;
    uint32_t assets = 1;
    bool breakCrc = false;
};
// A whole extension substream of substreamSize bytes, its header CRC computed.
Bytes DtsHdSubstream(const DtsHd& f);

// The 6 DVD LPCM header bytes that follow the substream id.
struct DvdLpcm {
    uint32_t frameHeaders = 7;
    uint32_t firstAccessUnit = 4;
    uint32_t reserved = 0;
    uint32_t quantization = 0;
    uint32_t samplingCode = 0;
    uint32_t channelsCode = 0;
    uint32_t dynamicRange = 0x80;
};
Bytes DvdLpcmHeader(const DvdLpcm& f);

struct BluRayLpcm {
    uint32_t payloadSize = 960;
    uint32_t assignment = 3;
    uint32_t samplingCode = 1;
    uint32_t sizeCode = 1;
    uint32_t startFlag = 0;
};
Bytes BluRayLpcmHeader(const BluRayLpcm& f);

struct Aes3 {
    uint32_t packetSize = 1920;
    uint32_t channels = 0;
    uint32_t channelId = 0;
    uint32_t bitsCode = 0;
    uint32_t alignment = 0;
};
Bytes Aes3Header(const Aes3& f);

// CRC-16 of AC-3 (polynomial 0x8005, most significant bit first, start 0).
uint16_t Ac3Crc(const uint8_t* data, size_t size);
// CRC-16 of the DTS-HD substream header (polynomial 0x1021, start 0xFFFF),
// computed bit by bit, independent of the parser's table.
uint16_t DtsHdCrc(const uint8_t* data, size_t size);

}  // namespace AudioFixtures
