/*
 * Runs a byte buffer through the filter graph from a temporary file, and reads the expected values
 * such a run is compared with. Packets walks the container bytes, PacketsOf narrows the list to
 * one stream, and PtsAt looks up a packet's time in the list from ReadProbe, using the stream
 * index that OracleIndex finds. The readers don't report a file that fails to open: they return an
 * empty list, or -1 for an index.
 */
#include "tests/graph/GraphSupport.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "tests/platform/host/TempFile.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestData.h"

namespace GraphTest {

namespace {

// Every graph run of this process keeps the filter's settings in a registry
// of its own: test processes run in parallel, and one run's settings (an
// indexing mode, say) must never reach another process's filter.
const TestSupport::ScopedRegistry g_processRegistry;

// Numbers the temporary files, so two runs given the same name still get different file names;
// atomic, so this also holds across threads.
std::atomic<int> g_runs{0};

// Reads two bytes, high one first: 0x01 0x02 gives 258. The caller must make sure that i + 1 is
// inside f.
size_t Be16(const Bytes& f, size_t i) { return size_t{f[i]} << 8 | f[i + 1]; }

// Looks for a header one byte at a time, then jumps by the length field. The loop condition keeps
// eight header bytes readable and makes end at least i + 8, so each packet found moves the walk
// forward.
std::vector<Packet> PVAPackets(const Bytes& f) {
    std::vector<Packet> out;
    size_t i = 0;
    while (i + 8 <= f.size()) {
        if (f[i] != 'A' || f[i + 1] != 'V' || f[i + 4] != 0x55) {
            ++i;
            continue;
        }
        // With this flag set, four PTS bytes precede the payload and count in the length. A header
        // at 100 with length 20 ends at 128; its payload starts at 112 with the flag (16 bytes),
        // at 108 without (20 bytes).
        const bool pts = (f[i + 5] & 0x10) != 0;
        const size_t end = std::min(f.size(), i + 8 + Be16(f, i + 6));
        Packet packet;
        packet.header = static_cast<int64_t>(i);
        // Capping at end keeps the size from going negative when a packet is cut off or shorter
        // than its PTS.
        packet.payload = static_cast<int64_t>(std::min(end, i + (pts ? 12 : 8)));
        packet.end = static_cast<int64_t>(end);
        packet.size = packet.end - packet.payload;
        packet.streamId = f[i + 2];
        out.push_back(packet);
        i = end;
    }
    return out;
}

// Inner empty fields are kept but a trailing one is dropped: "a,,b" gives three fields, "a,b,"
// only two. Callers therefore check the count before indexing.
std::vector<std::string> Split(const std::string& line, char by) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, by)) out.push_back(field);
    return out;
}

// Text that doesn't start with a number makes stoll throw.
std::optional<int64_t> Number(const std::string& text) {
    if (text.empty() || text == "N/A") return std::nullopt;
    return std::stoll(text);
}

}  // namespace

DmxGraph::Result Play(const Bytes& bytes, const std::string& name, DmxGraph::Options options) {
    // The filter's settings go to a registry of the tests' own.
    static TestSupport::ScopedRegistry registry;
    // Must stay in scope until Run returns, since the graph reads from its path.
    TestFiles::TempFile file(std::to_string(g_runs.fetch_add(1)) + "-" + name, bytes);
    options.file = file.Path();
    options.timeoutMs = 60000;
    return DmxGraph::Run(options);
}

std::vector<Packet> Packets(const Bytes& file, Container container) {
    return container == Container::PVA ? PVAPackets(file) : TestData::ProgramPackets(file);
}

// The substream id counts only for stream 0xBD; for other ids it is ignored.
std::vector<Packet> PacketsOf(const std::vector<Packet>& all, uint8_t streamId, uint8_t substreamId) {
    std::vector<Packet> out;
    for (const Packet& p : all) {
        if (p.streamId == streamId && (streamId != 0xBD || p.substreamId == substreamId)) out.push_back(p);
    }
    return out;
}

// The pointer refers into result.pins, so result must outlive it.
const DmxGraph::PinResult* PinOf(const DmxGraph::Result& result, bool video) {
    for (const DmxGraph::PinResult& pin : result.pins) {
        if (IsEqualGUID(*pin.record.connectionType.Type(), MEDIATYPE_Video) == video) return &pin;
    }
    return nullptr;
}

std::vector<Frame> ReadFrames(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::vector<Frame> out;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        if (f.size() < 8) continue;
        Frame frame;
        frame.key = f[1] == "1";
        frame.type = f[2].empty() ? 0 : f[2][0];
        frame.pts = Number(f[3]);
        frame.dts = Number(f[4]);
        frame.bestEffort = Number(f[5]);
        // The last pictures may come without a position.
        frame.position = Number(f[6]).value_or(std::numeric_limits<int64_t>::max());
        frame.size = Number(f[7]).value_or(0);
        // Without a ninth column every picture gets 0, and a stable sort by this field then keeps
        // the file's order.
        frame.coded = f.size() > 8 ? Number(f[8]).value_or(0) : 0;
        out.push_back(frame);
    }
    return out;
}

std::vector<ProbePacket> ReadProbe(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::vector<ProbePacket> out;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        if (f.size() < 11 || f[0] != "packet") continue;
        ProbePacket p;
        p.type = f[1];
        p.index = std::stoi(f[2]);
        p.pts = Number(f[3]);
        p.pos = Number(f[10]);
        if (f[8] != "N/A") p.durationSeconds = std::stod(f[8]);
        out.push_back(p);
    }
    return out;
}

double LongestStreamSeconds(const std::string& name) {
    std::map<int, double> seconds;
    // Packets without a duration add nothing, but their stream still gets an entry.
    for (const ProbePacket& p : ReadProbe(name)) seconds[p.index] += p.durationSeconds.value_or(0.0);
    double longest = 0;
    for (const auto& [index, sum] : seconds) longest = std::max(longest, sum);
    return longest;
}

int OracleIndex(const std::string& name, Container container, uint32_t streamId, uint32_t substreamId) {
    const std::vector<TestData::OracleStream> streams = TestData::ReadStreamsOracle(name);
    // PVA streams are matched by type alone: the first video stream for id 1, the first audio
    // stream for any other id.
    if (container == Container::PVA) {
        const std::string type = streamId == 1 ? "video" : "audio";
        for (const TestData::OracleStream& s : streams) {
            if (s.codecType == type) return s.index;
        }
        return -1;
    }
    char id[16];
    if (streamId == 0xBD) {
        std::snprintf(id, sizeof id, "\"0x%x\"", substreamId);
    } else {
        // The quotes are part of the value compared below: stream 0xC0 becomes "0x1c0" in quotes.
        std::snprintf(id, sizeof id, "\"0x1%02x\"", streamId);
    }
    std::ifstream flat(TestData::Path(name + ".flat.txt"));
    std::string line;
    while (std::getline(flat, line)) {
        const size_t dot = line.find(".id=");
        if (line.rfind("streams.stream.", 0) != 0 || dot == std::string::npos) continue;
        // The prefix is 15 characters long, so the digits between it and ".id=" are the index:
        // streams.stream.1.id= gives 1.
        if (line.substr(dot + 4) == id) return std::stoi(line.substr(15, dot - 15));
    }
    return -1;
}

std::optional<int64_t> PtsAt(const std::vector<ProbePacket>& probe, int index, const Packet& packet,
                             Container container) {
    for (const ProbePacket& p : probe) {
        if (p.index != index || !p.pos || !p.pts) continue;
        // ffprobe places a program- or system-stream packet at its PES
        // header, a PVA one at its payload.
        const bool here = container == Container::PVA ? *p.pos >= packet.header && *p.pos < packet.end
                                                      : *p.pos == packet.header;
        if (here) return p.pts;
    }
    return std::nullopt;
}

}  // namespace GraphTest
