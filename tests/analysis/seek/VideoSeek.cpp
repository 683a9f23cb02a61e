/*
 * Derives from ffprobe's frame table what a video seek should return, and readies a registry for
 * such seeks. The constructor turns the table's rows into pictures in decode order and cuts them
 * into groups, and a program stream's pictures may then be placed again from the file's own
 * headers. The lookups turn a time or byte into a decode index, which ExpectFor turns into
 * positions and target-relative times. Any SkipLeading call has to come before ExpectFor, which
 * reads the starts it moves.
 */
#include "tests/analysis/seek/VideoSeek.h"

#include "tests/support/ProgramPictures.h"

#include <algorithm>
#include <fstream>

namespace VideoSeek {

void Prepare(DMX::SRRoot& root, PesScan::Recorder& recorder, const std::string& name, bool wholeFile) {
    // The leading "0" makes an empty value parse as 0 where stoul would throw; "8000" becomes
    // "08000" and still reads as decimal 8000.
    root.settings.bitRate = static_cast<uint32_t>(std::stoul("0" + PesScan::FlatValue(name, "format.bit_rate")));
    root.settings.sourceLength = recorder.GetLength();
    if (wholeFile) {
        PesScan::RecordAll(recorder);
    } else {
        PesScan::RecordAnalysis(recorder);
    }
}

namespace {

// 100 ns per tick of ffprobe's time base for the first video stream:
// 1/90000 in a multiplex, 1/1200000 in a bare stream.
struct TimeBase {
    int64_t num = 1;
    int64_t den = 90000;
    // Multiplying before dividing keeps the fraction of a second: 3600 ticks at 1/90000 give
    // 400000, one frame at 25 a second.
    int64_t To100ns(int64_t ticks) const { return ticks * 10'000'000 * num / den; }
};

// Walks the streams by number until one has no codec_type, which ends the list. No video stream,
// or a time base without a slash, leaves the default of 1/90000.
TimeBase VideoTimeBase(const std::string& name) {
    for (int i = 0;; ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        const std::string type = PesScan::FlatValue(name, key + "codec_type");
        if (type.empty()) return {};
        if (type != "video") continue;
        const std::string base = PesScan::FlatValue(name, key + "time_base");
        const size_t slash = base.find('/');
        if (slash == std::string::npos) return {};
        return {std::stoll(base.substr(0, slash)), std::stoll(base.substr(slash + 1))};
    }
}

}  // namespace

Oracle::Oracle(const std::string& name, bool h264, bool walk) : h264(h264) {
    const TimeBase base = VideoTimeBase(name);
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
    // Each picture is kept with its coded number until all rows are read, as the rows need not
    // come in decode order.
    std::vector<std::pair<int64_t, Frame>> frames;
    int64_t lastPts = kNone;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = PesScan::SplitCsv(line);
        Frame frame;
        frame.type = f[type].empty() ? '?' : f[type][0];
        // A program stream's last pictures can come without any time: they
        // are shown last, one frame after another.
        frame.pts = !f[pts].empty() ? base.To100ns(std::stoll(f[pts])) : lastPts + kFrame;
        lastPts = frame.pts;
        // Pictures that start inside a packet of a program stream get no
        // position from ffprobe.
        frame.pos = !f[pos].empty() ? std::stoll(f[pos]) : kNone;
        frame.size = std::stoll(f[size]);
        frame.start = frame.pos;
        frame.packet = frame.pos;
        // Recorded before PlacePictures can fill in a position, so it goes on telling which
        // pictures ffprobe itself placed.
        frame.ownTime = frame.pos != kNone;
        positionsKnown = positionsKnown && frame.pos != kNone;
        firstPts = std::min(firstPts, frame.pts);
        frames.emplace_back(std::stoll(f[coded]), frame);
    }
    // Rows I, B, B, P with coded numbers 0, 2, 3, 1 become I, P, B, B.
    std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, frame] : frames) {
        decode.push_back(frame);
    }
    for (int i = 0; i < static_cast<int>(decode.size()); ++i) {
        // The first picture opens a group whatever its type, so groups.back() exists and every
        // decode index falls in exactly one group.
        if (decode[i].type == 'I' || groups.empty()) {
            groups.emplace_back();
        }
        groups.back().push_back(i);
    }
    if (walk && !h264) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(name);
        if (TestData::IsProgramStream(bytes)) {
            PlacePictures(bytes);
        }
    }
}

bool Oracle::PlacePictures(const std::vector<uint8_t>& bytes) {
    uint8_t video = 0;
    for (const TestData::ContainerPacket& p : TestData::ProgramPackets(bytes)) {
        if (p.streamId >= 0xE0 && p.streamId <= 0xEF) {
            video = p.streamId;
            break;
        }
    }
    // The coding whose pictures are ffprobe's frames.
    const auto matches = [this](const std::vector<TestData::CodedPicture>& pictures) {
        // Count and types must both agree before a position is written, since pictures are paired
        // with frames by index alone.
        if (pictures.size() != decode.size()) return false;
        for (size_t i = 0; i < decode.size(); ++i) {
            if (pictures[i].type != decode[i].type) return false;
        }
        return true;
    };
    std::vector<TestData::CodedPicture> pictures;
    for (const TestData::PictureCoding coding : {TestData::PictureCoding::Mpeg, TestData::PictureCoding::Mpeg4}) {
        pictures = TestData::VideoPictures(bytes, video, coding);
        if (matches(pictures)) break;
    }
    // The loop can also end with the last coding's pictures unmatched, so the match is asked again
    // here.
    if (video == 0 || !matches(pictures)) {
        return false;
    }
    for (size_t i = 0; i < decode.size(); ++i) {
        decode[i].pos = pictures[i].start;
        decode[i].start = pictures[i].start;
        decode[i].packet = pictures[i].packet;
    }
    positionsKnown = true;
    return true;
}

// Only start moves; pos stays at the packet's head, so group starts and byte lookups are
// unaffected. With a skipped code at 100 and the next, kept one at 120, start becomes 120.
void Oracle::SkipLeading(const std::vector<uint8_t>& bytes, bool (*skipped)(uint8_t code)) {
    const auto isCode = [&bytes](int64_t i) {
        return i + 3 < static_cast<int64_t>(bytes.size()) && bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1;
    };
    for (Frame& frame : decode) {
        if (frame.pos == kNone) continue;
        const int64_t end = std::min<int64_t>(frame.pos + frame.size, static_cast<int64_t>(bytes.size()));
        int64_t i = frame.pos;
        while (i < end && isCode(i) && skipped(bytes[i + 3])) {
            // Steps off the current start code, or the search for the next one would stop where it
            // began.
            ++i;
            while (i < end && !isCode(i)) ++i;
        }
        // A packet holding nothing but skipped headers keeps the start it had.
        if (i < end) frame.start = i;
    }
}

// Groups hold rising, adjoining indices, so the first group whose last index reaches this one
// contains it. An index past the last picture gives -1.
int Oracle::GroupOf(int index) const {
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        if (index <= groups[g].back()) {
            return g;
        }
    }
    return -1;
}

int Oracle::SharedBefore(int group) const {
    const int64_t start = GroupStart(group);
    int count = 0;
    for (int i = 0; i < groups[group].front(); ++i) {
        // Without the kNone test, unplaced pictures would count as sharing a packet with an
        // unplaced group.
        count += start != kNone && decode[i].packet == start ? 1 : 0;
    }
    return count;
}

std::vector<int> Oracle::DisplayOrder(int group) const {
    std::vector<int> order = groups[group];
    std::sort(order.begin(), order.end(), [this](int a, int b) { return decode[a].pts < decode[b].pts; });
    return order;
}

// With a picture at 0 and the next at 400000, 333333 still lands on the first and 333334 on the
// second, as a sixth of a frame is 66666. A time before the first picture gives the first one
// shown; -1 comes back only when there are no groups.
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
    // A byte before the group's first picture falls back to that picture.
    int found = groups[g].front();
    for (int i : groups[g]) {
        if (decode[i].pos <= b) {
            found = i;
        }
    }
    return found;
}

// For a group starting at 100000 with 20000 bytes a frame, the group's estimated frame is 5, so
// frame 7 gives the third picture shown and frame 3 is clamped to the first. Zero bytes a frame
// puts the estimate at 0.
int Oracle::AtFrameByPosition(int64_t bytePosition, int64_t frameNumber, int64_t bytesPerFrame,
                              bool firstAtZero) const {
    const int g = GroupOf(AtByte(bytePosition));
    const std::vector<int> order = DisplayOrder(g);
    const int64_t start = g == 0 && firstAtZero ? 0 : GroupStart(g);
    const int64_t groupFrame = bytesPerFrame != 0 ? start / bytesPerFrame : 0;
    const int64_t k = std::clamp<int64_t>(frameNumber - groupFrame, 0, static_cast<int64_t>(order.size()) - 1);
    return order[static_cast<size_t>(k)];
}

bool Oracle::NeedsPrevious(int index) const {
    const int g = GroupOf(index);
    if (!listsPrevious || g <= 0 || decode[index].type != 'B') {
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

// The index must be a valid decode index, not the -1 a lookup can return. List times are relative
// to the target, whose own entry is therefore 0.
Expected ExpectFor(const Oracle& oracle, int index) {
    Expected e;
    const int g = oracle.GroupOf(index);
    const int first = oracle.NeedsPrevious(index) ? g - 1 : g;
    const Frame& target = oracle.decode[index];
    e.startPosition = oracle.GroupStart(first);
    e.targetPosition = target.start;
    e.targetTime = target.pts;
    const int shared = oracle.SharedBefore(first);
    // The pictures sharing the start packet are taken as those decoded just before the group: with
    // a first index of 12 and two shared, 10 and 11 are listed as hidden.
    for (int i = oracle.groups[first].front() - shared; i < oracle.groups[first].front(); ++i) {
        e.list.emplace_back(oracle.decode[i].start, kHidden);
    }
    const Frame& head = oracle.decode[oracle.groups[first].front()];
    // A head shown at 800000 for a target at 2000000 gives -1200000; a head ffprobe did not place
    // leaves the offset at kNone.
    if (head.ownTime) {
        e.referenceOffset = head.pts - target.pts;
    }
    for (int k = first; k <= g; ++k) {
        for (int i : oracle.groups[k]) {
            e.list.emplace_back(oracle.decode[i].start, oracle.decode[i].pts - target.pts);
        }
    }
    return e;
}

}  // namespace VideoSeek
