/*
 * Parse reads the two sizes behind the sync, proves the header by its CRC and only then decodes
 * the static fields. The sizes must come first, since headerSize sets how far the CRC runs. The
 * clock and duration are assigned after the last failure test, so a refused header cannot disturb
 * them.
 */
#include "parser/elementary/dts/DTSHDHdr.h"

#include "parser/framework/BitstreamReader.h"

namespace SPL_DTS {

namespace {

// The CRC of each 4-bit value: its multiples of the polynomial 0x1021.
constexpr uint16_t kCrcNibbles[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
                                      0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};

constexpr int32_t kCrcStart = 5;  // the byte holding nExtSSIndex
constexpr uint16_t kMinimumHeaderSize = 5;

}  // namespace

bool DTSHDHdr::IsSyncWord(const uint8_t* p) { return p[0] == 0x64 && p[1] == 0x58 && p[2] == 0x20 && p[3] == 0x25; }

// Each byte is taken as two nibbles, high one first; the top four bits of crc XOR the nibble
// select the table entry. From crc 0, byte 0x12 gives 0x1021, then 0x0210 ^ 0x3063 = 0x3273.
uint16_t DTSHDHdr::Crc16(uint16_t crc, const uint8_t* data, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>((crc << 4) ^ kCrcNibbles[((crc >> 12) ^ (data[i] >> 4)) & 0xF]);
        crc = static_cast<uint16_t>((crc << 4) ^ kCrcNibbles[((crc >> 12) ^ data[i]) & 0xF]);
    }
    return crc;
}

bool DTSHDHdr::Parse(const uint8_t* data, int32_t size) {
    Reset();
    if (data == nullptr || size <= 4) {
        return false;
    }
    SPL::BitstreamReader reader;
    reader.Init(data + 4, size - 4);
    reader.SkipBits(8);  // UserDefinedBits
    reader.SkipBits(2);  // nExtSSIndex
    const bool longSizes = reader.ReadBit() != 0;
    // Both sizes are stored minus one, so the 12-bit form reaches 4096 bytes and the 8-bit form
    // 256.
    headerSize = static_cast<uint16_t>(reader.ReadBits(longSizes ? 12 : 8) + 1);
    substreamSize = reader.ReadBits(longSizes ? 20 : 16) + 1;
    if (reader.IsOverrun() || headerSize < kMinimumHeaderSize || headerSize > size) {
        return false;
    }
    // The range covers the stored CRC as well, which brings the result to 0 when it matches. The
    // size test above keeps the length from being negative or passing the data's end.
    if (Crc16(0xFFFF, data + kCrcStart, headerSize - kCrcStart) != 0) {
        return false;
    }
    if (reader.ReadBit() == 0) {  // bStaticFieldsPresent
        presentations = 1;
        assets = 1;
        SetValid(true);
        return true;
    }
    constexpr uint16_t kClocks[3] = {32000, 44100, 48000};
    const uint32_t clockCode = reader.ReadBits(2);
    if (clockCode == 3) {
        return false;
    }
    const uint32_t durationCode = reader.ReadBits(3);
    if (reader.ReadBit() != 0) {  // bTimeStampFlag
        reader.SkipBits(32);      // nuTimeStamp
        reader.SkipBits(4);       // nLSB
    }
    const uint8_t presentationCount = static_cast<uint8_t>(reader.ReadBits(3) + 1);
    const uint8_t assetCount = static_cast<uint8_t>(reader.ReadBits(3) + 1);
    if (reader.IsOverrun()) {
        return false;
    }
    referenceClock = kClocks[clockCode];
    // In 100-ns units, rounded: code 0 at 48000 Hz is 512 samples, or 106667.
    frameDuration = static_cast<uint64_t>((durationCode + 1) * 512 * 1e7 / referenceClock + 0.5);
    presentations = presentationCount;
    assets = assetCount;
    SetValid(true);
    return true;
}

// Sizes and clocks are not compared, so substreams of varying length still form one run.
bool DTSHDHdr::DiffersFrom(const DTSHDHdr& other) const { return !IsValid() || !other.IsValid(); }

}  // namespace SPL_DTS
