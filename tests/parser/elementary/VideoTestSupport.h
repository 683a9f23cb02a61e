#pragma once
// Shared by the MPEG-1/2 and MPEG-4 Part 2 video tests: a driver that feeds a
// whole stream to a parse loop in chunks, as the demultiplexer does, and
// readers for the ffmpeg oracles of the video streams (trace.txt, frames.csv,
// stream.txt, vopdebug.txt).

#include "parser/framework/ParserProcessorBase.h"
#include "tests/support/TestData.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace VideoTest {

// Presents bytes to loop in pieces of chunk bytes by the caller's rules: the
// unprocessed rest comes back in front of the next piece, skipped bytes are
// dropped, and the final piece goes through ProcessEndOfInput.
inline void Feed(SPL::ParserProcessorBase& loop, const std::vector<uint8_t>& bytes, size_t chunk) {
    std::vector<uint8_t> input;
    uint64_t inputPosition = 0;
    size_t next = 0;
    while (next < bytes.size()) {
        const size_t take = std::min(chunk, bytes.size() - next);
        input.insert(input.end(), bytes.begin() + static_cast<std::ptrdiff_t>(next),
                     bytes.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
        const auto size = static_cast<int32_t>(input.size());
        if (next == bytes.size()) {
            loop.ProcessEndOfInput(inputPosition, input.data(), size, false, false);
            return;
        }
        loop.Process(inputPosition, input.data(), size, false, false);
        if (loop.GetSkipSize() > 0) {
            const auto skip = static_cast<size_t>(loop.GetSkipSize());
            inputPosition += input.size() + skip;
            next = std::min(bytes.size(), next + skip);
            input.clear();
        } else {
            const auto processed = static_cast<size_t>(loop.GetProcessedSize());
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(processed));
            inputPosition += processed;
        }
    }
}

// One header of a trace_headers log: its heading and its syntax elements.
struct TraceHeader {
    std::string name;
    std::map<std::string, int64_t> fields;
};

inline bool operator==(const TraceHeader& a, const TraceHeader& b) { return a.name == b.name && a.fields == b.fields; }

inline std::ostream& operator<<(std::ostream& out, const TraceHeader& h) {
    out << h.name << " {";
    for (const auto& [name, value] : h.fields) out << " " << name << "=" << value;
    return out << " }";
}

// The headers of NAME.trace.txt in stream order, without the copy of the
// stream's extradata that the log starts with, without slice headers and
// with the "Extension Data" headings folded into the extension that follows.
inline std::vector<TraceHeader> ReadTrace(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".trace.txt"));
    std::vector<TraceHeader> headers;
    bool inPackets = false;
    bool keep = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.rfind("Packet:", 0) == 0) {
            inPackets = true;
            keep = false;
            continue;
        }
        if (!inPackets) continue;
        if (line[0] < '0' || line[0] > '9') {
            keep = line != "Slice Header" && line != "Extension Data";
            if (keep) headers.push_back({line, {}});
            continue;
        }
        if (!keep) continue;
        std::istringstream fields(line);
        std::string position, element, bits, equals;
        int64_t value = 0;
        if (fields >> position >> element >> bits >> equals >> value) headers.back().fields[element] = value;
    }
    return headers;
}

// One row of NAME.frames.csv.
struct Frame {
    std::string pictType;
    int64_t pts = 0;  // -1 when ffprobe gave none
    int64_t pktPos = 0;
    int64_t pktSize = 0;
    int64_t codedNumber = 0;
};

// The frames in coded (file) order.
inline std::vector<Frame> ReadFramesInCodedOrder(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> columns;
    for (std::istringstream header(line); std::getline(header, line, ',');) columns.push_back(line);
    auto column = [&](const std::string& key) {
        return static_cast<size_t>(std::find(columns.begin(), columns.end(), key) - columns.begin());
    };
    std::vector<Frame> frames;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::istringstream row(line + ","); std::getline(row, line, ',');) cells.push_back(line);
        if (cells.size() < columns.size()) continue;
        auto number = [&](const std::string& key) {
            const std::string& cell = cells[column(key)];
            return cell.empty() || cell == "N/A" ? int64_t{-1} : std::stoll(cell);
        };
        frames.push_back({cells[column("pict_type")], number("pts"), number("pkt_pos"), number("pkt_size"),
                          number("coded_picture_number")});
    }
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.pktPos < b.pktPos; });
    return frames;
}

// NAME.stream.txt: ffprobe's key=value fields of the video stream.
inline std::map<std::string, std::string> ReadStreamFields(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".stream.txt"));
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// The lines of NAME.vopdebug.txt.
inline std::vector<std::string> ReadLines(const std::string& file) {
    std::ifstream in(TestData::Path(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace VideoTest
