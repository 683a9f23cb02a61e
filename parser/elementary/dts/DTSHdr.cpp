/*
 * Parse reads the core header's bit fields in stream order and gives up at the first value it
 * cannot accept. Small helpers turn the codes into hertz, bits per second and 100-ns durations.
 * The order matters beyond the bit layout: SetBitrate may derive the rate from the frame size,
 * block count and sampling frequency, so these must already be set. The fields after HFLAG are
 * optional and cannot fail the parse.
 */
#include "parser/elementary/dts/DTSHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_DTS {

namespace {

// kbit/s x 10 by RATE code 0 to 28 (code 22 is 1411.2 kbit/s).
constexpr uint32_t kRateTenthsKbps[29] = {320,   560,   640,   960,   1120,  1280,  1920,  2240,  2560,  3200,
                                          3840,  4480,  5120,  5760,  6400,  7680,  9600,  10240, 11520, 12800,
                                          13440, 14080, 14112, 14720, 15360, 19200, 20480, 30720, 38400};
// Hz by SFREQ code; 0 for the invalid codes.
constexpr uint16_t kFrequencyBySfreq[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050,
                                            44100, 0, 0, 12000, 24000, 48000, 0, 0};
constexpr uint8_t kChannelsByAmode[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
// Source PCM resolution by PCMR code (the ES variants count the same).
constexpr uint8_t kBitsByPcmr[8] = {16, 16, 20, 20, 0, 24, 24, 0};

}  // namespace

bool DTSHdr::IsSyncWord(const uint8_t* p) { return p[0] == 0x7F && p[1] == 0xFE && p[2] == 0x80 && p[3] == 0x01; }

bool DTSHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    is14Bit = 0;
    if (data == nullptr || size <= 4) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data + 4, size - 4);
    ftype = static_cast<uint8_t>(reader.ReadBit());
    shortCount = static_cast<uint8_t>(reader.ReadBits(5));
    // Only frame type 0 may carry a short count other than 31.
    if (ftype != 0 && shortCount != 31) {
        return false;
    }
    cpf = static_cast<uint8_t>(reader.ReadBit());
    nblks = static_cast<uint8_t>(reader.ReadBits(7));
    // The field holds the block count minus one, so 5 stands for the minimum of 6 blocks.
    if (nblks < 5) {
        return false;
    }
    fsize = static_cast<uint16_t>(reader.ReadBits(14));
    // This one also holds its count minus one: 95 means 96 bytes, and 14 bits allow up to 16384.
    if (fsize < 95) {
        return false;
    }
    amode = static_cast<uint8_t>(reader.ReadBits(6));
    if (!SetSamplingFrequency(reader.ReadBits(4))) {
        return false;
    }
    SetBitrate(reader.ReadBits(5));
    if (reader.ReadBit() != 0) {  // the fixed bit
        return false;
    }
    dynf = static_cast<uint8_t>(reader.ReadBit());
    timef = static_cast<uint8_t>(reader.ReadBit());
    auxf = static_cast<uint8_t>(reader.ReadBit());
    hdcd = static_cast<uint8_t>(reader.ReadBit());
    extAudioId = static_cast<uint8_t>(reader.ReadBits(3));
    extAudio = static_cast<uint8_t>(reader.ReadBit());
    aspf = static_cast<uint8_t>(reader.ReadBit());
    lff = static_cast<uint8_t>(reader.ReadBits(2));
    hflag = static_cast<uint8_t>(reader.ReadBit());
    // One test serves all the reads above. They take 56 bits, so with the sync a header needs 11
    // bytes to pass.
    if (reader.IsOverrun()) {
        return false;
    }
    ReadTrailingFields(reader);
    SetValid(true);
    return true;
}

void DTSHdr::ReadTrailingFields(SPL::BitstreamReader& reader) {
    // Beyond what a parse loop guarantees at a sync: read only when all are
    // there, else they stay 0 (unknown); the frame itself is fine.
    hcrc = 0;
    filts = 0;
    vernum = 0;
    chist = 0;
    bitsPerSample = 0;
    sumf = 0;
    // The 11 bits are FILTS 1, VERNUM 4, CHIST 2, PCMR 3 and SUMF 1; HCRC adds 16 when cpf is set.
    // A 12-byte input has only 8 bits left here, so the fields stay 0.
    const int32_t needed = (cpf != 0 ? 16 : 0) + 11;
    if (reader.GetBitsLeft() < needed) {
        return;
    }
    if (cpf != 0) {
        hcrc = static_cast<uint16_t>(reader.ReadBits(16));
    }
    filts = static_cast<uint8_t>(reader.ReadBit());
    vernum = static_cast<uint8_t>(reader.ReadBits(4));
    chist = static_cast<uint8_t>(reader.ReadBits(2));
    bitsPerSample = kBitsByPcmr[reader.ReadBits(3) & 7u];
    sumf = static_cast<uint8_t>(reader.ReadBit());
}

// An invalid code stores 0, which GetFrameDuration tests before it divides.
bool DTSHdr::SetSamplingFrequency(uint32_t code) {
    samplingFrequency = kFrequencyBySfreq[code & 15u];
    return samplingFrequency != 0;
}

void DTSHdr::SetBitrate(uint32_t code) {
    // Tenths of a kbit times 100 give bits per second: code 15 is 7680, or 768000.
    if (code < 29) {
        bitrate = kRateTenthsKbps[code] * 100;
        return;
    }
    // Open, variable or lossless: the rate this frame actually has.
    const uint64_t duration = GetFrameDuration();
    // For example, 2000 bytes lasting 160000 units (512 samples at 32000 Hz) make 1000000 bit/s.
    bitrate = duration == 0 ? 0 : static_cast<uint32_t>((fsize + 1) * 8.0 * 1e7 / static_cast<double>(duration) + 0.5);
}

// Codes from 16 up have no table entry and count as one channel.
uint32_t DTSHdr::GetChannelCount() const { return amode < 16 ? kChannelsByAmode[amode] : 1; }

uint64_t DTSHdr::GetFrameDuration() const {
    if (samplingFrequency == 0) {
        return 0;
    }
    // A block is 32 samples: nblks 15 means 512 samples, which at 48000 Hz last 106667 units.
    return static_cast<uint64_t>((nblks + 1) * 32 * 1e7 / samplingFrequency + 0.5);
}

// An invalid header differs even from itself. The bit rate and channel arrangement are not
// compared.
bool DTSHdr::DiffersFrom(const DTSHdr& other) const {
    return !IsValid() || !other.IsValid() || samplingFrequency != other.samplingFrequency || fsize != other.fsize;
}

}  // namespace SPL_DTS
