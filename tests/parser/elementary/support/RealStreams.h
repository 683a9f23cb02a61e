#pragma once
// Runs a format's parse loop over a committed bare stream and compares the
// frames it finds with what ffprobe reported for the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parser/framework/ParserProcessor.h"
#include "tests/parser/elementary/support/LoopDriver.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace RealStreams {

// Every header the loop's stream announces, for the file fed in inputs of
// chunk bytes.
template <typename P, typename C, typename S, typename Hdr>
std::vector<LoopDriver::Seen<Hdr>> ParseAll(const std::vector<uint8_t>& bytes, size_t chunk) {
    SPL::ParserProcessor<P, C, S> loop;
    LoopDriver::HeaderRecorder<S, Hdr> recorder;
    loop.GetStream().AddListener(&recorder);
    LoopDriver::Run(loop, bytes, chunk);
    return recorder.seen;
}

// The frames found equal ffprobe's packets of stream 0: same count, and per
// frame the same position, size and (within one tick of the oracle's time
// base, which may be coarser than 100 ns) duration. durationOf gives a
// header's duration in 100-ns units.
template <typename Hdr, typename DurationOf>
void ExpectFramesMatch(const std::string& name, const std::vector<LoopDriver::Seen<Hdr>>& seen, DurationOf durationOf) {
    const ProbeOracle::Probe probe = ProbeOracle::Read(name);
    const std::vector<ProbeOracle::Packet> packets = probe.PacketsOf(0);
    ASSERT_FALSE(packets.empty()) << name;
    ASSERT_EQ(seen.size(), packets.size()) << name;
    const double tolerance = probe.TickOf(0) + 1.0;
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(seen[i].position, static_cast<uint64_t>(packets[i].pos)) << name << " frame " << i;
        EXPECT_EQ(seen[i].header.GetFrameBytes(), packets[i].size) << name << " frame " << i;
        const double expected = probe.DurationOf(packets[i]);
        EXPECT_LE(std::fabs(static_cast<double>(durationOf(seen[i].header)) - expected), tolerance)
            << name << " frame " << i << " duration " << durationOf(seen[i].header) << " vs " << expected;
    }
}

// The same frames whatever the input size. A header longer than the loop's
// minimum remaining bytes is refused while it is cut, and an input without
// any event does not come back: formats with such headers (LOAS) need inputs
// of at least a frame.
template <typename P, typename C, typename S, typename Hdr>
std::vector<LoopDriver::Seen<Hdr>> ParseInSeveralChunkSizes(const std::string& name,
                                                            std::vector<size_t> chunks = {1, 7, 188, 4096}) {
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const std::vector<LoopDriver::Seen<Hdr>> whole = ParseAll<P, C, S, Hdr>(bytes, bytes.size());
    for (size_t chunk : chunks) {
        const std::vector<LoopDriver::Seen<Hdr>> pieces = ParseAll<P, C, S, Hdr>(bytes, chunk);
        EXPECT_EQ(pieces.size(), whole.size()) << name << " in inputs of " << chunk;
        for (size_t i = 0; i < std::min(pieces.size(), whole.size()); ++i) {
            EXPECT_EQ(pieces[i].position, whole[i].position) << name << " in inputs of " << chunk;
        }
    }
    return whole;
}

}  // namespace RealStreams
