// Scanning seeks in program and system streams of MPEG video in the host
// graph. A pack there can hold the last pictures of one group and the
// first of the next, so a seek reads pictures of the group before from the
// sought group's first packet: they are decoded, not shown. Checked against
// the file's own picture headers (placed in their packets by the test
// walker) matched to ffprobe's frames in decode order: the video pin starts
// at the payload of the packet the sought group starts in, every picture
// the seek list times carries pts - pts(target) (the earlier group's ones
// the hidden time), and every time after the list is its packet's first
// picture's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/Naw_SEEK_POSITION.h"
#include "tests/graph/GraphSupport.h"
#include "tests/support/ProbeFrames.h"
#include "tests/support/ProgramPictures.h"
#include "tests/support/TestData.h"
#include "tools/dmxgraph/GraphRun.h"

namespace {

constexpr int64_t kHidden = DMX::Naw_SEEK_POSITION::kHidden;

// 100 ns from one picture's pts to another's.
int64_t Between(int64_t from, int64_t to) { return GraphTest::To100ns(to) - GraphTest::To100ns(from); }

// One picture in decode order: where its header lies, and ffprobe's time.
struct Picture {
    TestData::CodedPicture coded;
    int64_t pts = 0;  // 90 kHz
    bool timed = true;  // ffprobe gives its time (else one frame after the picture shown before)
};

struct Stream {
    std::vector<uint8_t> file;
    std::vector<Picture> pictures;
    // Decode indices where each group starts (at its I picture).
    std::vector<size_t> groups;
    int64_t base = 0;  // 90 kHz: time zero of a sought run
};

Stream Load(const std::string& name) {
    Stream s;
    s.file = TestData::ReadFile(name);
    s.base = TestData::BaseTime(name);
    const std::vector<TestData::CodedPicture> coded =
        TestData::VideoPictures(s.file, 0xE0, TestData::PictureCoding::Mpeg);
    std::vector<GraphTest::Frame> frames = GraphTest::ReadFrames(name);
    // The file's last pictures can come without any time: shown one frame
    // after another (25 a second) in ffprobe's (display) order.
    std::vector<bool> guessed;
    int64_t last = 0;
    for (GraphTest::Frame& f : frames) {
        guessed.push_back(!f.bestEffort);
        last = f.bestEffort.value_or(last + 3600);
        f.bestEffort = last;
    }
    std::vector<size_t> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a].coded < frames[b].coded; });
    EXPECT_EQ(coded.size(), frames.size());
    for (size_t i = 0; i < std::min(coded.size(), frames.size()); ++i) {
        const GraphTest::Frame& f = frames[order[i]];
        EXPECT_EQ(coded[i].type, f.type) << i;
        s.pictures.push_back(Picture{coded[i], *f.bestEffort, !guessed[order[i]]});
        if (coded[i].type == 'I' || s.groups.empty()) s.groups.push_back(i);
    }
    return s;
}

size_t GroupOf(const Stream& s, size_t index) {
    return static_cast<size_t>(std::upper_bound(s.groups.begin(), s.groups.end(), index) - s.groups.begin()) - 1;
}

size_t GroupEnd(const Stream& s, size_t group) {
    return group + 1 < s.groups.size() ? s.groups[group + 1] : s.pictures.size();
}

// A B picture before its group's second reference picture needs the group
// before (every group of these files but the first is open).
bool NeedsPrevious(const Stream& s, size_t index) {
    const size_t g = GroupOf(s, index);
    if (g == 0 || s.pictures[index].coded.type != 'B') return false;
    int references = 0;
    for (size_t i = s.groups[g]; i < index; ++i) {
        references += s.pictures[i].coded.type != 'B' ? 1 : 0;
    }
    return references < 2;
}

// What a seek to the picture target reads and how the seek list times it.
struct Expected {
    int64_t startPacket = 0;
    size_t firstRead = 0;  // the first picture whose header is delivered
    size_t listEnd = 0;    // one past the last picture the list times
    std::vector<int64_t> times;  // per picture from firstRead to listEnd (100 ns)
};

Expected ExpectFor(const Stream& s, size_t target) {
    Expected e;
    const size_t g = GroupOf(s, target);
    const size_t first = NeedsPrevious(s, target) ? g - 1 : g;
    const size_t head = s.groups[first];
    e.startPacket = s.pictures[head].coded.start;
    e.firstRead = head;
    while (e.firstRead > 0 && s.pictures[e.firstRead - 1].coded.packet == e.startPacket) --e.firstRead;
    e.listEnd = GroupEnd(s, g);
    for (size_t i = e.firstRead; i < e.listEnd; ++i) {
        e.times.push_back(i < head ? kHidden : Between(s.pictures[target].pts, s.pictures[i].pts));
    }
    return e;
}

bool PictureCode(const std::vector<BYTE>& d, size_t i) {
    return i + 4 <= d.size() && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0;
}

// The delivered picture headers' offsets in the pin's bytes, in order.
std::vector<size_t> HeaderOffsets(const std::vector<BYTE>& data) {
    std::vector<size_t> out;
    for (size_t i = 0; i + 4 <= data.size(); ++i) {
        if (PictureCode(data, i)) out.push_back(i);
    }
    return out;
}

struct TargetCase {
    const char* name;
    // Decode indices of the targets, chosen from the stream.
    std::vector<size_t> (*targets)(const Stream& s);
    const char* what;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name << " " << c.what; }

// The I picture shown at 12 s (its pack starts with the last five pictures
// of the group before), a P picture inside that group and a leading B
// picture of the next one (its list starts with the group before).
std::vector<size_t> AroundTwelveSeconds(const Stream& s) {
    std::vector<size_t> out;
    for (size_t g = 0; g + 1 < s.groups.size(); ++g) {
        if (s.pictures[s.groups[g]].pts - s.base != 12 * 90000) continue;
        out.push_back(s.groups[g]);
        for (size_t i = s.groups[g] + 1; i < GroupEnd(s, g); ++i) {
            if (s.pictures[i].coded.type == 'P') {
                out.push_back(i);
                break;
            }
        }
        out.push_back(s.groups[g + 1] + 1);
    }
    return out;
}

// Every group's I picture that has a time in the file.
std::vector<size_t> EveryGroup(const Stream& s) {
    std::vector<size_t> out;
    for (const size_t i : s.groups) {
        if (s.pictures[i].timed) out.push_back(i);
    }
    return out;
}

class ProgramSeekGraph : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ProgramSeekGraph, EveryVideoTimeIsItsPtsLessTheTargets) {
    const TargetCase& c = GetParam();
    const Stream s = Load(c.name);
    ASSERT_GT(s.groups.size(), 1u);
    const std::vector<TestData::ContainerPacket> packets = TestData::ProgramPackets(s.file);
    const std::vector<size_t> targets = c.targets(s);
    ASSERT_FALSE(targets.empty());
    int shared = 0;
    for (const size_t target : targets) {
        const Expected e = ExpectFor(s, target);
        shared += e.firstRead < s.groups[GroupOf(s, target)] && !NeedsPrevious(s, target) ? 1 : 0;
        const int64_t seek = Between(s.base, s.pictures[target].pts);
        SCOPED_TRACE(testing::Message() << "target picture " << target << " (" << s.pictures[target].coded.type
                                        << ") at " << seek << ", start packet " << e.startPacket);
        DmxGraph::Options options;
        options.file = TestData::Path(c.name);
        options.seek = true;
        options.seekTime = seek;
        const DmxGraph::Result run = DmxGraph::Run(options);
        ASSERT_EQ(run.hr, S_OK) << run.failed;
        const DmxGraph::PinResult* video = GraphTest::PinOf(run, true);
        ASSERT_NE(video, nullptr);
        const std::vector<BYTE>& data = video->record.data;
        const std::vector<Host::SampleRecord>& samples = video->record.samples;
        ASSERT_FALSE(samples.empty());

        // The first sample comes from the start packet (labelled with its
        // payload's or, in a system stream, its header's position).
        const auto packet = std::find_if(packets.begin(), packets.end(),
                                         [&](const auto& p) { return p.header == e.startPacket; });
        ASSERT_NE(packet, packets.end());
        ASSERT_TRUE(samples.front().mediaTimeValid);
        EXPECT_GE(samples.front().mediaStart, packet->header);
        EXPECT_LE(samples.front().mediaStart, packet->payload);

        // The delivered picture headers are the file's from firstRead on.
        const std::vector<size_t> headers = HeaderOffsets(data);
        ASSERT_GE(headers.size(), e.listEnd - e.firstRead);
        ASSERT_LE(headers.size(), s.pictures.size() - e.firstRead);
        // The picture a delivered offset belongs to: the last header at or
        // before it (none before the first).
        const auto pictureAt = [&](size_t offset) -> std::optional<size_t> {
            const auto after = std::upper_bound(headers.begin(), headers.end(), offset);
            if (after == headers.begin()) return std::nullopt;
            return e.firstRead + static_cast<size_t>(after - headers.begin() - 1);
        };

        std::vector<bool> timed(e.listEnd - e.firstRead, false);
        for (const Host::SampleRecord& r : samples) {
            if (!r.timeValid) continue;
            const auto offset = static_cast<size_t>(r.dataOffset);
            const std::optional<size_t> at = pictureAt(offset);
            SCOPED_TRACE(testing::Message() << "sample at " << offset << " (" << r.size << " bytes), time "
                                            << r.start);
            // The first picture whose header the sample holds.
            const auto inside = std::lower_bound(headers.begin(), headers.end(), offset);
            const std::optional<size_t> held =
                inside != headers.end() && *inside < offset + static_cast<size_t>(r.size)
                    ? std::optional<size_t>(e.firstRead + static_cast<size_t>(inside - headers.begin()))
                    : std::nullopt;
            const auto timeOf = [&](size_t picture) {
                return picture < e.listEnd ? e.times[picture - e.firstRead]
                                           : Between(s.pictures[target].pts, s.pictures[picture].pts);
            };
            if (!at) {
                // Bytes before the first header: the first picture's time.
                EXPECT_EQ(r.start, e.times.front());
            } else if (PictureCode(data, offset)) {
                // A picture's start: the list's time for it, after the list
                // its packet's own.
                EXPECT_EQ(r.start, timeOf(*at)) << "picture " << *at;
                if (*at < e.listEnd) timed[*at - e.firstRead] = true;
            } else {
                // Inside a picture: the time of the picture it continues, or
                // after the list the packet's own, its first picture's.
                const bool continues = *at < e.listEnd && r.start == timeOf(*at);
                const bool own = held && *held >= e.listEnd && r.start == timeOf(*held);
                EXPECT_TRUE(continues || own) << "inside picture " << *at;
            }
        }
        for (size_t i = 0; i < timed.size(); ++i) {
            EXPECT_TRUE(timed[i]) << "picture " << e.firstRead + i << " not timed at its start";
        }
    }
    if (std::string(c.what) == "around 12 s") {
        // The fault's case: the group's pack holds earlier pictures.
        EXPECT_GT(shared, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgramSeekGraph,
                         ::testing::Values(TargetCase{"mpeg2_mp2_30s.vob", AroundTwelveSeconds, "around 12 s"},
                                           TargetCase{"mpeg2_mp2_30s.vob", EveryGroup, "every group"},
                                           TargetCase{"mpeg1_mp2.mpg", EveryGroup, "every group"}));

// The seek over the index built on connection delivers the video exactly as
// the scanning seek: the same bytes, sample cuts, positions and times
// (hidden ones included), at targets on I, leading B and later pictures.
TEST(ProgramSeekGraphIndex, IndexSeekDeliversTheScansVideo) {
    for (const double seconds : {1.5, 3.3, 7.0, 12.0, 12.4, 15.33, 21.0, 25.7, 29.0}) {
        SCOPED_TRACE(seconds);
        DmxGraph::Options options;
        options.file = TestData::Path("mpeg2_mp2_30s.vob");
        options.seek = true;
        options.seekTime = static_cast<int64_t>(seconds * 10'000'000 + 0.5);
        const DmxGraph::Result scanned = DmxGraph::Run(options);
        options.settings.push_back({"Indexing mode", "2"});
        const DmxGraph::Result indexed = DmxGraph::Run(options);
        ASSERT_EQ(scanned.hr, S_OK) << scanned.failed;
        ASSERT_EQ(indexed.hr, S_OK) << indexed.failed;
        EXPECT_EQ(indexed.seekReads.windows, 0);
        const DmxGraph::PinResult* a = GraphTest::PinOf(scanned, true);
        const DmxGraph::PinResult* b = GraphTest::PinOf(indexed, true);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(a->record.data == b->record.data);
        ASSERT_EQ(a->record.samples.size(), b->record.samples.size());
        int hidden = 0;
        for (size_t i = 0; i < a->record.samples.size(); ++i) {
            const Host::SampleRecord& x = a->record.samples[i];
            const Host::SampleRecord& y = b->record.samples[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(x.size, y.size);
            EXPECT_EQ(x.mediaStart, y.mediaStart);
            ASSERT_EQ(x.timeValid, y.timeValid);
            if (x.timeValid) {
                EXPECT_EQ(x.start, y.start);
            }
            hidden += x.timeValid && x.start == kHidden ? 1 : 0;
        }
        // Every target here lies in a group whose first pack ends the
        // group before.
        EXPECT_GT(hidden, 0);
    }
}

}  // namespace
