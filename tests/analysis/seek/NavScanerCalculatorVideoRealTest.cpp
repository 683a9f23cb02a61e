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

// The name picks the recorded file and its frame table. The flag picks the group type the
// templates run with, and H.264 skips the frame-number target.
struct RealCase {
    const char* name;
    bool h264;
};

// googletest finds this by argument lookup and prints the file name for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// A kNone in the expectation means the frame table does not know that value, so the comparison is
// skipped or loosened rather than failed.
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
        // Where the expected position is unknown, kNone goes in for the actual one too, so
        // comparing the two vectors as a whole still checks the time.
        list.emplace_back(expected[i].first != kNone ? entry->position : kNone, entry->time);
    }
    // The loop above stops at the shorter list, so surplus entries in the result show up only in
    // this size check.
    EXPECT_EQ(r.seekPositions.size(), expected.size());
    EXPECT_EQ(list, expected);
    // The reference is the first picture of the list that carries a
    // timestamp: the group's I picture where every picture has its own
    // packet, else maybe a later one.
    ASSERT_FALSE(e.list.empty());
    if (e.referenceOffset != kNone) {
        EXPECT_EQ(r.referenceOffset, e.referenceOffset);
    } else {
        // With no exact offset known, any time from the expected list is accepted, but a value
        // outside the list still fails.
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
    // The run also expects to find this value in the settings after the seek, so a target that
    // falls back to another method fails.
    uint32_t method = NavSeekMethod_Timestamps;
    int frame = -1;  // decode index of the frame the seek lands on
};

// Builds the targets from the frame table, so the caller must make sure the table has enough
// groups. Groups up to index 6 are indexed here without a check, as is the seventh shown picture
// of group 5.
std::vector<Target> Targets(const Oracle& o, int64_t length) {
    std::vector<Target> targets;
    const auto timeTarget = [&](const std::string& what, int64_t streamTime) {
        Target t;
        t.what = what;
        t.position.unit = NavTimeUnit_MediaTime;
        // The seek takes media time, which counts from the program start. The first timestamp is
        // subtracted here, while the expected frame is looked up with the stream time itself.
        t.position.time = streamTime - o.firstPts;
        // The form not asked for is left unknown, so a seek that reads the wrong field cannot land
        // on the right picture by chance.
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
    // A third of a frame past the second shown picture is still within that picture's display
    // time, so the target matches no timestamp exactly.
    timeTarget("inside group 3's leading B pictures", o.decode[third[1]].pts + kFrame / 3);
    timeTarget("group 3's I picture", o.decode[o.groups[3].front()].pts);
    // One unit before group 5's first shown picture, so rounding up would land in the wrong group.
    timeTarget("between groups 4 and 5", o.decode[fifth.front()].pts - 1);
    timeTarget("middle of group 5", o.decode[fifth[6]].pts + kFrame / 2);
    timeTarget("the last picture", o.decode[last.back()].pts);
    timeTarget("past the end", o.decode[last.back()].pts + 100'000'000);
    // Without byte positions in the table there is no expected frame for a byte target, so just
    // the time targets are run.
    if (!o.positionsKnown) {
        return targets;
    }
    byteTarget("byte 0", 0);
    byteTarget("group 4's start", o.GroupStart(4));
    // Fifty bytes after the start of the fifth picture in decode order, so the target is not on a
    // picture boundary.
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
        // Ten bytes into group 2 is enough for the byte form to select that group. The expected
        // picture is then index 5 in its display order, not in decode order.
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
        // Stops before Targets reads groups by fixed index. The assertion returns from this
        // function, so a short table fails cleanly instead of being read out of range.
        ASSERT_GT(oracle.groups.size(), 8u);
        const auto length = static_cast<int64_t>(TestData::ReadFile(c.name).size());
        for (const bool whole : {true, false}) {
            // One stream object serves the whole list of targets, so each seek starts from the
            // state the one before it left.
            VideoSeek::Stream<G> s(c.name, whole);
            s.SetProgramStart(oracle.firstPts);
            int asked = 0;
            for (const Target& t : Targets(oracle, length)) {
                const std::string what = t.what + (whole ? " (whole file)" : " (analysis and windows)");
                s.method = t.method;
                int rounds = 0;
                ASSERT_EQ(s.Seek(t.position, rounds), S_OK) << what;
                // The calculator can switch the method to positions when it does not accept the
                // timestamps. This check proves the answer came by the method asked for.
                EXPECT_EQ(s.root.settings.seekMethod, t.method) << what;
                ExpectResult(s.Result(), VideoSeek::ExpectFor(oracle, t.frame), what);
                // With everything recorded no window may be asked for, so a round here means the
                // search missed units it already had.
                if (whole) {
                    EXPECT_EQ(rounds, 0) << what;
                }
                asked += rounds;
            }
            if (!whole) {
                // The sum over the targets is checked, not each one, since single targets may be
                // answered from what is recorded. A sum of zero would mean the window path was
                // never run.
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
                         ::testing::Values(RealCase{"mpeg2_mp2_30s.ts", false},
                                           RealCase{"mpeg2_mp2_30s.vob", false},
                                           RealCase{"h264_aac_30s.ts", true}));

}  // namespace

namespace {

struct StepCase {
    const char* name;
    bool h264;
    // True records the whole file up front, false leaves the steps to ask for the windows they
    // need.
    bool whole;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name << (c.whole ? " whole" : " analysis"); }

class VideoStepReal : public ::testing::TestWithParam<StepCase> {
protected:
    // Seeks far past the end so that the last group is the current one and the calculator is
    // freshly reset. It uses EXPECT because the ASSERT macros cannot return from a function with a
    // result.
    template <class G>
    std::unique_ptr<VideoSeek::Stream<G>> SeekToTheEnd(const Oracle& o) {
        auto s = std::make_unique<VideoSeek::Stream<G>>(GetParam().name, GetParam().whole);
        s->SetProgramStart(o.firstPts);
        int rounds = 0;
        // 10 s past the last picture shown.
        const int last = static_cast<int>(o.groups.size()) - 1;
        const int64_t pastTheEnd = o.decode[o.DisplayOrder(last).back()].pts - o.firstPts + 100'000'000;
        EXPECT_EQ(s->SeekTime(pastTheEnd, rounds), S_OK);
        EXPECT_EQ(s->Result().groupStartPosition, o.GroupStart(last));
        return s;
    }

    // Counts pictures times a fixed frame length, so it holds for streams with a constant frame
    // rate.
    static int64_t Duration(const Oracle& o, int group) {
        return static_cast<int64_t>(o.groups[group].size()) * kFrame;
    }
    // (position, clock + display offset in the group) in decode order.
    static std::vector<std::pair<int64_t, int64_t>> Timed(const Oracle& o, int group, int64_t clock) {
        const int64_t first = o.decode[o.DisplayOrder(group).front()].pts;
        std::vector<std::pair<int64_t, int64_t>> list;
        // Offsets count from the first picture shown, not the first decoded. For I B B P with both
        // B pictures shown first and a clock of 0, the times are 2, 0, 1 and 3 frames.
        for (int i : o.groups[group]) list.emplace_back(o.decode[i].pos, clock + o.decode[i].pts - first);
        return list;
    }
    static std::vector<std::pair<int64_t, int64_t>> List(const SRSeekResult& r) {
        std::vector<std::pair<int64_t, int64_t>> list;
        for (const Naw_SEEK_POSITION& p : r.seekPositions) list.emplace_back(p.position, p.time);
        return list;
    }

    // A reverse play after a seek to the last group (the seek resets the
    // calculator): that group first, then each group before it.
    template <class G>
    void StepsWholeGroups() {
        const Oracle o(GetParam().name, GetParam().h264);
        auto s = SeekToTheEnd<G>(o);
        const int n = static_cast<int>(o.groups.size());
        // The test's own model of the step clock. It starts at 0 because the seek reset the
        // calculator, and grows by the duration of each group delivered.
        int64_t clock = 0;
        int rounds = 0;
        for (int k = n - 1; k >= 0; --k) {
            SCOPED_TRACE("step to group " + std::to_string(k));
            ASSERT_EQ(s->Step(rounds), S_OK);
            const SRSeekResult& r = s->Result();
            EXPECT_EQ(r.startPosition, o.GroupStart(k));
            EXPECT_EQ(r.groupStartPosition, o.GroupStart(k));
            std::vector<std::pair<int64_t, int64_t>> list = Timed(o, k, clock);
            // After the first step, a group followed by an open one is
            // listed with that one's pictures up to its last leading B
            // picture (shown after this group's), read up to the picture
            // after them.
            bool withNext = false;
            // The last group has no successor, so the empty vector keeps the loop from indexing
            // past the end.
            for (int i : k + 1 < n ? o.groups[k + 1] : std::vector<int>{}) withNext = withNext || o.NeedsPrevious(i);
            withNext = withNext && k != n - 1;
            if (withNext) {
                // Ends up one past the last picture that needs the previous group. If the next
                // group is 12 (I), 13 and 14 (B) and 15 (P), it becomes 15: three entries are
                // appended and reading ends at picture 15.
                int after = o.groups[k + 1].front() + 1;
                for (int i : o.groups[k + 1]) {
                    if (o.NeedsPrevious(i)) after = i + 1;
                }
                // The next group is shown after this one, so its times start one group duration
                // later than the clock used for this group.
                const auto next = Timed(o, k + 1, clock + Duration(o, k));
                list.insert(list.end(), next.begin(), next.begin() + (after - o.groups[k + 1].front()));
                EXPECT_EQ(r.endPosition, o.decode[after].pos);
            } else if (k + 1 < n) {
                EXPECT_EQ(r.endPosition, o.GroupStart(k + 1));
            }
            EXPECT_EQ(List(r), list);
            clock += Duration(o, k);
            EXPECT_EQ(s->calculator->GetStepClock(), clock);
            EXPECT_EQ(r.stepping, 0);
        }
        // The first group once more, then the end.
        ASSERT_EQ(s->Step(rounds), S_OK);
        EXPECT_EQ(s->Result().groupStartPosition, o.GroupStart(0));
        // The flag was 0 on the steps before and turns 1 on the repeat of the first group, which
        // announces that the next step finds nothing.
        EXPECT_EQ(s->Result().stepping, 1);
        EXPECT_EQ(s->Step(rounds), VFW_E_NOT_FOUND);
    }

    // The number of groups per step is given by the caller as the expected outcome and is not
    // computed from the rate here.
    template <class G>
    void StepsFast(double rate, int groupsPerStep) {
        const Oracle o(GetParam().name, GetParam().h264);
        auto s = SeekToTheEnd<G>(o);
        s->root.settings.fastPlay = 1;
        s->root.settings.playbackRate = rate;
        const int n = static_cast<int>(o.groups.size());
        int64_t clock = 0;
        int rounds = 0;
        // The sought group counts as one of those moved over: with 60 groups and 3 per step, the
        // first step lands on group 57. Leftover groups at the front, too few for a full step, are
        // not checked.
        for (int k = n - groupsPerStep; k >= 0; k -= groupsPerStep) {
            SCOPED_TRACE("fast step to group " + std::to_string(k));
            ASSERT_EQ(s->Step(rounds), S_OK);
            const SRSeekResult& r = s->Result();
            EXPECT_EQ(r.startPosition, o.GroupStart(k));
            // Skipped groups advance the clock as well. Three groups of 5,000,000 bring it to
            // 15,000,000, and the one picture listed is then timed 10,000,000.
            for (int g = k + groupsPerStep - 1; g >= k; --g) clock += Duration(o, g);
            // One picture: the group's first shown, at the clock before the
            // group delivered.
            const int shown = o.DisplayOrder(k).front();
            ASSERT_EQ(r.seekPositions.size(), 1u);
            EXPECT_EQ(r.seekPositions.front().position, o.decode[shown].pos);
            EXPECT_EQ(r.seekPositions.front().time, clock - Duration(o, k));
            EXPECT_EQ(s->calculator->GetStepClock(), clock);
            // Only the first picture in decode order is read.
            const int64_t second = o.decode[o.groups[k][1]].pos;
            if (GetParam().h264) {
                EXPECT_EQ(r.endPosition, second);
            } else {
                // For MPEG-2 the end lies somewhere from the start of the second picture to before
                // the third, so a range is checked and not one position.
                EXPECT_GE(r.endPosition, second);
                EXPECT_LT(r.endPosition, o.decode[o.groups[k][2]].pos);
            }
            EXPECT_EQ(r.referenceOffset, kNone);
        }
    }
};

TEST_P(VideoStepReal, WholeGroupsBackToTheFirstThenNotFound) {
    if (GetParam().h264) {
        StepsWholeGroups<NavGopH264>();
    } else {
        StepsWholeGroups<NavGopMpeg>();
    }
}

TEST_P(VideoStepReal, FastReverseListsOnePicturePerGroup) {
    if (GetParam().h264) {
        StepsFast<NavGopH264>(-8.0, 1);
    } else {
        StepsFast<NavGopMpeg>(-8.0, 1);
    }
}

// The same streams move one group per step at rate -8, so this shows that the step length follows
// the rate.
TEST_P(VideoStepReal, FastReverseAtRateMinus64MovesThreeGroups) {
    if (GetParam().h264) {
        StepsFast<NavGopH264>(-64.0, 3);
    } else {
        StepsFast<NavGopMpeg>(-64.0, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, VideoStepReal,
                         ::testing::Values(StepCase{"mpeg2_mp2_30s.ts", false, true},
                                           StepCase{"mpeg2_mp2_30s.ts", false, false},
                                           StepCase{"h264_aac_30s.ts", true, true},
                                           StepCase{"h264_aac_30s.ts", true, false}));

}  // namespace
