#pragma once
// ffprobe's packets of a committed stream (NAME.probe.csv) as the navigation
// parser should report them: per stream index, the position and 100-ns time
// of the first packet at each position that has a PTS.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/navigation/support/NavRecorder.h"
#include "tests/support/TestData.h"

namespace NavTest {

struct ProbePacket {
    int stream;
    bool timed;
    int64_t pts;
    int64_t pos;  // -1: not given
};

inline std::vector<ProbePacket> ReadProbePackets(const std::string& name) {
    std::vector<ProbePacket> packets;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) f.push_back(field);
        if (f.size() < 11 || f[0] != "packet") continue;
        packets.push_back({std::stoi(f[2]), f[3] != "N/A", f[3] == "N/A" ? 0 : std::stoll(f[3]),
                           f[10] == "N/A" ? -1 : std::stoll(f[10])});
    }
    return packets;
}

// A 33-bit PTS (ffprobe unwraps it) in 100 ns, rounded.
inline int64_t PtsToTime(int64_t pts) { return ((pts & ((int64_t{1} << 33) - 1)) * 2000 + 9) / 18; }

// positionShift: ffprobe's pos + this = the packet position reported.
inline std::map<int, std::vector<Recorder::Packet>> ExpectedTimedPackets(const std::vector<ProbePacket>& probe,
                                                                         int64_t positionShift) {
    std::map<int, std::vector<Recorder::Packet>> expected;
    for (const ProbePacket& p : probe) {
        if (!p.timed || p.pos < 0) continue;
        auto& list = expected[p.stream];
        bool seen = false;
        for (const auto& e : list) seen = seen || e.position == p.pos + positionShift;
        if (!seen) list.push_back({p.pos + positionShift, PtsToTime(p.pts)});
    }
    return expected;
}

// The recorder's packets against one ffprobe stream's timed packets: each is
// recorded, with ffprobe's time unless it was recorded untimed (ffprobe
// gives a packet without PTS one of its own), and the recorder has no timed
// packet ffprobe lacks.
inline void ExpectPacketsAsProbe(const Recorder& recorder, const std::vector<Recorder::Packet>& list,
                                 const std::string& label) {
    std::map<int64_t, int64_t> recorded;
    for (const Recorder::Packet& p : recorder.packets) recorded.emplace(p.position, p.time);
    size_t timedInList = 0;
    for (const Recorder::Packet& e : list) {
        auto it = recorded.find(e.position);
        ASSERT_NE(it, recorded.end()) << label << " packet at " << e.position;
        if (it->second == DMX::TimeLine::kNone) continue;
        EXPECT_EQ(it->second, e.time) << label << " packet at " << e.position;
        ++timedInList;
    }
    EXPECT_EQ(timedInList, recorder.TimedPackets().size()) << label << ": timed packets ffprobe lacks";
}

}  // namespace NavTest
