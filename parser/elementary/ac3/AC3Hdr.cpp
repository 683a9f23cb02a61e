/*
 * Parses the two related sync frame layouts, AC-3 and E-AC-3, into one set of fields and derives
 * rate, duration, bit rate and channels from them. Parse checks the sync word and bsid, hands the
 * rest to ParseClassic or ParseEnhanced, and then computes the derived values, which need the
 * frame size and sampling code those two store. DiffersFrom compares two parsed headers to tell
 * whether a stream's format has changed.
 */
#include "parser/elementary/ac3/AC3Hdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AC3 {

namespace {

// Words per sync frame at 44.1 kHz for each frmsizecod pair (the first code of
// a pair; the second adds one word). At 48 kHz a frame has 2 words per kbit/s
// of nominal rate, at 32 kHz 3.
constexpr uint16_t kNominalKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                       192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr uint16_t kWords44[19] = {69,  87,  104, 121, 139, 174, 208,  243,  278, 348,
                                   417, 487, 557, 696, 835, 975, 1114, 1253, 1393};

// Full-bandwidth channels by acmod (1+1 dual mono counts as two).
constexpr uint8_t kChannelsByAcmod[8] = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr uint32_t kBlocksByNumblkscod[4] = {1, 2, 3, 6};

constexpr int32_t kMinimumHeaderBytes = 6;  // up to bsid

}  // namespace

bool AC3Hdr::IsSyncWord(const uint8_t* p) { return (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B); }

bool AC3Hdr::CheckSync(const uint8_t* p) {
    if (p[0] != 0x0B || p[1] != 0x77) {
        return false;
    }
    byteOrder = 1;
    return true;
}

// Frame length depends on the code pair and the sampling rate. Code 20 is pair 10, 192 kbit/s: 384
// words or 768 bytes at 48 kHz, and 576 words or 1152 bytes at 32 kHz. At 44.1 kHz the low bit
// counts too: code 20 gives 417 words, 834 bytes, and code 21 gives 836.
uint16_t AC3Hdr::FrameSizeFromCode(uint8_t code, uint8_t sampleCode) {
    if (code > 37 || sampleCode > 2) {
        return 0;
    }
    const uint32_t pair = code / 2u;
    uint32_t words = 0;
    switch (sampleCode) {
        case 0:
            words = kNominalKbps[pair] * 2u;
            break;
        case 1:
            words = kWords44[pair] + (code & 1u);
            break;
        default:
            words = kNominalKbps[pair] * 3u;
            break;
    }
    return static_cast<uint16_t>(words * 2u);
}

uint32_t AC3Hdr::GetBlockCount() const {
    // With fscod 3 the frame carries no numblkscod, and the member may still hold an earlier
    // frame's value, so it must not be consulted.
    if (!IsEnhanced() || fscod == 3) {
        return 6;
    }
    return kBlocksByNumblkscod[numblkscod & 3u];
}

bool AC3Hdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size < kMinimumHeaderBytes || !CheckSync(data)) {
        return false;
    }
    // Both layouts place bsid in the top five bits of byte 5, so it can be read before the layout
    // is known.
    bsid = static_cast<uint8_t>(data[5] >> 3);
    if (bsid > 16) {
        return false;
    }
    const bool parsed = bsid > 10 ? ParseEnhanced(data, size) : ParseClassic(data, size);
    if (!parsed) {
        return false;
    }
    if (fscod < 3) {
        constexpr uint16_t kRates[3] = {48000, 44100, 32000};
        samplingFrequency = kRates[fscod];
    } else {
        // Only E-AC-3 reaches here with fscod 3 (AC-3 refused it above).
        constexpr uint16_t kHalfRates[3] = {24000, 22050, 16000};
        if (fscod2 > 2) {
            return false;
        }
        samplingFrequency = kHalfRates[fscod2];
    }
    if (frameSize == 0) {
        return false;
    }
    // A block holds 256 samples per channel. Six blocks at 48 kHz make 1536 samples, or 320000
    // units of 100 ns (32 ms), and a 768-byte frame then gives 192000 bit/s. The 64-bit cast is
    // needed because 1536 times 10000000 exceeds 32 bits.
    const uint32_t samples = 256u * GetBlockCount();
    frameDuration = static_cast<int64_t>(samples) * 10000000 / samplingFrequency;
    bitrate = static_cast<uint32_t>(static_cast<double>(samplingFrequency) / samples * frameSize * 8.0);
    // The low-frequency channel is counted in full: acmod 7 with lfeon set gives 6.
    channelCount = static_cast<uint8_t>(kChannelsByAcmod[acmod & 7u] + lfeon);
    SetValid(true);
    return true;
}

bool AC3Hdr::ParseEnhanced(const uint8_t* data, int32_t size) {
    SPL::BitstreamReader reader;
    reader.Init(data + 2, size - 2);
    strmtyp = static_cast<uint8_t>(reader.ReadBits(2));
    substreamid = static_cast<uint8_t>(reader.ReadBits(3));
    const uint32_t frmsiz = reader.ReadBits(11);
    // The size is coded in 16-bit words minus one: 767 means 1536 bytes, and the largest code,
    // 2047, means 4096.
    frameSize = static_cast<uint16_t>((frmsiz + 1) * 2);
    fscod = static_cast<uint8_t>(reader.ReadBits(2));
    // The same two bits have two meanings: a reduced-rate code when fscod is 3, otherwise the
    // block count code.
    if (fscod == 3) {
        fscod2 = static_cast<uint8_t>(reader.ReadBits(2));
    } else {
        numblkscod = static_cast<uint8_t>(reader.ReadBits(2));
    }
    acmod = static_cast<uint8_t>(reader.ReadBits(3));
    lfeon = static_cast<uint8_t>(reader.ReadBit());
    reader.SkipBits(5);  // bsid, read above
    dialnorm = static_cast<uint8_t>(reader.ReadBits(5));
    compre = static_cast<uint8_t>(reader.ReadBit());
    if (compre) {
        compr = static_cast<uint8_t>(reader.ReadBits(8));
    }
    // Dual mono carries a second set of loudness and compression values for its other channel.
    if (acmod == 0) {
        dialnorm2 = static_cast<uint8_t>(reader.ReadBits(5));
        compr2e = static_cast<uint8_t>(reader.ReadBit());
        if (compr2e) {
            compr2 = static_cast<uint8_t>(reader.ReadBits(8));
        }
    }
    // Only stream type 1, a dependent substream, carries the channel map flag here.
    if (strmtyp == 1) {
        chanmape = static_cast<uint8_t>(reader.ReadBit());
        if (chanmape) {
            chanmap = static_cast<uint16_t>(reader.ReadBits(16));
        }
    }
    return !reader.IsOverrun();
}

bool AC3Hdr::ParseClassic(const uint8_t* data, int32_t size) {
    SPL::BitstreamReader reader;
    reader.Init(data + 2, size - 2);
    crc1 = static_cast<uint16_t>(reader.ReadBits(16));
    fscod = static_cast<uint8_t>(reader.ReadBits(2));
    frmsizecod = static_cast<uint8_t>(reader.ReadBits(6));
    // fscod 3 is reserved in AC-3 and has no column in the frame-size table.
    if (fscod == 3 || frmsizecod > 37) {
        return false;
    }
    reader.SkipBits(5);  // bsid, read above
    bsmod = static_cast<uint8_t>(reader.ReadBits(3));
    acmod = static_cast<uint8_t>(reader.ReadBits(3));
    // The mix fields are present only for certain channel modes, and each shifts lfeon and all
    // that follows. Modes 3, 5 and 7 have a centre level, 4 to 7 a surround level, and 2 the
    // surround mode; acmod 7 thus puts four bits before lfeon.
    if ((acmod & 1u) != 0 && acmod != 1) {
        cmixlev = static_cast<uint8_t>(reader.ReadBits(2));
    }
    if ((acmod & 4u) != 0) {
        surmixlev = static_cast<uint8_t>(reader.ReadBits(2));
    }
    if (acmod == 2) {
        dsurmod = static_cast<uint8_t>(reader.ReadBits(2));
    }
    lfeon = static_cast<uint8_t>(reader.ReadBit());
    dialnorm = static_cast<uint8_t>(reader.ReadBits(5));
    compre = static_cast<uint8_t>(reader.ReadBit());
    if (compre) {
        compr = static_cast<uint8_t>(reader.ReadBits(8));
    }
    langcode = static_cast<uint8_t>(reader.ReadBit());
    if (langcode) {
        langcod = static_cast<uint8_t>(reader.ReadBits(8));
    }
    if (reader.IsOverrun()) {
        return false;
    }
    frameSize = FrameSizeFromCode(frmsizecod, fscod);
    return true;
}

bool AC3Hdr::DiffersFrom(const AC3Hdr& other) const {
    if (!IsValid() || !other.IsValid() || samplingFrequency != other.samplingFrequency) {
        return true;
    }
    if (!IsEnhanced() && !other.IsEnhanced()) {
        // The two codes of a pair are one bit rate: at 44.1 kHz an encoder
        // switches between them to pad its frames, as MPEG audio does.
        return frmsizecod / 2 != other.frmsizecod / 2;
    }
    // Reached when at least one header is E-AC-3, which has no frmsizecod to compare.
    return frameSize != other.frameSize;
}

}  // namespace SPL_AC3
