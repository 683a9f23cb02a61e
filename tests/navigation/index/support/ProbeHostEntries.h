#pragma once
// A host index of a real stream's video: its pictures in decode order as
// ffprobe lists its packets (NAME.probe.csv): number = rank in presentation
// order, time from the first presentation time (100 ns), position = the
// packet's, K_ an I picture, equal pts and dts a B picture, else P.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/navigation/index/support/TestHostIndex.h"
#include "tests/support/TestData.h"

namespace TestSupport {

inline std::vector<HostEntry> ProbeHostEntries(const std::string& probeCsv) {
    std::ifstream in(TestData::Path(probeCsv));
    std::vector<HostEntry> entries;
    std::vector<int64_t> pts;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            f.push_back(field);
        }
        if (f.size() < 12 || f[0] != "packet" || f[1] != "video") {
            continue;
        }
        const int64_t p = std::stoll(f[3]);
        const int64_t d = std::stoll(f[5]);
        pts.push_back(p);
        entries.push_back({p, 0, std::stoll(f[10]), f[11][0] == 'K' ? "I" : (p == d ? "B" : "P")});
    }
    std::vector<int64_t> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 0; k < entries.size(); ++k) {
        entries[k].number = static_cast<uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), pts[k]) - sorted.begin());
        entries[k].time = (pts[k] - sorted.front()) * 1000 / 9;
    }
    return entries;
}

}  // namespace TestSupport
