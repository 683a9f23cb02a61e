// The video seek calculator template on real streams: units recorded from
// open-GOP MPEG-2 (transport and program stream) and H.264 (transport
// stream) files, driven by the test codec class through the scan loop, each
// target once with the whole file recorded and once with only the analysis
// passes plus every window asked for; both against ffprobe's frame table.

#include "tests/analysis/seek/VideoSeek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace DMX;
using VideoSeek::Expected;
using VideoSeek::kFrame;
using VideoSeek::kNone;
using VideoSeek::Oracle;

struct RealCase {
    const char* name;
    bool transport;
    bool h264;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

void ExpectResult(const SRSeekResult& r, const Expected& e, const std::string& what) {
    SCOPED_TRACE(what);
    if (e.startPosition != kNone) {
        EXPECT_EQ(r.startPosition, e.startPosition);
    }
    EXPECT_EQ(r.groupStartPosition, r.startPosition);
    if (e.targetPosition != kNone) {
        EXPECT_EQ(r.targetPosition, e.targetPosition);
    }
    EXPECT_EQ(r.targetTime, e.targetTime);
    std::vector<std::pair<int64_t, int64_t>> list;
    auto expected = e.list;
    auto entry = r.seekPositions.begin();
    for (size_t i = 0; i < expected.size() && entry != r.seekPositions.end(); ++i, ++entry) {
        list.emplace_back(expected[i].first != kNone ? entry->position : kNone, entry->time);
    }
    EXPECT_EQ(r.seekPositions.size(), expected.size());
    EXPECT_EQ(list, expected);
    // The reference is the first picture of the list that carries a
    // timestamp: the group's I picture where every picture has its own
    // packet, else maybe a later one.
    ASSERT_FALSE(e.list.empty());
    if (e.startPosition != kNone && e.list.front().first != kNone) {
        EXPECT_EQ(r.referenceOffset, e.list.front().second);
    } else {
        EXPECT_NE(std::find_if(e.list.begin(), e.list.end(),
                               [&r](const auto& p) { return p.second == r.referenceOffset; }),
                  e.list.end());
    }
    EXPECT_EQ(r.referenceTime, TimeLine::Add(e.targetTime, r.referenceOffset));
}

// One target: a time (media time), a byte position or a frame number.
struct Target {
    std::string what;
    NavSeekPosition position;
    uint32_t method = NavSeekMethod_Timestamps;
    int frame = -1;  // decode index of the frame the seek lands on
};

std::vector<Target> Targets(const Oracle& o, int64_t length) {
    std::vector<Target> targets;
    const auto timeTarget = [&](const std::string& what, int64_t streamTime) {
        Target t;
        t.what = what;
        t.position.unit = NavTimeUnit_MediaTime;
        t.position.time = streamTime - o.firstPts;
        t.position.bytePosition = kNone;
        t.frame = o.AtTime(streamTime);
        targets.push_back(t);
    };
    const auto byteTarget = [&](const std::string& what, int64_t b) {
        Target t;
        t.what = what;
        t.position.unit = NavTimeUnit_Byte;
        t.position.bytePosition = b;
        t.position.time = kNone;
        t.frame = o.AtByte(b);
        targets.push_back(t);
    };
    const int groups = static_cast<int>(o.groups.size());
    const std::vector<int> third = o.DisplayOrder(3);
    const std::vector<int> fifth = o.DisplayOrder(5);
    const std::vector<int> last = o.DisplayOrder(groups - 1);
    timeTarget("time 0", o.firstPts);
    timeTarget("display start of group 3", o.decode[third.front()].pts);
    timeTarget("inside group 3's leading B pictures", o.decode[third[1]].pts + kFrame / 3);
    timeTarget("group 3's I picture", o.decode[o.groups[3].front()].pts);
    timeTarget("between groups 4 and 5", o.decode[fifth.front()].pts - 1);
    timeTarget("middle of group 5", o.decode[fifth[6]].pts + kFrame / 2);
    timeTarget("the last picture", o.decode[last.back()].pts);
    timeTarget("past the end", o.decode[last.back()].pts + 100'000'000);
    if (!o.positionsKnown) {
        return targets;
    }
    byteTarget("byte 0", 0);
    byteTarget("group 4's start", o.GroupStart(4));
    byteTarget("inside group 4", o.decode[o.groups[4][4]].pos + 50);
    byteTarget("a leading B picture of group 6", o.decode[o.groups[6][1]].pos);
    byteTarget("the last byte", length - 1);
    if (!o.h264) {
        // bytes-per-frame 0: the frame number alone picks the display index
        // inside the group found at the byte form.
        Target t;
        t.what = "frame 5 by position, bytes per frame 0";
        t.position.unit = NavTimeUnit_Frame;
        t.position.frameNumber = 5;
        t.position.bytesPerFrame = 0;
        t.position.bytePosition = o.GroupStart(2) + 10;
        t.position.time = 0;
        t.method = NavSeekMethod_Position;
        t.frame = o.DisplayOrder(2)[5];
        targets.push_back(t);
    }
    return targets;
}

class VideoSeekReal : public ::testing::TestWithParam<RealCase> {
protected:
    template <class G>
    void RunTargets() {
        const RealCase& c = GetParam();
        const Oracle oracle(c.name, c.h264);
        ASSERT_GT(oracle.groups.size(), 8u);
        const auto length = static_cast<int64_t>(TestData::ReadFile(c.name).size());
        for (const bool whole : {true, false}) {
            VideoSeek::Stream<G> s(c.name, c.transport, whole);
            s.SetProgramStart(oracle.firstPts);
            int asked = 0;
            for (const Target& t : Targets(oracle, length)) {
                const std::string what = t.what + (whole ? " (whole file)" : " (analysis and windows)");
                s.method = t.method;
                int rounds = 0;
                ASSERT_EQ(s.Seek(t.position, rounds), S_OK) << what;
                EXPECT_EQ(s.root.settings.seekMethod, t.method) << what;
                ExpectResult(s.Result(), VideoSeek::ExpectFor(oracle, t.frame), what);
                if (whole) {
                    EXPECT_EQ(rounds, 0) << what;
                }
                asked += rounds;
            }
            if (!whole) {
                EXPECT_GT(asked, 0) << "the analysis passes alone answer every target";
            }
        }
    }
};

TEST_P(VideoSeekReal, TargetsAgainstFfprobe) {
    if (GetParam().h264) {
        RunTargets<NavGopH264>();
    } else {
        RunTargets<NavGopMpeg>();
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, VideoSeekReal,
                         ::testing::Values(RealCase{"seek_mpeg2_mp2.ts", true, false},
                                           RealCase{"seek_mpeg2_mp2.mpg", false, false},
                                           RealCase{"seek_h264_open.ts", true, true}));

}  // namespace
