#pragma once
// Builds AVS sequence headers and pictures field by field, for the AVS tests
// and the detector matrix.

#include "tests/parser/elementary/StreamFixtureSupport.h"

#include <cstdint>
#include <vector>

namespace AVSFixture {

// The fields of a sequence header, with the values of a 1920 x 1080
// progressive 4:2:0 sequence at 25 frames per second, 16:9.
struct Sequence {
    uint8_t profile = 0x20;
    uint8_t level = 0x40;
    uint8_t progressive = 1;
    uint16_t width = 1920;
    uint16_t height = 1080;
    uint8_t chroma = 1;
    uint8_t precision = 1;
    uint8_t aspect = 3;
    uint8_t frameRateCode = 3;
    uint32_t bitRateLower = 0x2710;
    uint16_t bitRateUpper = 0x001;
    uint8_t lowDelay = 0;
    uint32_t bbvBufferSize = 0x1234;
};

inline std::vector<uint8_t> SequenceHeader(const Sequence& s) {
    return StreamFixture::StartCodeWith(0xB0, {{s.profile, 8},
                                               {s.level, 8},
                                               {s.progressive, 1},
                                               {s.width, 14},
                                               {s.height, 14},
                                               {s.chroma, 2},
                                               {s.precision, 3},
                                               {s.aspect, 4},
                                               {s.frameRateCode, 4},
                                               {s.bitRateLower, 18},
                                               {1, 1},
                                               {s.bitRateUpper, 12},
                                               {s.lowDelay, 1},
                                               {1, 1},
                                               {s.bbvBufferSize, 18},
                                               {0, 3}});
}

// A picture start (0xB3 intra, 0xB6 inter) with a few header bits and one
// slice of picture data.
inline std::vector<uint8_t> Picture(uint8_t code, size_t dataBytes = 40) {
    return StreamFixture::Concat({StreamFixture::StartCodeWith(code, {{0xFFFF, 16}, {0x15, 8}}),
                                  StreamFixture::StartCodeWith(0x00, {{0xA5, 8}}), StreamFixture::Filler(dataBytes)});
}

// A sequence header, then an intra picture and inter pictures.
inline std::vector<uint8_t> Stream(const Sequence& s, int pictures) {
    std::vector<uint8_t> bytes = SequenceHeader(s);
    for (int i = 0; i < pictures; ++i) {
        const std::vector<uint8_t> p = Picture(i == 0 ? 0xB3 : 0xB6);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}

}  // namespace AVSFixture
