/*
 * Turns the CSV rows of a probe file into packets and streams and answers questions about them.
 * Read splits each line, picks the row kind from the first field and takes values by fixed column,
 * so it depends on the column order of the file. The lookups match a packet's streamIndex with a
 * stream's index value, not with its place in the vector, and durations are scaled by that
 * stream's time base.
 */
#include "tests/parser/elementary/support/ProbeOracle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestData.h"

namespace ProbeOracle {

namespace {

// One CSV line; quoted fields may hold commas.
std::vector<std::string> SplitCsv(const std::string& line) {
    // Starting with one empty field gives even an empty line an f[0], which Read looks at before
    // it checks the field count.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

int64_t Number(const std::string& text, int64_t absent) {
    if (text.empty() || text == "N/A") {
        return absent;
    }
    return std::stoll(text);
}

}  // namespace

Probe Read(const std::string& name) {
    Probe probe;
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    if (!in) {
        ADD_FAILURE() << "cannot open probe oracle of " << name;
        return probe;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitCsv(line);
        if (f[0] == "packet" && f.size() >= 11) {
            Packet p;
            p.streamIndex = static_cast<int>(Number(f[2], 0));
            p.durationTicks = Number(f[7], -1);
            p.size = static_cast<uint32_t>(Number(f[9], 0));
            p.pos = Number(f[10], -1);
            probe.packets.push_back(p);
        } else if (f[0] == "stream" && f.size() >= 22) {
            Stream s;
            s.index = static_cast<int>(Number(f[1], 0));
            s.codecName = f[2];
            s.profile = f[4];
            // Other streams are stored too, with the audio numbers at their defaults and a time
            // base of 1/1.
            if (f[5] == "audio") {
                s.sampleRate = static_cast<uint32_t>(Number(f[9], 0));
                s.channels = static_cast<uint32_t>(Number(f[10], 0));
                s.bitsPerSample = static_cast<uint32_t>(Number(f[12], 0));
                const std::string& base = f[16];
                const size_t slash = base.find('/');
                if (slash != std::string::npos) {
                    s.timeBaseNum = Number(base.substr(0, slash), 1);
                    s.timeBaseDen = Number(base.substr(slash + 1), 1);
                }
                s.bitRate = Number(f[21], 0);
            }
            probe.streams.push_back(s);
        }
    }
    return probe;
}

// The pointer leads into streams, so it holds only until that vector changes or the Probe goes
// away.
const Stream* Probe::FindStream(int index) const {
    for (const Stream& s : streams) {
        if (s.index == index) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<Packet> Probe::PacketsOf(int index) const {
    std::vector<Packet> out;
    for (const Packet& p : packets) {
        if (p.streamIndex == index) {
            out.push_back(p);
        }
    }
    return out;
}

// A second has 1e7 units of 100 ns, so a time base of 1/48000 gives about 208.33 per tick; an
// unknown index gives 0.
double Probe::TickOf(int index) const {
    const Stream* s = FindStream(index);
    return s == nullptr ? 0.0 : 1e7 * static_cast<double>(s->timeBaseNum) / static_cast<double>(s->timeBaseDen);
}

double Probe::DurationOf(const Packet& packet) const {
    return static_cast<double>(packet.durationTicks) * TickOf(packet.streamIndex);
}

}  // namespace ProbeOracle
