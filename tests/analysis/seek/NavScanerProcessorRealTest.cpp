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

enum class Codec { Mpeg, H264, Mpeg4, H263 };

struct RealCase {
    const char* name;
    Codec codec;
    uint8_t sliceTest;
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name << " slice test " << int{c.sliceTest}; }

bool IsMpeg4Lead(uint8_t code) { return code == 0xB0 || code == 0xB5 || code <= 0x1F; }

// ffprobe's frame table read as the codec's calculator reads the stream:
// MPEG-4 lists no picture with the group before, and its pictures start at
// the video object layer, not at the visual object headers before it that
// open ffprobe's packet.
Oracle OracleFor(const RealCase& c) {
    Oracle o(c.name, c.codec == Codec::H264);
    if (c.codec == Codec::Mpeg4) {
        o.listsPrevious = false;
        o.SkipLeading(TestData::ReadFile(c.name), IsMpeg4Lead);
    }
    return o;
}

// Only MPEG video's first group starts at byte 0 whatever lies before it.
bool FirstAtZero(const RealCase& c) { return c.codec == Codec::Mpeg; }

// A byte target with its other forms at the leader's frame duration and the
// source's bit rate.
DMX::NavSeekPosition AtByte(ScanSource& source, int64_t position) {
    DMX::NavSeekPosition target;
    target.unit = DMX::NavTimeUnit_Byte;
    target.bytePosition = position;
    target.ConvertUnits(source.Leader()->GetFrameDuration(), source.Settings().bitRate);
    return target;
}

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
    auto list = List(r);
    // Without placed pictures the oracle cannot tell which earlier pictures
    // share the group's first packet: their hidden entries are not compared.
    if (!o.positionsKnown && (e.list.empty() || e.list.front().second != VideoSeek::kHidden)) {
        while (!list.empty() && list.front().second == VideoSeek::kHidden) list.erase(list.begin());
    }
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
    const Oracle o = OracleFor(c);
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
            ExpectLeader(source, o, o.AtTime(std::max(pts, start)), FirstAtZero(c));
        } else {
            // A bare stream seeks by position: the group at the target's
            // byte form, the picture its frame form gives in that group; a
            // byte target, the last picture starting at or before it.
            ASSERT_EQ(method, DMX::NavSeekMethod_Position);
            ExpectLeader(source, o,
                         o.AtFrameByPosition(target.bytePosition, target.frameNumber, target.bytesPerFrame,
                                             FirstAtZero(c)),
                         FirstAtZero(c));
            ASSERT_EQ(source.Seek(AtByte(source, target.bytePosition)), S_OK);
            ExpectLeader(source, o, o.AtByte(target.bytePosition), FirstAtZero(c));
        }
    }
}

// A byte seek near the end of the file lands in the group holding that
// byte (the last one): on its last picture starting at or before the byte,
// from the group before when that picture needs it.
TEST_P(ScanProcessorReal, ByteSeeksAtTheEndLandInTheLastGroup) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    const int last = static_cast<int>(o.groups.size()) - 1;
    ASSERT_GE(last, 0);
    if (!o.positionsKnown || o.GroupStart(last) == kNone) GTEST_SKIP() << "picture positions unknown";
    ScanSource source(c.name);
    ASSERT_NE(source.Leader(), nullptr);
    source.Settings().h264SliceTest = c.sliceTest;
    const int64_t end = source.Length();
    for (const int64_t b : {end - 1, end - 2048, (o.GroupStart(last) + end) / 2, o.GroupStart(last)}) {
        SCOPED_TRACE(testing::Message() << "byte " << b << " of " << end);
        ASSERT_EQ(source.Seek(AtByte(source, b)), S_OK);
        ExpectLeader(source, o, o.AtByte(b), FirstAtZero(c));
        const int64_t group = source.Leader()->seekResult.groupStartPosition;
        EXPECT_TRUE(group == o.GroupStart(last) || group == o.GroupStart(std::max(last - 1, 0))) << group;
    }
}

// A program stream's pack can end one group and begin the next. A seek to a
// leading B picture of such a group, in a fresh source (what the seek reads
// begins at that pack), starts with the group before (the one whose units
// lie in the same pack): the B picture needs it.
TEST_P(ScanProcessorReal, LeadingPicturesOfASharedPackStartWithTheGroupBefore) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    std::vector<int> frames;
    for (int g = 1; g + 1 < static_cast<int>(o.groups.size()); ++g) {
        const int leading = o.DisplayOrder(g).front();
        if (o.SharedBefore(g) > 0 && o.NeedsPrevious(leading)) frames.push_back(leading);
    }
    if (frames.empty()) GTEST_SKIP() << "no group shares its first packet";
    for (const int frame : frames) {
        SCOPED_TRACE(testing::Message() << "leading picture " << frame << " of group " << o.GroupOf(frame));
        ScanSource source(c.name);
        ASSERT_NE(source.Leader(), nullptr);
        source.Settings().h264SliceTest = c.sliceTest;
        ASSERT_TRUE(source.Multiplex());
        ASSERT_EQ(source.Seek(source.AtTime(o.decode[frame].pts - source.ProgramStart())), S_OK);
        ExpectLeader(source, o, frame, FirstAtZero(c));
    }
}

// Reverse play from the end: each step lists the group before, the first
// one twice, then the start of the file stops it; the method stays.
TEST_P(ScanProcessorReal, ReverseStepsWalkBackGroupByGroup) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    ScanSource source(c.name);
    ASSERT_NE(source.Leader(), nullptr);
    source.Settings().h264SliceTest = c.sliceTest;
    const uint32_t method = source.Settings().seekMethod;
    const int n = static_cast<int>(o.groups.size());
    const DMX::SRSeekResult& r = source.Leader()->seekResult;
    // A bare stream seeks by position at the target's byte form, which only
    // past the end surely lies in the last group.
    const int64_t beyond = source.Multiplex() ? 0 : 100'000'000;
    ASSERT_EQ(source.Seek(source.AtTime(o.decode[o.DisplayOrder(n - 1).back()].pts + beyond)), S_OK);
    // Where every group start is known (a program stream's from the
    // walker's placed pictures) each step starts exactly at its group.
    const auto groupStart = [&](int k) {
        if (!o.positionsKnown) return kNone;
        return k == 0 && FirstAtZero(c) ? 0 : o.GroupStart(k);
    };
    if (o.positionsKnown) {
        EXPECT_EQ(r.groupStartPosition, groupStart(n - 1));
    }
    int64_t before = r.groupStartPosition;
    if (o.positionsKnown) {
        for (int k = n - 2; k >= 0; --k) {
            SCOPED_TRACE("step to group " + std::to_string(k));
            ASSERT_EQ(source.Step(), S_OK);
            EXPECT_EQ(r.groupStartPosition, groupStart(k));
            EXPECT_EQ(r.stepping, 0);
        }
        before = r.groupStartPosition;
    } else {
        // Each step starts no later than the last (a pack of short groups
        // can hold the start of two), down to the first group.
        const int64_t first = FirstAtZero(c) ? 0 : o.GroupStart(0);
        ASSERT_NE(first, kNone);
        int steps = 0;
        for (; steps < n && before != first; ++steps) {
            ASSERT_EQ(source.Step(), S_OK);
            EXPECT_LE(r.groupStartPosition, before);
            before = r.groupStartPosition;
        }
        EXPECT_EQ(before, first);
        EXPECT_EQ(steps, n - 1);
    }
    ASSERT_EQ(source.Step(), S_OK);
    EXPECT_EQ(r.groupStartPosition, before);
    EXPECT_EQ(r.stepping, 1);
    EXPECT_EQ(source.Step(), VFW_E_NOT_FOUND);
    EXPECT_EQ(source.Settings().seekMethod, method);
    // A seek after it still searches by the method the source opened with.
    ASSERT_EQ(source.Seek(source.AtTime(0)), S_OK);
    EXPECT_EQ(source.Settings().seekMethod, method);
    EXPECT_EQ(source.Settings().nextGroupStepping, 0);
}

// One reverse step as the delivery sees it: where it reads and what it lists.
struct StepSeen {
    int64_t groupStart;
    int64_t start;
    int64_t end;
    std::vector<std::pair<int64_t, int64_t>> list;
    bool operator==(const StepSeen&) const = default;
};

// Sought to the last picture (by time; by its last byte: the last group
// whatever the times say), then stepped back until the steps end (at most
// limit steps), the parser's reads at most readSize each.
std::vector<StepSeen> WalkBack(const RealCase& c, uint32_t readSize, size_t limit, bool byLastByte = false) {
    const Oracle o = OracleFor(c);
    ScanSource source(c.name);
    source.Settings().h264SliceTest = c.sliceTest;
    source.Parser().SetReadSize(readSize);
    std::vector<StepSeen> steps;
    const int n = static_cast<int>(o.groups.size());
    const int64_t beyond = source.Multiplex() ? 0 : 100'000'000;
    const DMX::NavSeekPosition target = byLastByte
                                            ? AtByte(source, source.Length() - 1)
                                            : source.AtTime(o.decode[o.DisplayOrder(n - 1).back()].pts + beyond);
    if (source.Seek(target) != S_OK) return steps;
    const DMX::SRSeekResult& r = source.Leader()->seekResult;
    while (steps.size() < limit && source.Step() == S_OK) {
        steps.push_back({r.groupStartPosition, r.startPosition, r.endPosition, List(r)});
    }
    EXPECT_EQ(source.Parser().GetReadSize(), readSize);
    return steps;
}

// However small the parser's reads, the walk back is the same: each step
// another group further back (two can start in one program stream pack),
// every group before the sought one where ffprobe gives the positions, then
// the first again; the same ranges and lists at every read size.
TEST_P(ScanProcessorReal, ReverseStepsAreTheSameAtEveryReadSize) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    const size_t n = o.groups.size();
    if (n < 2) GTEST_SKIP() << "needs two groups";
    const std::vector<StepSeen> full = WalkBack(c, 0x10000, n + 2);
    ASSERT_GE(full.size(), 2u);
    if (o.positionsKnown) {
        ASSERT_EQ(full.size(), n);
    }
    for (size_t j = 1; j + 1 < full.size(); ++j) {
        EXPECT_LE(full[j].groupStart, full[j - 1].groupStart) << "step " << j;
        EXPECT_NE(full[j].list, full[j - 1].list) << "step " << j;
    }
    const StepSeen& first = full[full.size() - 2];
    EXPECT_EQ(full.back().groupStart, first.groupStart);
    EXPECT_EQ(full.back().end, first.end);
    EXPECT_EQ(full.back().list.size(), first.list.size());
    for (const uint32_t size : {0x1000u, 0x2000u, 0x4000u}) {
        SCOPED_TRACE(testing::Message() << "reads of " << size);
        const std::vector<StepSeen> steps = WalkBack(c, size, n + 2);
        ASSERT_EQ(steps.size(), full.size());
        for (size_t j = 0; j < steps.size(); ++j) {
            EXPECT_EQ(steps[j], full[j]) << "step " << j << " at " << steps[j].groupStart << " against "
                                         << full[j].groupStart;
        }
    }
}

// Groups of six pictures, each shorter than 3 KB: a reverse step visits
// every one, in the TS at ffprobe's group starts, in the PS (the same
// encode) with the TS's lists' times, at every read size.
TEST(ScanProcessorShortGroups, EveryGroupIsSteppedTo) {
    const RealCase ts{"mpeg2_short_gop.ts", Codec::Mpeg, 1};
    const RealCase ps{"mpeg2_short_gop.vob", Codec::Mpeg, 1};
    const Oracle o = OracleFor(ts);
    const int n = static_cast<int>(o.groups.size());
    ASSERT_GT(n, 10);
    for (int k = 0; k + 1 < n; ++k) ASSERT_LT(o.GroupStart(k + 1) - o.GroupStart(k), 5000);
    for (const uint32_t size : {0x1000u, 0x10000u}) {
        SCOPED_TRACE(testing::Message() << "reads of " << size);
        const std::vector<StepSeen> tsSteps = WalkBack(ts, size, n + 2, true);
        ASSERT_EQ(tsSteps.size(), static_cast<size_t>(n));
        for (int j = 0; j + 1 < n; ++j) {
            EXPECT_EQ(tsSteps[j].groupStart, j == n - 2 ? 0 : o.GroupStart(n - 2 - j)) << "step " << j;
        }
        EXPECT_EQ(tsSteps.back().groupStart, 0);
        const std::vector<StepSeen> psSteps = WalkBack(ps, size, n + 2, true);
        ASSERT_EQ(psSteps.size(), tsSteps.size());
        for (size_t j = 0; j < psSteps.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "step " << j);
            ASSERT_EQ(psSteps[j].list.size(), tsSteps[j].list.size());
            for (size_t i = 0; i < psSteps[j].list.size(); ++i) {
                EXPECT_EQ(psSteps[j].list[i].second, tsSteps[j].list[i].second) << i;
            }
        }
    }
}

// Short groups in a program stream: a pack can hold a whole group, whose
// pictures then carry no timestamp. A time seek to every picture lands on it
// with the TS's list (the same encode), hidden entries aside.
TEST(ScanProcessorShortGroups, EveryPictureIsSoughtByTimeAsInTheTs) {
    const Oracle o = OracleFor(RealCase{"mpeg2_short_gop.ts", Codec::Mpeg, 1});
    ScanSource ts("mpeg2_short_gop.ts");
    ScanSource ps("mpeg2_short_gop.vob");
    ASSERT_NE(ts.Leader(), nullptr);
    ASSERT_NE(ps.Leader(), nullptr);
    const auto shown = [](const DMX::SRSeekResult& r) {
        std::vector<int64_t> times;
        for (const auto& [position, time] : List(r)) {
            if (time != VideoSeek::kHidden) times.push_back(time);
        }
        return times;
    };
    const Oracle p = OracleFor(RealCase{"mpeg2_short_gop.vob", Codec::Mpeg, 1});
    ASSERT_EQ(p.decode.size(), o.decode.size());
    for (size_t i = 0; i < o.decode.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i << " " << p.decode[i].type << " at " << p.decode[i].pts);
        ASSERT_EQ(ts.Seek(ts.AtTime(o.decode[i].pts - ts.ProgramStart())), S_OK);
        ASSERT_EQ(ps.Seek(ps.AtTime(p.decode[i].pts - ps.ProgramStart())), S_OK);
        const DMX::SRSeekResult& a = ts.Leader()->seekResult;
        const DMX::SRSeekResult& b = ps.Leader()->seekResult;
        EXPECT_EQ(a.targetTime, o.decode[i].pts);
        EXPECT_EQ(b.targetTime, p.decode[i].pts);
        EXPECT_EQ(shown(b), shown(a));
    }
}

// Seek and step at once: the step plays the seek's group, not one before
// it nor where earlier steps had got to.
TEST_P(ScanProcessorReal, SeekAndStepStepsFromTheSeeksGroup) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    const int n = static_cast<int>(o.groups.size());
    if (n < 3) GTEST_SKIP() << "needs three groups";
    ScanSource source(c.name);
    source.Settings().h264SliceTest = c.sliceTest;
    ASSERT_EQ(source.Seek(source.AtTime(o.decode[o.DisplayOrder(n - 1).back()].pts)), S_OK);
    ASSERT_EQ(source.Step(), S_OK);
    // A bare stream's time target lies where its byte form falls: group 2
    // is sought by its first byte there.
    const DMX::NavSeekPosition target = source.Multiplex()
                                            ? source.AtTime(o.decode[o.groups[2].front()].pts - source.ProgramStart())
                                            : AtByte(source, o.GroupStart(2));
    ASSERT_EQ(source.Seek(target), S_OK);
    const int64_t groupTwo = source.Leader()->seekResult.groupStartPosition;
    ASSERT_EQ(source.Step(), S_OK);
    ASSERT_LT(source.Leader()->seekResult.groupStartPosition, groupTwo);
    ASSERT_EQ(source.Step(), S_OK);
    ASSERT_EQ(source.SeekAndStep(target), S_OK);
    EXPECT_EQ(source.Leader()->seekResult.groupStartPosition, groupTwo);
    EXPECT_EQ(source.Leader()->seekResult.stepping, 0);
    // The next step goes back from it.
    ASSERT_EQ(source.Step(), S_OK);
    EXPECT_LT(source.Leader()->seekResult.groupStartPosition, groupTwo);
}

INSTANTIATE_TEST_SUITE_P(Streams, ScanProcessorReal,
                         testing::Values(RealCase{"mpeg2_mp2_30s.ts", Codec::Mpeg, 1},
                                         RealCase{"mpeg2_mp2_30s.vob", Codec::Mpeg, 1},
                                         RealCase{"mpeg2_short_gop.ts", Codec::Mpeg, 1},
                                         RealCase{"mpeg2_short_gop.vob", Codec::Mpeg, 1},
                                         RealCase{"mpeg1_mp2.mpg", Codec::Mpeg, 1},
                                         RealCase{"h264_aac_30s.ts", Codec::H264, 1},
                                         RealCase{"h264_aac.ts", Codec::H264, 1},
                                         RealCase{"h263_cif.h263", Codec::H263, 1},
                                         RealCase{"mpeg4_bf2.m4v", Codec::Mpeg4, 1},
                                         RealCase{"mpeg4_mp2.vob", Codec::Mpeg4, 1}));

}  // namespace

namespace {

// With the slice test off only IDR slices start a group; the H.264 stream
// has one IDR picture, its first: every seek backs up to it and lists every
// picture from there up to the end of the file's one group, the target
// picture still the one ffprobe shows at the time; a reverse step finds no
// group before it.
TEST(ScanProcessorH264SliceTestOff, EverySeekBacksUpToTheIdr) {
    const char* name = "h264_aac_30s.ts";
    const Oracle o(name, true);
    ScanSource source(name);
    ASSERT_NE(source.Leader(), nullptr);
    source.Settings().h264SliceTest = 0;
    const DMX::SRSeekResult& r = source.Leader()->seekResult;
    const int64_t idr = o.GroupStart(0);
    const int last = static_cast<int>(o.groups.size()) - 1;
    ASSERT_GT(last, 8);
    for (const int64_t pts : {o.firstPts, o.decode[o.groups[3].front()].pts,
                              o.decode[o.DisplayOrder(5)[6]].pts + VideoSeek::kFrame / 2,
                              o.decode[o.DisplayOrder(last).back()].pts}) {
        SCOPED_TRACE(pts);
        ASSERT_EQ(source.Seek(source.AtTime(pts - source.ProgramStart())), S_OK);
        EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_Timestamps);
        const VideoSeek::Frame& target = o.decode[o.AtTime(pts)];
        EXPECT_EQ(r.targetPosition, target.pos);
        EXPECT_EQ(r.targetTime, target.pts);
        EXPECT_EQ(r.startPosition, idr);
        EXPECT_EQ(r.groupStartPosition, idr);
        const auto list = List(r);
        ASSERT_EQ(list.size(), o.decode.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].first, o.decode[i].pos) << i;
        }
    }
    ASSERT_EQ(source.Step(), S_OK);
    EXPECT_EQ(r.groupStartPosition, idr);
    EXPECT_EQ(r.stepping, 1);
    EXPECT_EQ(source.Step(), VFW_E_NOT_FOUND);
    EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_Timestamps);
}

struct FollowCase {
    const char* name;
    int audioIndex;  // ffprobe's index of the stream checked
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class ScanProcessorFollowers : public testing::TestWithParam<FollowCase> {};

// A stream known by its PES packets restarts at its last packet whose time is
// at or before the leader's target time.
TEST_P(ScanProcessorFollowers, RestartAtTheLastPacketAtOrBeforeTheTargetTime) {
    const FollowCase& c = GetParam();
    ScanSource source(c.name, {}, true);
    const std::vector<PesScan::Packet> packets = PesScan::ProbePackets(c.name, c.audioIndex);
    ASSERT_GT(packets.size(), 10u);
    DMX::SRStream* audio = nullptr;
    for (DMX::SRStream* s : source.Streams()) {
        if (!s->streamId.IsVideo()) audio = s;
    }
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(source.Leader(), nullptr);
    for (const int64_t t : {int64_t{0}, int64_t{30'000'000}, int64_t{121'000'000}, int64_t{190'000'000}}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(source.Seek(source.AtTime(t)), S_OK);
        const int64_t time = source.Leader()->seekResult.targetTime;
        ASSERT_NE(time, kNone);
        int64_t expected = packets.front().position;
        for (const PesScan::Packet& p : packets) {
            if (p.time <= time) expected = std::max(expected, p.position);
        }
        EXPECT_EQ(audio->seekResult.startPosition, expected);
    }
}

// Without video the first stream leads: SMPTE 302M audio, known by its PES
// packets, restarts at its last packet whose time is at or before the
// target time.
TEST(ScanProcessorNoVideo, TheOneStreamLeadsFromItsLastPacketAtOrBeforeTheTarget) {
    const char* name = "s302m.ts";
    ScanSource source(name);
    ASSERT_EQ(source.Leader(), nullptr);
    const std::vector<DMX::SRStream*> streams = source.Streams();
    ASSERT_EQ(streams.size(), 1u);
    const DMX::SRStream* only = streams.front();
    const std::vector<PesScan::Packet> packets = PesScan::ProbePackets(name, 0);
    ASSERT_GT(packets.size(), 10u);
    ASSERT_NE(only->program, nullptr);
    const int64_t start = only->program->startTime;
    ASSERT_EQ(start, packets.front().time);
    const int64_t span = packets.back().time - start;
    for (const int64_t t : {int64_t{0}, span / 3, span / 2 + 10'000, span - 1, span}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(source.Seek(source.AtTime(t)), S_OK);
        int64_t expected = packets.front().position;
        for (const PesScan::Packet& p : packets) {
            if (p.time <= start + t) expected = std::max(expected, p.position);
        }
        EXPECT_EQ(only->seekResult.startPosition, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ScanProcessorFollowers,
                         testing::Values(FollowCase{"mpeg2_mp2_30s.ts", 1},
                                         FollowCase{"mpeg2_mp2_30s.vob", 1}));

}  // namespace

namespace {

class ScanProcessorDiscontinuity : public testing::TestWithParam<RealCase> {};

void ExpectSameResult(const DMX::SRSeekResult& r, const DMX::SRSeekResult& e) {
    EXPECT_EQ(r.startPosition, e.startPosition);
    EXPECT_EQ(r.targetPosition, e.targetPosition);
    EXPECT_EQ(r.targetTime, e.targetTime);
    EXPECT_EQ(List(r), List(e));
}

// Two halves whose first one's timestamps lie 20 s later: a seek by time
// finds the step back, drops the method to 0 and starts over by position at
// the target's byte form, as a seek by position from the start gives it;
// later seeks stay by position.
TEST_P(ScanProcessorDiscontinuity, ATimeSeekFallsBackToThePositionResult) {
    const RealCase& c = GetParam();
    const Oracle o = OracleFor(c);
    ScanSource source(c.name);
    ScanSource byPosition(c.name);
    ASSERT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_Timestamps);
    byPosition.Settings().seekMethod = DMX::NavSeekMethod_Position;
    for (const int64_t t : {int64_t{30'000'000}, int64_t{1'000'000}, int64_t{90'000'000}}) {
        SCOPED_TRACE(t);
        const DMX::NavSeekPosition target = source.AtTime(t);
        ASSERT_NE(target.bytePosition, kNone);
        ASSERT_EQ(source.Seek(target), S_OK);
        EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_Position);
        ASSERT_EQ(byPosition.Seek(target), S_OK);
        ExpectSameResult(source.Leader()->seekResult, byPosition.Leader()->seekResult);
        ExpectLeader(source, o,
                     o.AtFrameByPosition(target.bytePosition, target.frameNumber, target.bytesPerFrame, FirstAtZero(c)),
                     FirstAtZero(c));
    }
    // Always-PTS navigation with usable timestamps: the seek searches by
    // time first, falls back the same way, and leaves the method at 1.
    source.Settings().alwaysPTSNavigation = 1;
    const DMX::NavSeekPosition target = source.AtTime(60'000'000);
    ASSERT_EQ(source.Seek(target), S_OK);
    EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_Timestamps);
    ASSERT_EQ(byPosition.Seek(target), S_OK);
    ExpectSameResult(source.Leader()->seekResult, byPosition.Leader()->seekResult);
}

INSTANTIATE_TEST_SUITE_P(Streams, ScanProcessorDiscontinuity,
                         testing::Values(RealCase{"mpeg2_mp2_disc.ts", Codec::Mpeg, 1},
                                         RealCase{"h264_aac_disc.ts", Codec::H264, 1}));

}  // namespace

namespace {

// The calculators' windows follow the bit rate: below 8 or 200 bit/s they
// shrink to nothing, at 40 Mbit/s they are wide. Either way the scan ends on
// the same groups, and the round guard does not cut a long scan short.
TEST(ScanProcessorBitRates, TinyAndWideWindowsFindTheSameGroups) {
    const char* name = "mpeg2_mp2_30s.ts";
    const Oracle o(name, false);
    for (const uint32_t rate : {0u, 7u, 150u, 40'000'000u}) {
        SCOPED_TRACE(rate);
        ScanSource source(name);
        const uint32_t opened = source.Settings().bitRate;
        source.Settings().bitRate = rate;
        for (const int pick : {5, 40}) {
            const int64_t pts = o.decode[o.groups[pick].front()].pts;
            const HRESULT r = source.Seek(source.AtTime(pts - source.ProgramStart()));
            ASSERT_EQ(r, S_OK);
            ExpectLeader(source, o, o.AtTime(pts), true);
        }
        source.Settings().bitRate = opened;
    }
}

}  // namespace

namespace {

class ScanProcessorTimeCodes : public testing::TestWithParam<const char*> {};

// Bare MPEG video whose bit-rate estimate agrees with its time codes seeks
// by them: target 0 takes the first group, a time past the last group's
// running time the last group.
TEST_P(ScanProcessorTimeCodes, TheEstimateChoosesTimeCodesAndTheEndsHold) {
    const char* name = GetParam();
    const Oracle o(name, false);
    ScanSource source(name);
    ASSERT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_TimeCodes);
    const DMX::SRSeekResult& r = source.Leader()->seekResult;
    ASSERT_EQ(source.Seek(source.AtTime(0)), S_OK);
    EXPECT_EQ(r.startPosition, 0);
    EXPECT_EQ(r.targetPosition, o.decode.front().pos);
    ASSERT_EQ(source.Seek(source.AtTime(3'600'000'000)), S_OK);
    EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_TimeCodes);
    EXPECT_EQ(r.groupStartPosition, o.GroupStart(static_cast<int>(o.groups.size()) - 1));
}

// Between the ends too: the group whose time code holds first GOP time + T,
// the picture shown at T, every picture of the file and half-way between
// two, land on ffprobe's pictures (read in the stream's own time base).
TEST_P(ScanProcessorTimeCodes, EveryPictureLandsOnFfprobesFrame) {
    const char* name = GetParam();
    const Oracle o(name, false);
    ScanSource source(name);
    const int count = static_cast<int>(o.decode.size());
    for (int d = 0; d < count; ++d) {
        for (const int64_t offset : {int64_t{0}, VideoSeek::kFrame / 2}) {
            SCOPED_TRACE(testing::Message() << "display " << d << " + " << offset);
            const int64_t t = d * VideoSeek::kFrame + offset;
            ASSERT_EQ(source.Seek(source.AtTime(t)), S_OK);
            EXPECT_EQ(source.Settings().seekMethod, DMX::NavSeekMethod_TimeCodes);
            ExpectLeader(source, o, o.AtTime(o.firstPts + t), true);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ScanProcessorTimeCodes,
                         testing::Values("mpeg2_g12_bf2.m2v", "mpeg2_timecode_10s.m2v"));

}  // namespace
