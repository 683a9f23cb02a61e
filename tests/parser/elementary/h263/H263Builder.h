#pragma once
// Builds H.263 picture headers field by field, for the header, stream and
// detector tests and the detector matrix.

#include "tests/parser/elementary/StreamFixtureSupport.h"

#include <cstdint>
#include <vector>

namespace H263Fixture {

using StreamFixture::Field;

// Every field the parse reads, with the values of a valid CIF intra picture.
// format 7 makes it a PLUSPTYPE header.
struct Picture {
    uint8_t tr = 0;
    uint8_t ptypeBit1 = 1;
    uint8_t ptypeBit2 = 0;
    uint8_t format = 3;
    uint8_t codingType = 0;
    uint8_t pbFrames = 0;
    // PLUSPTYPE.
    uint8_t ufep = 1;
    uint8_t extendedFormat = 3;
    uint8_t customPcf = 0;
    uint8_t oppTypeModes = 0;     // UMV to MQ, 10 bits
    uint8_t oppTypeMarker = 0x8;  // 1 000
    uint8_t pictureTypeCode = 0;
    uint8_t roundingType = 0;
    uint8_t mppTypeMarker = 0x1;  // 00 1
    uint8_t cpm = 0;
    // CPFMT and EPAR.
    uint8_t parCode = 1;
    uint16_t widthIndication = 0;
    uint8_t cpfmtMarker = 1;
    uint16_t heightIndication = 0;
    uint8_t parWidth = 0;
    uint8_t parHeight = 0;
    // CPCFC.
    uint8_t conversionCode = 0;
    uint8_t divisor = 0;
};

inline std::vector<Field> Fields(const Picture& p) {
    std::vector<Field> f = {{0x20, 22}, {p.tr, 8}, {p.ptypeBit1, 1}, {p.ptypeBit2, 1}, {0, 3}, {p.format, 3}};
    if (p.format != 7) {
        f.insert(f.end(), {{p.codingType, 1}, {0, 3}, {p.pbFrames, 1}, {8, 5}, {p.cpm, 1}});
        if (p.cpm != 0) f.push_back({0, 2});
        return f;
    }
    f.push_back({p.ufep, 3});
    if (p.ufep == 1) {
        f.insert(f.end(), {{p.extendedFormat, 3}, {p.customPcf, 1}, {p.oppTypeModes, 10}, {p.oppTypeMarker, 4}});
    }
    f.insert(f.end(), {{p.pictureTypeCode, 3}, {0, 2}, {p.roundingType, 1}, {p.mppTypeMarker, 3}, {p.cpm, 1}});
    if (p.cpm != 0) f.push_back({0, 2});
    if (p.ufep == 1 && p.extendedFormat == 6) {
        f.insert(f.end(), {{p.parCode, 4}, {p.widthIndication, 9}, {p.cpfmtMarker, 1}, {p.heightIndication, 9}});
        if (p.parCode == 15) f.insert(f.end(), {{p.parWidth, 8}, {p.parHeight, 8}});
    }
    if (p.ufep == 1 && p.customPcf != 0) f.insert(f.end(), {{p.conversionCode, 1}, {p.divisor, 7}});
    return f;
}

// The header alone, padded to a whole byte.
inline std::vector<uint8_t> Header(const Picture& p) { return StreamFixture::Pack(Fields(p)); }

// The header followed by picture data.
inline std::vector<uint8_t> Coded(const Picture& p, size_t dataBytes = 40) {
    return StreamFixture::Concat({Header(p), StreamFixture::Filler(dataBytes)});
}

inline Picture Cif(uint8_t tr, uint8_t codingType) {
    Picture p;
    p.tr = tr;
    p.codingType = codingType;
    return p;
}

// An H.263+ picture in the custom format 640 x 480 at a 25 Hz picture clock.
inline Picture Custom640x480(uint8_t tr, uint8_t pictureTypeCode) {
    Picture p;
    p.format = 7;
    p.tr = tr;
    p.extendedFormat = 6;
    p.customPcf = 1;
    p.pictureTypeCode = pictureTypeCode;
    p.widthIndication = 159;
    p.heightIndication = 120;
    p.divisor = 72;
    return p;
}

// A small stream: an intra picture, then inter pictures.
inline std::vector<uint8_t> Stream(const Picture& first, int pictures) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < pictures; ++i) {
        Picture p = first;
        p.tr = static_cast<uint8_t>(first.tr + i);
        if (i > 0) {
            p.codingType = 1;
            p.pictureTypeCode = 1;
        }
        const std::vector<uint8_t> coded = Coded(p);
        bytes.insert(bytes.end(), coded.begin(), coded.end());
    }
    return bytes;
}

}  // namespace H263Fixture
