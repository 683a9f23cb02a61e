/*
 * Builds audio frames and packet headers field by field for the tests. A builder puts its fields
 * into a Bits in coded order, takes the bytes rounded up to whole ones and, for a whole frame,
 * usually has PadTo fill the rest with noise. Checksums come after the padding because they cover
 * it. LoasFrame works from the inside out, since its header holds the length of the finished
 * element.
 */
#include "tests/parser/elementary/support/AudioFixtures.h"

#include <algorithm>

#include "parser/framework/BitstreamWriter.h"

namespace AudioFixtures {

namespace {

// Collects bit fields; the result is padded with zero bits to whole bytes.
class Bits {
public:
    // The capacity is in bytes and the buffer does not grow, so it has to cover everything put in
    // before Take.
    explicit Bits(size_t capacity = 4096)
        : buffer_(capacity, 0), writer_(buffer_.data(), static_cast<uint32_t>(capacity)) {}
    Bits& Put(uint64_t value, uint8_t n) {
        writer_.PutBits(value, n);
        bits_ += n;
        return *this;
    }
    size_t BitCount() const { return bits_; }
    // A default Ac3 header has 61 bits, so (61 + 7) / 8 gives 8 bytes, the last three bits zero.
    Bytes Take() const {
        return Bytes(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>((bits_ + 7) / 8));
    }

private:
    // Must stay declared before writer_: members are initialised in declaration order, and the
    // writer is built on this storage.
    Bytes buffer_;
    SPL::BitstreamWriter writer_;
    size_t bits_ = 0;
};

// Grows (with noise, as coded audio looks) or cuts bytes to size.
Bytes PadTo(Bytes bytes, size_t size) {
    const size_t start = bytes.size();
    bytes.resize(size);
    // The seed depends on the size alone, so each run yields the same bytes. When the size cuts
    // the input, the loop below does not run.
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(size);
    for (size_t i = start; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace

// b must not be a itself, since insert does not allow iterators into the vector it changes.
void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

Bytes Repeat(const Bytes& frame, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Append(out, frame);
    }
    return out;
}

// Each byte enters at the top and is shifted out over eight steps. The single byte 0x01 reaches
// 0x8000 after seven shifts, and the eighth turns it into 0x8005. Empty input gives 0.
uint16_t Ac3Crc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        }
    }
    return crc;
}

// Starting from 0xFFFF makes leading zero bytes change the result, which a start of 0 would not.
// Empty input returns 0xFFFF.
uint16_t DtsHdCrc(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int b = 0; b < 8; ++b) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// The fields add up to 32 bits; the defaults give FF FB 90 44.
Bytes MpegAudioHeader(const MpegAudio& f) {
    Bits bits;
    bits.Put(0x7FF, 11).Put(f.version, 2).Put(f.layer, 2).Put(f.protection, 1);
    bits.Put(f.bitrateIndex, 4).Put(f.samplingIndex, 2).Put(f.padding, 1).Put(f.privateBit, 1);
    bits.Put(f.mode, 2).Put(f.modeExtension, 2).Put(f.copyright, 1).Put(f.original, 1).Put(f.emphasis, 2);
    return bits.Take();
}

// The size is not derived from the header, so the caller must pass the matching one, 417 for the
// defaults.
Bytes MpegAudioFrame(const MpegAudio& f, uint32_t frameSize) { return PadTo(MpegAudioHeader(f), frameSize); }

Bytes Ac3Frame(const Ac3& f, uint32_t frameSize) {
    Bits bits;
    bits.Put(0x0B77, 16).Put(0, 16).Put(f.fscod, 2).Put(f.frmsizecod, 6);
    bits.Put(f.bsid, 5).Put(f.bsmod, 3).Put(f.acmod, 3);
    // The mix fields depend on acmod: 1 writes none, 2 just dsurmod, 3 just cmixlev, and 7 both
    // cmixlev and surmixlev. A wrong choice would shift every later field.
    if ((f.acmod & 1) != 0 && f.acmod != 1) {
        bits.Put(1, 2);  // cmixlev
    }
    if ((f.acmod & 4) != 0) {
        bits.Put(1, 2);  // surmixlev
    }
    if (f.acmod == 2) {
        bits.Put(0, 2);  // dsurmod
    }
    bits.Put(f.lfeon, 1).Put(27, 5).Put(f.compre, 1);
    if (f.compre) {
        bits.Put(0x55, 8);
    }
    bits.Put(f.langcode, 1);
    if (f.langcode) {
        bits.Put(9, 8);
    }
    return PadTo(bits.Take(), frameSize);
}

Bytes Eac3Frame(const Eac3& f) {
    // The default frmsiz of 767 gives 768 words, or 1536 bytes.
    const size_t frameSize = (f.frmsiz + 1) * 2;
    Bits bits;
    bits.Put(0x0B77, 16).Put(f.strmtyp, 2).Put(f.substreamid, 3).Put(f.frmsiz, 11);
    bits.Put(f.fscod, 2).Put(f.numblkscod, 2).Put(f.acmod, 3).Put(f.lfeon, 1).Put(f.bsid, 5);
    bits.Put(f.dialnorm, 5).Put(f.compre, 1);
    if (f.compre) {
        bits.Put(0x33, 8);
    }
    if (f.acmod == 0) {
        bits.Put(f.dialnorm, 5).Put(f.compr2e, 1);
        if (f.compr2e) {
            bits.Put(0x22, 8);
        }
    }
    if (f.strmtyp == 1) {
        bits.Put(f.chanmape, 1);
        if (f.chanmape) {
            bits.Put(f.chanmap, 16);
        }
    }
    // Padding comes first because the CRC covers the noise. In a 1536-byte frame it runs over
    // offsets 2 to 1533 and replaces the last two noise bytes.
    Bytes frame = PadTo(bits.Take(), frameSize);
    // crc2 closes the frame: the CRC of everything after the sync word is 0.
    const uint16_t crc = Ac3Crc(frame.data() + 2, frameSize - 4);
    frame[frameSize - 2] = static_cast<uint8_t>(crc >> 8);
    frame[frameSize - 1] = static_cast<uint8_t>(crc);
    return frame;
}

Bytes AdtsHeader(const Adts& f) {
    Bits bits;
    bits.Put(0xFFF, 12).Put(f.id, 1).Put(f.layer, 2).Put(f.protectionAbsent, 1);
    bits.Put(f.profile, 2).Put(f.samplingIndex, 4).Put(0, 1).Put(f.channelConfiguration, 3);
    bits.Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);
    bits.Put(f.frameLength, 13).Put(f.bufferFullness, 11).Put(f.rawDataBlocks, 2);
    return bits.Take();
}

// frameLength includes the 7 header bytes, so the default 371 leaves 364 bytes of noise.
Bytes AdtsFrame(const Adts& f) { return PadTo(AdtsHeader(f), f.frameLength); }

Bytes LoasFrame(const Loas& f) {
    Bits mux(8192);
    mux.Put(f.useSameStreamMux, 1);
    if (f.useSameStreamMux == 0) {
        mux.Put(f.audioMuxVersion, 1);
        mux.Put(1, 1);  // allStreamsSameTimeFraming
        mux.Put(f.numSubFrames, 6);
        mux.Put(f.secondProgramSameConfig ? 1 : 0, 4);  // numProgram
        auto layer = [&](bool first) {
            if (!first) {
                // Written for later layers only, as the first has no earlier configuration to
                // reuse.
                mux.Put(1, 1);  // useSameConfig
            } else {
                mux.Put(f.audioObjectType, 5).Put(f.samplingIndex, 4);
                // Index 15 is the escape value that announces an explicit 24-bit frequency.
                if (f.samplingIndex == 15) {
                    mux.Put(f.explicitFrequency, 24);
                }
                mux.Put(f.channelConfiguration, 4);
                mux.Put(0, 1).Put(0, 1).Put(0, 1);  // GASpecificConfig: no core coder, no extension
            }
            mux.Put(f.frameLengthType, 3);
            if (f.frameLengthType == 0) {
                mux.Put(0xFF, 8);  // latmBufferFullness
            }
        };
        mux.Put(0, 3);  // numLayer of program 0
        layer(true);
        if (f.secondProgramSameConfig) {
            mux.Put(0, 3);
            layer(false);
        }
        mux.Put(0, 1);  // otherDataPresent
        mux.Put(0, 1);  // crcCheckPresent
    }
    const int programs = f.secondProgramSameConfig ? 2 : 1;
    // The coded value is the count minus one, hence <=: 0 still writes one subframe.
    for (uint32_t sub = 0; sub <= f.numSubFrames; ++sub) {
        for (int program = 0; program < programs; ++program) {
            uint32_t left = f.payloadBytes;
            // A length is a run of 255s closed by a smaller byte: 100 is coded as 100, 600 as 255,
            // 255, 90, and 255 as 255, 0. The closing byte is needed even when it is 0.
            while (left >= 255) {
                mux.Put(255, 8);
                left -= 255;
            }
            mux.Put(left, 8);
        }
        uint32_t state = 0x2545F491u + sub;
        // The payloads of both programs follow all the length bytes of the subframe.
        for (uint32_t i = 0; i < f.payloadBytes * programs; ++i) {
            state = state * 1664525u + 1013904223u;
            mux.Put(state >> 24, 8);
        }
    }
    const Bytes element = mux.Take();
    Bits frame(element.size() + 8);
    // The 3-byte header counts only the element behind it, and 13 bits limit that to 8191 bytes.
    // The defaults make 45 + 8 + 800 = 853 bits, so 107 bytes and a frame of 110.
    frame.Put(0x2B7, 11).Put(element.size(), 13);
    Bytes out = frame.Take();
    Append(out, element);
    return out;
}

// Comes to 100 bits, or 13 bytes; with cpf set, 16 more bits make it 15 bytes.
Bytes DtsCoreHeader(const DtsCore& f) {
    Bits bits;
    bits.Put(0x7FFE8001, 32).Put(f.ftype, 1).Put(f.shortCount, 5).Put(f.cpf, 1).Put(f.nblks, 7);
    bits.Put(f.fsize, 14).Put(f.amode, 6).Put(f.sfreq, 4).Put(f.rate, 5).Put(f.fixedBit, 1);
    bits.Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);                // DYNF, TIMEF, AUXF, HDCD
    bits.Put(0, 3).Put(0, 1).Put(0, 1).Put(f.lff, 2).Put(0, 1);  // EXT_AUDIO_ID, EXT_AUDIO, ASPF, LFF, HFLAG
    if (f.cpf) {
        bits.Put(0xABCD, 16);
    }
    bits.Put(0, 1).Put(7, 4).Put(0, 2).Put(f.pcmr, 3).Put(0, 1).Put(0, 1);  // FILTS VERNUM CHIST PCMR SUMF SUMS
    return bits.Take();
}

Bytes DtsCoreFrame(const DtsCore& f) { return PadTo(DtsCoreHeader(f), f.fsize + 1); }

Bytes DtsHdSubstream(const DtsHd& f) {
    Bits bits;
    bits.Put(0x64582025, 32).Put(f.userDefined, 8).Put(f.extSSIndex, 2).Put(f.longSizes, 1);
    // Sizes are stored minus one, so neither may be 0. longSizes widens both fields, from 8 and 16
    // bits to 12 and 20.
    bits.Put(f.headerSize - 1, f.longSizes ? 12 : 8).Put(f.substreamSize - 1, f.longSizes ? 20 : 16);
    bits.Put(f.staticFields, 1);
    if (f.staticFields) {
        bits.Put(f.refClockCode, 2).Put(f.durationCode, 3).Put(f.timeStamp, 1);
        if (f.timeStamp) {
            bits.Put(0x12345678, 32).Put(5, 4);
        }
        bits.Put(f.presentations - 1, 3).Put(f.assets - 1, 3);
    }
    const Bytes fields = bits.Take();
    // The larger size wins, so a small headerSize never cuts the fields off.
    Bytes header = PadTo(fields, std::max<size_t>(f.headerSize, fields.size()));
    if (f.headerSize >= 7) {  // room for the CRC behind the byte it starts at
        // Covers the header from byte 5 up to the CRC itself. With 16 bytes that is offsets 5 to
        // 13, and the CRC goes to 14 and 15.
        const uint16_t crc = DtsHdCrc(header.data() + 5, f.headerSize - 5 - 2);
        header[f.headerSize - 2] = static_cast<uint8_t>(crc >> 8);
        // breakCrc flips the lowest bit, so the stored value is certain to differ from the
        // computed one.
        header[f.headerSize - 1] = static_cast<uint8_t>(crc ^ (f.breakCrc ? 1 : 0));
    }
    return PadTo(header, std::max<size_t>(f.substreamSize, header.size()));
}

// The fields fill 48 bits, exactly 6 bytes, so Take adds no padding.
Bytes DvdLpcmHeader(const DvdLpcm& f) {
    Bits bits;
    bits.Put(f.frameHeaders, 8).Put(f.firstAccessUnit, 16).Put(0, 1).Put(0, 1).Put(f.reserved, 1).Put(0, 5);
    bits.Put(f.quantization, 2).Put(f.samplingCode, 2).Put(0, 1).Put(f.channelsCode, 3).Put(f.dynamicRange, 8);
    return bits.Take();
}

// Exactly 4 bytes; the defaults give 03 C0 31 40.
Bytes BluRayLpcmHeader(const BluRayLpcm& f) {
    Bits bits;
    bits.Put(f.payloadSize, 16).Put(f.assignment, 4).Put(f.samplingCode, 4).Put(f.sizeCode, 2);
    bits.Put(f.startFlag, 1).Put(0, 5);
    return bits.Take();
}

// Again 32 bits in all; the defaults give 07 80 00 00.
Bytes Aes3Header(const Aes3& f) {
    Bits bits;
    bits.Put(f.packetSize, 16).Put(f.channels, 2).Put(f.channelId, 8).Put(f.bitsCode, 2).Put(f.alignment, 4);
    return bits.Take();
}

}  // namespace AudioFixtures
