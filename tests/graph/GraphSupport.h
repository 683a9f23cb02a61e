#pragma once
// What the graph tests share: a run of bytes through dmxgraph's runner in
// the host graph, the container packets of a test stream (found by a small
// walker of its own that trusts the well-formed committed files), and the
// ffmpeg and ffprobe oracles matched to a pin.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ProgramPictures.h"
#include "tools/dmxgraph/GraphRun.h"

namespace GraphTest {

using Bytes = std::vector<uint8_t>;

enum class Container { Program, System, PVA };

// The run of a temporary copy of bytes (its name ends like name).
DmxGraph::Result Play(const Bytes& bytes, const std::string& name, DmxGraph::Options options = {});

using Packet = TestData::ContainerPacket;

// Every packet of the file that carries a payload, in file order; for PVA
// the stream id is the PVA stream id (1 video, 2 audio).
std::vector<Packet> Packets(const Bytes& file, Container container);
// The packets of one pin's stream.
std::vector<Packet> PacketsOf(const std::vector<Packet>& all, uint8_t streamId, uint8_t substreamId);

// ffprobe's packet (pts in 90 kHz, pos) list of the file.
struct ProbePacket {
    std::string type;
    int index = 0;
    std::optional<int64_t> pts;
    std::optional<int64_t> pos;
    std::optional<double> durationSeconds;
};
std::vector<ProbePacket> ReadProbe(const std::string& name);

// The first pin connected as video (video true) or as anything else.
const DmxGraph::PinResult* PinOf(const DmxGraph::Result& result, bool video);

// One picture of ffprobe's frame list (NAME.frames.csv, display order): its
// times in the stream's time base, its packet position and size.
struct Frame {
    bool key = false;
    char type = 0;  // 'I', 'P', 'B'
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
    std::optional<int64_t> bestEffort;
    int64_t position = 0;  // INT64_MAX when ffprobe gives none
    int64_t size = 0;
    int64_t coded = 0;  // its place in decode order
};
std::vector<Frame> ReadFrames(const std::string& name);

// The longest of the file's streams by ffprobe's packets: the sum of each
// stream's packet durations, in seconds (0 when none has durations).
double LongestStreamSeconds(const std::string& name);

// The stream index ffmpeg gives the pin's stream, -1 when there is none.
int OracleIndex(const std::string& name, Container container, uint32_t streamId, uint32_t substreamId);

// A timed sample's media position (the delivery's byte position) mapped to
// the PTS of ffprobe's packet at its container packet; none when ffprobe
// lists no packet there.
std::optional<int64_t> PtsAt(const std::vector<ProbePacket>& probe, int index, const Packet& packet,
                             Container container);

// round(pts x 1000 / 9): 90 kHz in 100 ns.
inline int64_t To100ns(int64_t pts) { return (pts * 2000 + 9) / 18; }

}  // namespace GraphTest
