/*
 * Compares the first bytes of a source with fixed signatures and returns a string literal, which
 * the caller must not free. Null means no match, which includes input too short to judge, so a
 * short prefix does not rule a container out.
 */
#include "parser/framework/ForeignContainer.h"

#include <cstring>

namespace SPL {

namespace {

bool At(const uint8_t* data, size_t size, size_t offset, const void* bytes, size_t length) {
    return size >= offset + length && std::memcmp(data + offset, bytes, length) == 0;
}

}  // namespace

const char* ForeignContainerName(const uint8_t* data, size_t size) {
    static const uint8_t kMatroska[] = {0x1A, 0x45, 0xDF, 0xA3};
    static const uint8_t kAsf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static const uint8_t kMxf[] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01};
    static const char* const kIsoBoxes[] = {"ftyp", "moov", "moof", "mfra", "mdat", "free", "skip"};
    if (data == nullptr || size < 4) {
        return nullptr;
    }
    if (At(data, size, 0, "RIFF", 4)) {
        return "RIFF";
    }
    if (At(data, size, 0, kMatroska, sizeof kMatroska)) {
        return "Matroska";
    }
    // Sixteen bytes cover the longest signature, the ASF one, and also the direct read of data[4]
    // below.
    if (size < 16) {
        return nullptr;
    }
    if (At(data, size, 0, kAsf, sizeof kAsf)) {
        return "ASF";
    }
    for (const char* box : kIsoBoxes) {
        // An ISO box opens with a 32-bit size, so its type begins at byte 4.
        if (At(data, size, 4, box, 4)) {
            return "ISO base media";
        }
    }
    if (At(data, size, 0, "OggS", 4)) {
        return "Ogg";
    }
    if (At(data, size, 0, kMxf, sizeof kMxf)) {
        return "MXF";
    }
    // Flags 0x05 pass the mask, while 0x07 leaves 0x02 and is refused.
    if (At(data, size, 0, "FLV", 3) && (data[4] & 0xFA) == 0) {
        return "FLV";
    }
    return nullptr;
}

}  // namespace SPL
