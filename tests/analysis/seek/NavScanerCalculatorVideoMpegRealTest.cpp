// The MPEG-1/2 video seek calculator by timestamps and by byte position on
// real open-GOP MPEG-2 streams (transport and program stream), with the
// stream record's own scanner, told by the navigation parser over the file,
// recording either the whole file or the analysis passes plus every window
// asked for, against ffprobe's frame
// table. The first group reads from byte 0.

#include "analysis/NavScanerH264.h"
#include "analysis/seek/NavScanerCalculatorVideoH264.h"
#include "analysis/seek/NavScanerCalculatorVideoMpeg.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "tests/analysis/VideoUnitFeed.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/analysis/seek/VideoSeek.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace {

using namespace DMX;
using Calc = NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBase<NavGopMpeg>>;
using VideoSeek::kFrame;
using VideoSeek::kNone;
using VideoSeek::Oracle;

// A codec's own stream record (made by the caller, owned by root) with the
// codec's calculator, recording the file as VideoSeek::Prepare does.
template <class Record, class Calculator>
struct RealStream {
    // The order matters: the record joins root before anything else uses it, the calculator reads
    // the units the record collects, and the recorder drives the record's own scanner, so what is
    // parsed from the file lands in those units. Prepare comes last because it records through all
    // of these.
    RealStream(Record* record, const std::string& name, bool wholeFile) : stream(record) {
        root.AddStream(stream);
        stream->intraPictures = 1;
        calc = std::make_unique<Calculator>(stream, &stream->units);
        recorder = std::make_unique<PesScan::Recorder>(*stream->GetScanner(), name);
        VideoSeek::Prepare(root, *recorder, name, wholeFile);
    }
    // The recorder goes first, then the calculator, while the record they point at is still alive.
    // Root owns the record and, being declared first, is destroyed after every other member.
    ~RealStream() {
        recorder.reset();
        calc.reset();
    }
    // One stream serves many targets, so each seek sets the method again, since a calculator can
    // change it during a search, and clears the previous result. The return value is that of the
    // scan loop, and rounds is what the callers sum to learn whether windows were asked for.
    HRESULT Seek(const NavSeekPosition& target, uint32_t method, int& rounds) {
        root.settings.seekMethod = method;
        stream->ResetSeekResult();
        calc->SetSeekPosition(target);
        return PesScan::ScanLeader(*calc, *recorder, root.settings, rounds);
    }

    SRRoot root{nullptr};
    Record* stream = nullptr;
    std::unique_ptr<Calculator> calc;
    std::unique_ptr<PesScan::Recorder> recorder;
};

struct MuxStream : RealStream<SRStreamVES, Calc> {
    MuxStream(const std::string& name, bool wholeFile)
        : RealStream(new SRStreamVES(PesScan::VideoStreamOf(name), 0, static_cast<uint32_t>(kFrame),
                                     SPL_VES::VESStreamDetector()),
                     name, wholeFile) {}
};

struct MuxCase {
    const char* name;
};
// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of its raw bytes.
void PrintTo(const MuxCase& c, std::ostream* os) { *os << c.name; }

class MpegSeekReal : public testing::TestWithParam<MuxCase> {};

TEST_P(MpegSeekReal, TargetsAgainstFfprobe) {
    const MuxCase& c = GetParam();
    const Oracle o(c.name, false);
    // The targets below index groups 3, 4, 5 and 7 directly. More than 8 groups keeps those
    // indices valid and leaves group 7 short of the last one.
    ASSERT_GT(o.groups.size(), 8u);
    struct Target {
        std::string what;
        NavSeekPosition position;
        uint32_t method;
        int frame;
    };
    std::vector<Target> targets;
    // The expected frame is looked up by the absolute timestamp, while the calculator is given
    // media time counted from the first picture: o.firstPts becomes time 0. This matches the
    // program start time set for each stream below.
    const auto time = [&](const std::string& what, int64_t pts) {
        Target t{what, {}, NavSeekMethod_Timestamps, o.AtTime(pts)};
        t.position.unit = NavTimeUnit_MediaTime;
        t.position.time = pts - o.firstPts;
        t.position.bytePosition = kNone;
        targets.push_back(t);
    };
    // Byte targets are file offsets and need no shift. The time is set to kNone so that only the
    // position describes the target.
    const auto byte = [&](const std::string& what, int64_t b) {
        Target t{what, {}, NavSeekMethod_Position, o.AtByte(b)};
        t.position.unit = NavTimeUnit_Byte;
        t.position.bytePosition = b;
        t.position.time = kNone;
        targets.push_back(t);
    };
    const int last = static_cast<int>(o.groups.size()) - 1;
    const std::vector<int> third = o.DisplayOrder(3);
    const std::vector<int> fifth = o.DisplayOrder(5);
    time("time 0", o.firstPts);
    time("display start of group 3 (a leading B picture)", o.decode[third.front()].pts);
    time("group 3's I picture", o.decode[o.groups[3].front()].pts);
    // Half a frame past the seventh picture shown, so the target equals no picture's timestamp.
    time("middle of group 5", o.decode[fifth[6]].pts + kFrame / 2);
    // One time unit before group 5's first shown picture, which puts the target on the far side of
    // the group boundary.
    time("between groups 4 and 5", o.decode[fifth.front()].pts - 1);
    time("the last picture", o.decode[o.DisplayOrder(last).back()].pts);
    // Times are in 100 ns units, so this is 10 seconds after the last picture.
    time("past the end", o.decode[o.DisplayOrder(last).back()].pts + 100'000'000);
    // A program stream's pack can end one group and begin the next: a
    // leading B picture of such a group lists the group before first.
    for (int g = 1; g < last; ++g) {
        if (o.SharedBefore(g) > 0) {
            time("a leading B picture of group " + std::to_string(g) + ", whose first pack ends the group before",
                 o.decode[o.DisplayOrder(g).front()].pts);
        }
    }
    // Byte targets need the frame table to hold file positions. Without them only the time targets
    // run.
    if (o.positionsKnown) {
        byte("byte 0", 0);
        byte("group 4's start", o.GroupStart(4));
        byte("inside group 4", o.decode[o.groups[4][4]].pos + 50);
        // The last byte before group 7, to catch an off-by-one at the boundary.
        byte("group 7's start - 1", o.GroupStart(7) - 1);
    }
    for (bool whole : {true, false}) {
        MuxStream s(c.name, whole);
        s.stream->program->startTime = o.firstPts;
        int asked = 0;
        for (const Target& t : targets) {
            SCOPED_TRACE(t.what + (whole ? " (whole file)" : " (analysis and windows)"));
            int rounds = 0;
            ASSERT_EQ(s.Seek(t.position, t.method, rounds), S_OK);
            asked += rounds;
            // The calculator switches to seeking by position when it meets a discontinuity, so an
            // unchanged method shows that the answer came from the search that was asked for.
            EXPECT_EQ(s.root.settings.seekMethod, t.method);
            const VideoSeek::Expected e = VideoSeek::ExpectFor(o, t.frame);
            const SRSeekResult& r = s.stream->seekResult;
            // The frame table gives the first group the position of its first picture, whereas the
            // calculator reports 0 for it. If both positions were kNone this would be true as
            // well, but the check below is then skipped.
            const bool firstGroup = e.startPosition == o.GroupStart(0);
            if (e.startPosition != kNone) {
                EXPECT_EQ(r.startPosition, firstGroup ? 0 : e.startPosition);
            }
            if (e.targetPosition != kNone) {
                EXPECT_EQ(r.targetPosition, e.targetPosition);
            }
            EXPECT_EQ(r.targetTime, e.targetTime);
            // This must stop the test on a mismatch, because the loop advances an iterator over
            // the result by the length of the expected list.
            ASSERT_EQ(r.seekPositions.size(), e.list.size());
            auto entry = r.seekPositions.begin();
            for (size_t i = 0; i < e.list.size(); ++i, ++entry) {
                if (e.list[i].first != kNone) {
                    EXPECT_EQ(entry->position, e.list[i].first) << i;
                }
                EXPECT_EQ(entry->time, e.list[i].second) << i;
            }
        }
        // Rounds are summed over all targets because windows recorded for one seek can already
        // cover the next, so a single target may ask for nothing. A whole-file recording must
        // never ask; the analysis passes alone must ask at least once.
        EXPECT_EQ(asked > 0, !whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegSeekReal,
                         testing::Values(MuxCase{"mpeg2_mp2_30s.ts"}, MuxCase{"mpeg2_mp2_30s.vob"}));

}  // namespace

// ---- H.264 ----

namespace {

using CalcH264 = NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBase<NavGopH264>>;

// The cast is unchecked, so the caller must pair H with the kind that stores it. The pointer
// refers into a unit of the collection and is valid only as long as that unit; null means no such
// unit was found.
template <class H>
const H* FirstHeader(const NavCollection& units, uint32_t kind) {
    for (const auto& [position, unit] : units) {
        if (unit->kind == kind) {
            return &static_cast<const NavCollectionUnitTemplate<H>*>(unit)->header;
        }
    }
    return nullptr;
}

// The detector's parameter sets: the stream's first ones, as the
// navigation parser tells a scanner of them.
SPL_H264::H264StreamDescriptor FirstParameterSets(const std::string& name) {
    // The record's constructor needs the parameter sets before its own scanner exists, so a
    // temporary scanner collects them here. The collection is declared first and so outlives the
    // scanner and recorder that use it.
    VideoUnitFeed::Units source;
    NavScanerH264 first(PesScan::VideoStreamOf(name), &source);
    PesScan::Recorder head(first, name);
    head.SetPosition(0);
    head.BeginRange(0);
    // ParseNext in the condition does the work. Parsing ends at the first picture parameter set or
    // at the first result other than S_OK, so normally only the head of the file is read.
    while (FirstHeader<SPL_H264::H264HdrPictParSet>(source, NavUnit_H264PictParSet) == nullptr &&
           head.ParseNext() == S_OK) {
    }
    SPL_H264::H264StreamDescriptor detector;
    // The headers are assigned by value, since the units they come from go away with source on
    // return.
    detector.GetSeqParSet() = *FirstHeader<SPL_H264::H264HdrSeqParSet>(source, NavUnit_H264SeqParSet);
    detector.GetPictParSet() = *FirstHeader<SPL_H264::H264HdrPictParSet>(source, NavUnit_H264PictParSet);
    return detector;
}

struct H264Stream : RealStream<SRStreamH264, CalcH264> {
    H264Stream(const std::string& name, bool wholeFile)
        : RealStream(new SRStreamH264(PesScan::VideoStreamOf(name), 0, FirstParameterSets(name)), name, wholeFile) {}
    // This overload hides the base class's Seek, so the call below has to be qualified to reach
    // it.
    HRESULT Seek(int64_t mediaTime, int& rounds) {
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = mediaTime;
        target.bytePosition = kNone;
        return RealStream::Seek(target, NavSeekMethod_Timestamps, rounds);
    }
};

// Both settings must find the same target picture; they differ in where reading starts. With the
// slice test on, the start and the whole list match the groups of the frame table. With it off,
// reading goes back to the start of the first group, even for a target in the last one.
TEST(H264SeekReal, SliceTestOnStartsGroupsAtIntraSlicesOffBacksUpToTheIdr) {
    const char* name = "h264_aac_30s.ts";
    const Oracle o(name, true);
    ASSERT_GT(o.groups.size(), 8u);
    const int last = static_cast<int>(o.groups.size()) - 1;
    // Absolute timestamps, used as they are to look up the expected frame and reduced by
    // o.firstPts for the seek.
    const std::vector<int64_t> times = {
        o.firstPts,
        o.decode[o.DisplayOrder(3).front()].pts,
        o.decode[o.groups[3].front()].pts,
        o.decode[o.DisplayOrder(5)[6]].pts + kFrame / 2,
        o.decode[o.DisplayOrder(last).back()].pts,
        o.decode[o.DisplayOrder(last).back()].pts + 100'000'000,
    };
    for (bool whole : {true, false}) {
        H264Stream s(name, whole);
        s.stream->program->startTime = o.firstPts;
        // Both settings run on the same stream, so the second starts with whatever units the first
        // has already recorded.
        for (uint8_t sliceTest : {1, 0}) {
            s.root.SetH264SliceTest(sliceTest != 0);
            for (int64_t pts : times) {
                // The braces turn the uint8_t into an int, which would otherwise print as a
                // character.
                SCOPED_TRACE(testing::Message() << (whole ? "whole file" : "windows") << ", slice test "
                                                << int{sliceTest} << ", pts " << pts);
                int rounds = 0;
                ASSERT_EQ(s.Seek(pts - o.firstPts, rounds), S_OK);
                EXPECT_EQ(s.root.settings.seekMethod, NavSeekMethod_Timestamps);
                const int frame = o.AtTime(pts);
                const VideoSeek::Expected e = VideoSeek::ExpectFor(o, frame);
                const SRSeekResult& r = s.stream->seekResult;
                EXPECT_EQ(r.targetTime, e.targetTime);
                EXPECT_EQ(r.targetPosition, e.targetPosition);
                if (sliceTest != 0) {
                    EXPECT_EQ(r.startPosition, e.startPosition);
                    ASSERT_EQ(r.seekPositions.size(), e.list.size());
                    auto entry = r.seekPositions.begin();
                    for (size_t i = 0; i < e.list.size(); ++i, ++entry) {
                        EXPECT_EQ(entry->position, e.list[i].first) << i;
                        EXPECT_EQ(entry->time, e.list[i].second) << i;
                    }
                } else {
                    // Only the first picture is an IDR picture.
                    EXPECT_EQ(r.startPosition, o.GroupStart(0));
                    // Only the front entry is compared, because the expected list begins at a
                    // later group for most targets.
                    EXPECT_EQ(r.seekPositions.front().position, o.GroupStart(0));
                }
            }
        }
    }
}

}  // namespace
