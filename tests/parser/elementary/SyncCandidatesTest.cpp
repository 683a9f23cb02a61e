// The scanners that skip to the next byte their sync must hold find exactly
// the syncs a test of every position finds, step and minimum remaining
// included.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/ves/VESParser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes rich in what the syncs are made of.
Bytes Noise(uint32_t seed, size_t n) {
    std::mt19937 rng(seed);
    const uint8_t alphabet[] = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xE0, 0xFA, 0x47, 0xB3};
    Bytes out(n);
    for (uint8_t& b : out) {
        b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : alphabet[rng() % sizeof alphabet];
    }
    return out;
}

template <typename Parser>
std::vector<size_t> Found(Parser& parser, const Bytes& data) {
    parser.SetBuffer(data.data(), static_cast<int32_t>(data.size()));
    std::vector<size_t> hits;
    while (const uint8_t* p = parser.FindNext()) {
        hits.push_back(static_cast<size_t>(p - data.data()));
    }
    return hits;
}

// Every position tested in turn, as the scanner's definition says.
template <typename Parser>
std::vector<size_t> Expected(Parser& parser, const Bytes& data) {
    std::vector<size_t> hits;
    const size_t minimum = parser.GetMinimumRemaining();
    for (size_t at = 0; at < data.size() && data.size() - at > minimum;) {
        if (parser.IsSync(data.data() + at)) {
            hits.push_back(at);
            at += parser.GetStep();
        } else {
            ++at;
        }
    }
    return hits;
}

template <typename Parser>
void ExpectSameSyncs(Parser& parser) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes data = Noise(seed, 50 + seed * 97);
        EXPECT_EQ(Found(parser, data), Expected(parser, data)) << "seed " << seed;
    }
}

TEST(SyncCandidatesTest, MPEGVideoStartCodes) {
    SPL_VES::VESParser loop;
    ExpectSameSyncs(loop);
    SPL_VES::VESParser scan(SPL_VES::VESParser::kScanMinimumRemaining);
    ExpectSameSyncs(scan);
    SPL_VC1::VC1Parser vc1;
    ExpectSameSyncs(vc1);
}

TEST(SyncCandidatesTest, H264StartCodes) {
    SPL_H264::H264Parser parser;
    ExpectSameSyncs(parser);
    // Three- and four-byte start codes right at the first position and at
    // the last tested one.
    Bytes data(60, 0x55);
    data[0] = data[1] = data[2] = 0;
    data[3] = 1;
    const size_t last = data.size() - SPL_H264::H264Parser::kMinimumRemaining - 1;
    data[last] = data[last + 1] = 0;
    data[last + 2] = 1;
    EXPECT_EQ(Found(parser, data), (std::vector<size_t>{0, last}));
}

TEST(SyncCandidatesTest, MPEGAudioSyncs) {
    SPL_AES::AESParser parser;
    ExpectSameSyncs(parser);
}

}  // namespace
