#include "tests/analysis/seek/VideoSeek.h"

#include <algorithm>
#include <fstream>

namespace VideoSeek {

void Prepare(DMX::SRRoot& root, PesScan::Recorder& recorder, const std::string& name, bool wholeFile) {
    root.settings.bitRate = static_cast<uint32_t>(std::stoul("0" + PesScan::FlatValue(name, "format.bit_rate")));
    root.settings.sourceLength = recorder.GetLength();
    if (wholeFile) {
        PesScan::RecordAll(recorder);
    } else {
        PesScan::RecordAnalysis(recorder);
    }
}

Oracle::Oracle(const std::string& name, bool h264) : h264(h264) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = PesScan::SplitCsv(line);
    const auto column = [&header](const std::string& key) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), key) - header.begin());
    };
    const size_t type = column("pict_type");
    const size_t pts = column("best_effort_timestamp");
    const size_t pos = column("pkt_pos");
    const size_t size = column("pkt_size");
    const size_t coded = column("coded_picture_number");
    std::vector<std::pair<int64_t, Frame>> frames;
    int64_t lastPts = kNone;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = PesScan::SplitCsv(line);
        Frame frame;
        frame.type = f[type].empty() ? '?' : f[type][0];
        // A program stream's last pictures can come without any time: they
        // are shown last, one frame after another.
        frame.pts = !f[pts].empty() ? std::stoll(f[pts]) * 1000 / 9 : lastPts + kFrame;
        lastPts = frame.pts;
        // Pictures that start inside a packet of a program stream get no
        // position from ffprobe.
        frame.pos = !f[pos].empty() ? std::stoll(f[pos]) : kNone;
        frame.size = std::stoll(f[size]);
        positionsKnown = positionsKnown && frame.pos != kNone;
        firstPts = std::min(firstPts, frame.pts);
        frames.emplace_back(std::stoll(f[coded]), frame);
    }
    std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, frame] : frames) {
        decode.push_back(frame);
    }
    for (int i = 0; i < static_cast<int>(decode.size()); ++i) {
        if (decode[i].type == 'I' || groups.empty()) {
            groups.emplace_back();
        }
        groups.back().push_back(i);
    }
}

int Oracle::GroupOf(int index) const {
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        if (index <= groups[g].back()) {
            return g;
        }
    }
    return -1;
}

std::vector<int> Oracle::DisplayOrder(int group) const {
    std::vector<int> order = groups[group];
    std::sort(order.begin(), order.end(), [this](int a, int b) { return decode[a].pts < decode[b].pts; });
    return order;
}

int Oracle::AtTime(int64_t t) const {
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        const std::vector<int> order = DisplayOrder(g);
        const int64_t end = decode[order.back()].pts + kFrame;
        if (t >= end && g + 1 < static_cast<int>(groups.size())) {
            continue;
        }
        for (size_t i = 0; i < order.size(); ++i) {
            const bool last = i + 1 == order.size();
            if (last || t < decode[order[i]].pts + kFrame - kFrame / 6) {
                return order[i];
            }
        }
    }
    return -1;
}

int Oracle::AtByte(int64_t b) const {
    int g = 0;
    while (g + 1 < static_cast<int>(groups.size()) && GroupStart(g + 1) <= b) {
        ++g;
    }
    int found = groups[g].front();
    for (int i : groups[g]) {
        if (decode[i].pos <= b) {
            found = i;
        }
    }
    return found;
}

bool Oracle::NeedsPrevious(int index) const {
    const int g = GroupOf(index);
    if (g <= 0 || decode[index].type != 'B') {
        return false;
    }
    int references = 0;
    for (int i : groups[g]) {
        if (i == index) {
            break;
        }
        references += decode[i].type == 'I' || decode[i].type == 'P' ? 1 : 0;
    }
    return references < 2;
}

Expected ExpectFor(const Oracle& oracle, int index) {
    Expected e;
    const int g = oracle.GroupOf(index);
    const int first = oracle.NeedsPrevious(index) ? g - 1 : g;
    const Frame& target = oracle.decode[index];
    e.startPosition = oracle.GroupStart(first);
    e.targetPosition = target.pos;
    e.targetTime = target.pts;
    for (int k = first; k <= g; ++k) {
        for (int i : oracle.groups[k]) {
            e.list.emplace_back(oracle.decode[i].pos, oracle.decode[i].pts - target.pts);
        }
    }
    return e;
}

}  // namespace VideoSeek
