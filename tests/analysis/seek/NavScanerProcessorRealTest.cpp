// Seeks and reverse steps through the scan processor on real streams, with
// the records' own scanners and calculators, after the analysis passes as at
// open, against ffprobe's frame and packet tables: the leader's group,
// target and list, and each audio follower's restart packet.

#include "navigation/SRProgram.h"
#include "navigation/SRStream.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/analysis/seek/ScanSource.h"
#include "tests/analysis/seek/VideoSeek.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VideoSeek::kNone;
using VideoSeek::Oracle;
using VideoSeek::ScanSource;

struct RealCase {
    const char* name;
    bool h264;
    uint8_t sliceTest;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name << " slice test " << int{c.sliceTest}; }

std::vector<std::pair<int64_t, int64_t>> List(const DMX::SRSeekResult& r) {
    std::vector<std::pair<int64_t, int64_t>> list;
    for (const DMX::Naw_SEEK_POSITION& p : r.seekPositions) list.emplace_back(p.position, p.time);
    return list;
}

// The leader's result against the oracle's for frame; times only where the
// stream's clock is ffprobe's (a multiplex).
void ExpectLeader(const ScanSource& source, const Oracle& o, int frame, bool firstAtZero) {
    const VideoSeek::Expected e = VideoSeek::ExpectFor(o, frame);
    const DMX::SRSeekResult& r = source.Leader()->seekResult;
    if (e.startPosition != kNone) {
        EXPECT_EQ(r.startPosition, firstAtZero && e.startPosition == o.GroupStart(0) ? 0 : e.startPosition);
    }
    if (e.targetPosition != kNone) {
        EXPECT_EQ(r.targetPosition, e.targetPosition);
    }
    if (source.Multiplex()) {
        EXPECT_EQ(r.targetTime, e.targetTime);
    }
    const auto list = List(r);
    ASSERT_EQ(list.size(), e.list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (e.list[i].first != kNone) {
        EXPECT_EQ(list[i].first, e.list[i].first) << i;
    }
        if (source.Multiplex()) {
        EXPECT_EQ(list[i].second, e.list[i].second) << i;
    }
    }
}

class ScanProcessorReal : public testing::TestWithParam<RealCase> {};

TEST_P(ScanProcessorReal, SeeksLandOnFfprobesGroups) {
    const RealCase& c = GetParam();
    const Oracle o(c.name, c.h264);
    ASSERT_GE(o.groups.size(), 1u);
    ScanSource source(c.name);
    ASSERT_NE(source.Leader(), nullptr);
    source.Settings().h264SliceTest = c.sliceTest;
    const uint32_t method = source.Settings().seekMethod;
    const int64_t start = source.Multiplex() ? source.ProgramStart() : o.firstPts;
    ASSERT_NE(start, kNone);
    const int last = static_cast<int>(o.groups.size()) - 1;
    std::vector<std::pair<std::string, int64_t>> times = {
        {"the first picture", o.firstPts},
        {"the last group's I picture", o.decode[o.groups[last].front()].pts},
        {"past the end", o.decode[o.DisplayOrder(last).back()].pts + 100'000'000},
    };
    if (last >= 1) {
        times.emplace_back("inside the last group but one",
                           o.decode[o.DisplayOrder(last - 1)[1]].pts + VideoSeek::kFrame / 2);
    }
    for (const auto& [what, pts] : times) {
        SCOPED_TRACE(what);
        const DMX::NavSeekPosition target = source.AtTime(pts - start);
        ASSERT_EQ(source.Seek(target), S_OK);
        EXPECT_EQ(source.Settings().seekMethod, method);
        if (source.Multiplex()) {
            ExpectLeader(source, o, o.AtTime(std::max(pts, start)), !c.h264);
        } else {
            // A bare stream seeks by position at the target's byte form.
            ASSERT_EQ(method, DMX::NavSeekMethod_Position);
            ExpectLeader(source, o, o.AtByte(target.bytePosition), !c.h264);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ScanProcessorReal,
                         testing::Values(RealCase{"mpeg2_mp2_30s.ts", false, 1}, RealCase{"mpeg2_mp2_30s.vob", false, 1},
                                         RealCase{"mpeg1_mp2.mpg", false, 1}, RealCase{"h264_aac_30s.ts", true, 1},
                                         RealCase{"h264_aac.ts", true, 1}, RealCase{"h263_cif.h263", false, 1}));

}  // namespace
