// The outside-lookup variant of the video seek calculator on the open-GOP
// H.264 transport stream: a fake host answers from ffprobe's frame table
// with the group holding the frame (its start, a few bytes before it, a
// place inside it); refusals, missing callbacks and records that name no
// place in the source give the base calculator's result.

#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"
#include "tests/analysis/seek/VideoSeek.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace DMX;
using VideoSeek::kFrame;
using VideoSeek::kNone;
using VideoSeek::Oracle;

constexpr const char* kStream = "h264_aac_30s.ts";

// Answers for a media time with the record of the group holding the frame
// shown then: the time of the group's first picture shown, its start
// position moved by offset, the length of its first picture.
class FakeHost : public NavOutsideSeeking {
public:
    explicit FakeHost(const Oracle& oracle) : oracle_(oracle) {}

    bool HasPositionCallbacks() const override { return answer != E_FAIL; }
    HRESULT LookupPosition(int64_t time, uint8_t* record) override {
        ++calls;
        if (answer != S_OK) {
            return answer;
        }
        const int group = oracle_.GroupOf(oracle_.AtTime(time + oracle_.firstPts));
        NavLookupRecord r = Record(group);
        if (position != kNone) r.position = position;
        if (length != kNone) r.length = length;
        std::memcpy(record + 8, &r.time, 8);
        std::memcpy(record + 24, &r.position, 8);
        std::memcpy(record + 32, &r.length, 8);
        return S_OK;
    }
    int64_t GetExternalDuration() override { return kNone; }

    NavLookupRecord Record(int group) const {
        NavLookupRecord r;
        r.time = oracle_.decode[oracle_.DisplayOrder(group).front()].pts - oracle_.firstPts;
        r.position = oracle_.GroupStart(group) + offset;
        r.length = oracle_.decode[oracle_.groups[group].front()].size;
        return r;
    }

    HRESULT answer = S_OK;
    int64_t offset = 0;
    // Fixed record fields, kNone: from the frame table.
    int64_t position = kNone;
    int64_t length = kNone;
    int calls = 0;

private:
    const Oracle& oracle_;
};

using Lookup = VideoSeek::Stream<NavGopH264, NavScanerCalculatorVideoBaseSpecial>;

void ExpectLandsOn(const SRSeekResult& r, const Oracle& o, int frame, const std::string& what) {
    SCOPED_TRACE(what);
    const VideoSeek::Expected e = VideoSeek::ExpectFor(o, frame);
    EXPECT_EQ(r.startPosition, e.startPosition);
    EXPECT_EQ(r.targetPosition, e.targetPosition);
    EXPECT_EQ(r.targetTime, e.targetTime);
    std::vector<std::pair<int64_t, int64_t>> list;
    for (const Naw_SEEK_POSITION& p : r.seekPositions) list.emplace_back(p.position, p.time);
    EXPECT_EQ(list, e.list);
}

// Stream times of the targets.
std::vector<std::pair<std::string, int64_t>> Targets(const Oracle& o) {
    const int last = static_cast<int>(o.groups.size()) - 1;
    return {
        {"group 4's first picture shown", o.decode[o.DisplayOrder(4).front()].pts},
        {"group 6's I picture", o.decode[o.groups[6].front()].pts},
        {"middle of group 9", o.decode[o.DisplayOrder(9)[5]].pts + kFrame / 2},
        {"the last picture", o.decode[o.DisplayOrder(last).back()].pts},
    };
}

TEST(NavScanerCalculatorVideoLookup, TheHostsPositionLandsOnTheGroupHoldingTheFrame) {
    const Oracle o(kStream, true);
    const struct {
        const char* what;
        int64_t offset;
    } places[] = {{"at the group start", 0}, {"a few bytes before it", -8}, {"inside the group", 100}};
    for (const bool whole : {true, false}) {
        for (const auto& place : places) {
            FakeHost host(o);
            host.offset = place.offset;
            Lookup s(kStream, whole, &host);
            s.SetProgramStart(o.firstPts);
            for (const auto& [what, t] : Targets(o)) {
                const std::string trace = what + ", host " + place.what + (whole ? " (whole)" : " (analysis)");
                int rounds = 0;
                const int calls = host.calls;
                ASSERT_EQ(s.SeekTime(t - o.firstPts, rounds), S_OK) << trace;
                EXPECT_GT(host.calls, calls) << trace;
                ExpectLandsOn(s.Result(), o, o.AtTime(t), trace);
            }
        }
    }
}

TEST(NavScanerCalculatorVideoLookup, NoAnswerGivesTheBaseResult) {
    const Oracle o(kStream, true);
    const auto length = static_cast<int64_t>(TestData::ReadFile(kStream).size());
    const struct {
        const char* what;
        HRESULT answer;
        int64_t position;
        int64_t length;
    } cases[] = {
        {"the host declines", S_FALSE, kNone, kNone},
        {"a callback is missing", E_FAIL, kNone, kNone},
        {"a negative position", S_OK, -1, kNone},
        {"a position at the source's end", S_OK, length, kNone},
        {"a position past it", S_OK, length + 1'000'000, kNone},
        {"a negative length", S_OK, kNone, -5},
    };
    for (const auto& c : cases) {
        FakeHost host(o);
        host.answer = c.answer;
        host.position = c.position;
        host.length = c.length;
        Lookup s(kStream, false, &host);
        s.SetProgramStart(o.firstPts);
        for (const auto& [what, t] : Targets(o)) {
            int rounds = 0;
            ASSERT_EQ(s.SeekTime(t - o.firstPts, rounds), S_OK) << c.what << ", " << what;
            ExpectLandsOn(s.Result(), o, o.AtTime(t), std::string(c.what) + ", " + what);
        }
        EXPECT_GT(host.calls, 0) << c.what;
    }
}

TEST(NavScanerCalculatorVideoLookup, AnUnknownTargetTimeAsksNoHost) {
    const Oracle o(kStream, true);
    FakeHost host(o);
    Lookup s(kStream, true, &host);
    s.SetProgramStart(o.firstPts);
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = kNone;
    target.bytePosition = o.GroupStart(5) + 200;
    int rounds = 0;
    ASSERT_EQ(s.Seek(target, rounds), S_OK);
    EXPECT_EQ(s.calculator->GetTarget().time, kNone);
    EXPECT_EQ(host.calls, 0);
    // With no time the byte form decides, as for the base calculator.
    VideoSeek::Stream<NavGopH264> base(kStream, true);
    base.SetProgramStart(o.firstPts);
    ASSERT_EQ(base.Seek(target, rounds), S_OK);
    EXPECT_EQ(s.Result().startPosition, base.Result().startPosition);
    EXPECT_EQ(s.Result().targetPosition, base.Result().targetPosition);
    EXPECT_EQ(s.Result().seekPositions.size(), base.Result().seekPositions.size());
    EXPECT_NE(base.Result().startPosition, kNone);
}

TEST(NavScanerCalculatorVideoLookup, AHostPositionSeveralGroupsOnMovesForwardGroupByGroup) {
    const Oracle o(kStream, true);
    FakeHost host(o);
    Lookup s(kStream, true, &host);
    s.SetProgramStart(o.firstPts);
    // (From before, a position a few bytes before a group start lies in the
    // group before it; the half-frame allowance applies from after.)
    for (const int64_t offset : {int64_t{0}, int64_t{100}}) {
        host.offset = offset;
        const int64_t t = o.decode[o.groups[8][3]].pts;
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = t - o.firstPts;
        s.stream->ResetSeekResult();
        s.calculator->SetSeekPosition(target);
        auto x = s.stream->units.lower_bound(o.GroupStart(2));
        const int builds = s.calculator->builds;
        ASSERT_EQ(s.calculator->SeekGopFromLookup(x, host.Record(8)), S_OK) << offset;
        EXPECT_GE(s.calculator->builds - builds, 6) << "one group at a time";
        ExpectLandsOn(s.Result(), o, o.AtTime(t), "from group 2 to group 8, offset " + std::to_string(offset));
    }
}

TEST(NavScanerCalculatorVideoLookup, ReverseStepsAskNoHost) {
    const Oracle o(kStream, true);
    FakeHost host(o);
    Lookup s(kStream, true, &host);
    s.SetProgramStart(o.firstPts);
    int rounds = 0;
    ASSERT_EQ(s.SeekTime(o.decode[o.groups[10].front()].pts - o.firstPts, rounds), S_OK);
    ASSERT_EQ(s.Result().groupStartPosition, o.GroupStart(10));
    const int calls = host.calls;
    // The sought group first (the seek reset the calculator), then back.
    for (int k = 10; k >= 7; --k) {
        ASSERT_EQ(s.Step(rounds), S_OK);
        EXPECT_EQ(s.Result().groupStartPosition, o.GroupStart(k));
    }
    EXPECT_EQ(host.calls, calls);
}

}  // namespace
