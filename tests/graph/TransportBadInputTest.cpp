// Damaged copies of real transport streams and bare streams through the
// host graph (under the sanitizers in the debug build): starts and ends
// cut at and inside packets, dropped packets, seeded bit flips. Every run
// ends, played or failed, never by the time-out; a start cut at a packet
// boundary loses only each PID's packets before its first PES start.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/graph/GraphSupport.h"
#include "tests/graph/TSWalker.h"
#include "tests/support/TestData.h"

namespace {

using GraphTest::Bytes;

struct Source {
    const char* file;
    size_t stride;  // 0: a bare stream
    bool streamParser;
};

const Source kSources[] = {
    {"mpeg2_mp2.ts", 188, false},     {"h264_ac3.m2ts", 192, false}, {"mpeg2_mp2_204.ts", 204, false},
    {"h264_aac.ts", 188, false},      {"two_programs.ts", 188, false}, {"mpeg2.m2v", 0, false},
    {"h264_default.264", 0, false},   {"mpeg4.m4v", 0, false},         {"audio.ac3", 0, true},
    {"audio.mp2", 0, true},
};

DmxGraph::Result PlayEnded(const Bytes& bytes, const Source& source, bool pes = false) {
    DmxGraph::Options options;
    options.streamParser = source.streamParser;
    options.pes = pes;
    const DmxGraph::Result result = GraphTest::Play(bytes, source.file, options);
    EXPECT_NE(result.hr, E_ABORT) << "the run did not end";
    if (SUCCEEDED(result.hr)) {
        for (const DmxGraph::PinResult& pin : result.pins) EXPECT_EQ(pin.record.endOfStreams, 1) << pin.name;
    }
    return result;
}

TEST(TransportBadInput, CutStartsAndEndsEndThePlay) {
    for (const Source& source : kSources) {
        const Bytes file = TestData::ReadFile(source.file);
        const size_t unit = source.stride != 0 ? source.stride : 100;
        for (const size_t at : {unit * 3, unit * 3 + 7, unit * 40 + 100, unit * 90}) {
            SCOPED_TRACE(std::string(source.file) + " cut at " + std::to_string(at));
            ASSERT_LT(at, file.size());
            PlayEnded(Bytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(at)), source);
            PlayEnded(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()), source);
        }
    }
}

// Connected as MPEG-2 PES, each pin is its PID's payloads from the PID's
// first unit start in what is left.
TEST(TransportBadInput, AStartCutAtAPacketLosesOnlyThePacketsBeforeEachPIDsFirstPESStart) {
    for (const Source& source : kSources) {
        if (source.stride == 0) continue;
        const Bytes file = TestData::ReadFile(source.file);
        for (const size_t packets : {size_t{5}, size_t{33}, size_t{120}}) {
            SCOPED_TRACE(std::string(source.file) + " from packet " + std::to_string(packets));
            const Bytes tail(file.begin() + static_cast<std::ptrdiff_t>(packets * source.stride), file.end());
            const DmxGraph::Result result = PlayEnded(tail, source, true);
            if (FAILED(result.hr)) {
                // No PSI left before the probe's end: refused, never a crash.
                EXPECT_EQ(result.hr, VFW_E_UNSUPPORTED_STREAM);
                continue;
            }
            for (const DmxGraph::PinResult& pin : result.pins) {
                const Bytes expected = TSWalker::PESBytes(tail, static_cast<uint16_t>(pin.pid));
                EXPECT_EQ(pin.record.data.size(), expected.size()) << pin.name;
                EXPECT_TRUE(Bytes(pin.record.data.begin(), pin.record.data.end()) == expected) << pin.name;
            }
        }
    }
}

TEST(TransportBadInput, DroppedPacketsAndBitFlipsEndThePlayOrFailIt) {
    for (const Source& source : kSources) {
        const Bytes file = TestData::ReadFile(source.file);
        const size_t unit = source.stride != 0 ? source.stride : 500;
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(source.file) + " seed " + std::to_string(seed));
            std::mt19937 random(seed);
            Bytes damaged = file;
            // Drop a few packets (or spans of a bare stream).
            for (int i = 0; i < 3; ++i) {
                const size_t at = (random() % (damaged.size() / unit - 1)) * unit;
                damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at),
                              damaged.begin() + static_cast<std::ptrdiff_t>(at + unit));
            }
            const int flips = seed % 2 == 0 ? 8 : 300;
            for (int i = 0; i < flips; ++i) {
                const size_t at = random() % damaged.size();
                damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
            PlayEnded(damaged, source);
        }
    }
}

}  // namespace
