/*
 * Decodes the fixed header bits of an audio frame and derives from them what a reader needs to
 * step to the next frame. Parsing checks the sync, reads the fields in bit order, then computes
 * rate and size from the tables, and last the duration, which depends on the computed frequency.
 * The header is marked valid only after every check has passed, so fields filled before a failure
 * must not be relied on.
 */
#include "parser/elementary/mpegaudio/AESHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_AES {

namespace {

// kbit/s by bit-rate index 0 to 14 (0 is free format; 15 is invalid).
constexpr uint16_t kMpeg1Layer1[15] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr uint16_t kMpeg1Layer2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr uint16_t kMpeg1Layer3[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// The lower-sampling-frequency tables of MPEG-2 (and MPEG-2.5).
constexpr uint16_t kLsfLayer1[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr uint16_t kLsfLayer23[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// MPEG-1 rates in index order; the later versions halve or quarter them.
constexpr uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};

}  // namespace

bool AESHdr::IsSync(const uint8_t* data) { return data[0] == 0xFF && (data[1] & 0xE0) == 0xE0; }

bool AESHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    // All four bytes are needed: the mode and copyright fields live in the last.
    if (data == nullptr || size < 4 || !IsSync(data)) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data, 4);
    // The sync bits were checked above. The reads below take the other 21 of the 32 bits, so their
    // order must not change.
    reader.SkipBits(11);
    versionId = reader.ReadBits(2);
    layer = reader.ReadBits(2);
    protectionBit = static_cast<uint8_t>(reader.ReadBit());
    if (versionId == kVersionReserved || layer == 0) {
        return false;
    }
    bitrateIndex = static_cast<uint8_t>(reader.ReadBits(4));
    samplingFrequencyIndex = static_cast<uint8_t>(reader.ReadBits(2));
    if (samplingFrequencyIndex == 3) {
        return false;
    }
    paddingBit = static_cast<uint8_t>(reader.ReadBit());
    privateBit = static_cast<uint8_t>(reader.ReadBit());
    mode = reader.ReadBits(2);
    modeExtension = static_cast<uint8_t>(reader.ReadBits(2));
    copyright = static_cast<uint8_t>(reader.ReadBit());
    originalCopy = static_cast<uint8_t>(reader.ReadBit());
    emphasis = static_cast<uint8_t>(reader.ReadBits(2));
    if (reader.IsOverrun()) {
        return false;
    }
    ComputeFrameSize();
    // Free format, index 0, is refused here: its table entry is 0, which leaves no size to step
    // by.
    if (bitrate == 0 || samplingFrequency == 0 || frameSize == 0) {
        return false;
    }
    // In units of 100 ns: 1152 samples at 44100 Hz give 261224. The product exceeds 32 bits, hence
    // the wider type.
    frameDuration = static_cast<int64_t>(GetSamplesPerFrame()) * 10000000 / samplingFrequency;
    SetValid(true);
    return true;
}

// Relies on the computed frequency, so it is meaningful only after a successful parse. For Layer
// III, 24000 Hz separates the versions, because the lowest MPEG-1 rate is 32000 Hz.
uint32_t AESHdr::GetSamplesPerFrame() const {
    if (layer == kLayer1) {
        return 384;
    }
    if (layer == kLayer3 && samplingFrequency <= 24000) {
        return 576;
    }
    return 1152;
}

// Zeroes the results first, so an index outside the tables leaves all three at 0, which the caller
// takes as failure.
void AESHdr::ComputeFrameSize() {
    samplingFrequency = 0;
    bitrate = 0;
    frameSize = 0;
    if (samplingFrequencyIndex > 2 || bitrateIndex > 14) {
        return;
    }
    const uint32_t base = kMpeg1Rates[samplingFrequencyIndex];
    // Index 0 gives 44100, 22050 or 11025 Hz.
    samplingFrequency = versionId == kVersion1 ? base : versionId == kVersion2 ? base / 2 : base / 4;

    const uint16_t* table = nullptr;
    if (versionId == kVersion1) {
        table = layer == kLayer1 ? kMpeg1Layer1 : layer == kLayer2 ? kMpeg1Layer2 : kMpeg1Layer3;
    } else {
        table = layer == kLayer1 ? kLsfLayer1 : kLsfLayer23;
    }
    bitrate = static_cast<uint32_t>(table[bitrateIndex]) * 1000;

    const int32_t rate = static_cast<int32_t>(bitrate);
    const int32_t frequency = static_cast<int32_t>(samplingFrequency);
    int32_t quotient = 0;
    if (layer == kLayer1) {
        quotient = 12 * rate / frequency;
        frameSize = static_cast<uint32_t>((quotient + (quotient != 0 ? paddingBit : 0)) * 4);
        return;
    }
    // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding. The largest product, 144 *
    // 384000, still fits in 32 bits.
    quotient = 144 * rate / frequency;
    // These frames carry 576 samples instead of 1152, so half the bytes: 64 kbit/s at 22050 Hz
    // gives 417, halved to 208 before padding is added.
    if (layer == kLayer3 && versionId != kVersion1) {
        quotient /= 2;
    }
    frameSize = static_cast<uint32_t>(quotient + (quotient != 0 ? paddingBit : 0));
}

// Compares the frequency index, not the rate, so 48000 Hz and 24000 Hz, both index 1, count as
// equal here.
bool AESHdr::DiffersFrom(const AESHdr& other) const {
    return !IsValid() || !other.IsValid() || copyright != other.copyright || originalCopy != other.originalCopy ||
           samplingFrequencyIndex != other.samplingFrequencyIndex || protectionBit != other.protectionBit ||
           layer != other.layer;
}

}  // namespace SPL_AES
