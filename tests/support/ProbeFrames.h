#pragma once
// What ffprobe says of a test stream (NAME.frames.csv, NAME.probe.csv,
// NAME.flat.txt beside it in tests/data), for the seeking tests' oracles.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestData.h"

namespace TestData {

inline std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    return f;
}

// The key picture at or before a PTS: its PTS and packet position (-1: none).
struct KeyPicture {
    int64_t pts = -1;
    int64_t position = -1;
};

inline KeyPicture KeyPictureBefore(const std::string& name, int64_t pts) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);  // the heading
    KeyPicture key;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = CsvFields(line);
        if (f.size() < 8 || f[1] != "1" || f[3] == "N/A" || f[6] == "N/A") continue;
        const int64_t at = std::stoll(f[3]);
        if (at <= pts && at > key.pts) key = KeyPicture{at, std::stoll(f[6])};
    }
    return key;
}

// The latest of the streams' first PTS: time zero of a sought run.
inline int64_t BaseTime(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::optional<int64_t> video, audio;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = CsvFields(line);
        if (f.size() < 4 || f[0] != "packet" || f[3] == "N/A") continue;
        std::optional<int64_t>& first = f[1] == "video" ? video : audio;
        const int64_t pts = std::stoll(f[3]);
        if (!first || pts < *first) first = pts;
    }
    return std::max(video.value_or(0), audio.value_or(0));
}

// The sizes of ffprobe's packets of one kind ("video", "audio") in file
// order: an extraction's frames.
inline std::vector<int64_t> PacketSizes(const std::string& name, const std::string& type) {
    std::ifstream in(TestData::Path(name + ".probe.csv"));
    std::vector<int64_t> sizes;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = CsvFields(line);
        if (f.size() < 10 || f[0] != "packet" || f[1] != type || f[9] == "N/A") continue;
        sizes.push_back(std::stoll(f[9]));
    }
    return sizes;
}

// The pictures ffprobe lists.
inline int64_t FrameCount(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    int64_t count = -1;  // the heading
    while (std::getline(in, line)) ++count;
    return std::max<int64_t>(count, 0);
}

// A number of the format's (format.duration, format.bit_rate), or -1 (none, N/A).
inline double ProbeFormat(const std::string& name, const std::string& key) {
    std::ifstream in(TestData::Path(name + ".flat.txt"));
    const std::string prefix = "format." + key + "=\"";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string text = line.substr(prefix.size());
        return !text.empty() && text[0] >= '0' && text[0] <= '9' ? std::stod(text) : -1;  // "N/A"
    }
    return -1;
}

}  // namespace TestData
