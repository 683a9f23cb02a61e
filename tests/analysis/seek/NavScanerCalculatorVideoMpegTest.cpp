// The MPEG-1/2 video seek calculator: its group rules, discontinuity and
// random-access tests on hand-made collections, and seeks by group time codes
// on real bare streams (ffmpeg's -timecode stream and one starting at
// 00:00:00:00) against the time codes and frame table ffmpeg reports.

#include "analysis/NavScanerVES.h"
#include "analysis/seek/NavScanerCalculatorVideoMpeg.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "tests/analysis/seek/PesScan.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace DMX;
using Calc = NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBase<NavGopMpeg>>;
using CalcSpecial = NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBaseSpecial<NavGopMpeg>>;
using It = NavCollection::iterator;
constexpr int64_t kNone = TimeLine::kNone;
constexpr uint32_t kFrame = 400000;  // 25 frames a second

// Exposes the protected steps.
template <class C>
struct Open : C {
    using C::C;
    using C::scanStart_;
    using C::scanEnd_;
};

SPL::StreamIdentifier VideoId() {
    SPL::StreamIdentifier id;
    id.Set(1, 0xE0, 0, 0, 0);
    return id;
}

// A registry with one MPEG video stream and hand-made units.
struct Fixture {
    Fixture() {
        stream = new SRStreamVES(VideoId(), 0, kFrame, SPL_VES::VESStreamDetector());
        root.AddStream(stream);
        stream->intraPictures = 1;
        root.settings.bitRate = 8000000;
        calc = std::make_unique<Open<Calc>>(stream, &stream->units);
    }
    ~Fixture() {
        calc.reset();
        stream->units.Clear();
    }
    void Seq(int64_t at, uint8_t contiguous = 1, int64_t packet = kNone) {
        SPL_VES::VESSeqHdr h;
        h.frame_rate_code = 3;
        h.framePeriod = kFrame;
        Add(at, new NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>(Pk(at, packet), NavUnit_VESSeqHdr, h, kNone),
            contiguous);
    }
    void Gop(int64_t at, int64_t seconds, uint8_t contiguous = 1) {
        SPL_VES::VESGop g;
        g.time_code_hours = static_cast<uint8_t>(seconds / 3600);
        g.time_code_minutes = static_cast<uint8_t>(seconds / 60 % 60);
        g.time_code_seconds = static_cast<uint8_t>(seconds % 60);
        Add(at, new NavCollectionUnitTemplate<SPL_VES::VESGop>(at, NavUnit_VESGop, g, kNone), contiguous);
    }
    // type 'I', 'P' or 'B'.
    void Pic(int64_t at, char type, uint16_t tref, int64_t ts = kNone, uint8_t contiguous = 1) {
        SPL_VES::VESPictureHdr h;
        h.picture_coding_type = type == 'I' ? 1 : type == 'P' ? 2 : 3;
        h.temporal_reference = tref;
        Add(at, new NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>(at, NavUnit_VESPictureHdr, h, ts),
            contiguous);
    }
    void Marker(int64_t at, uint8_t contiguous = 1) {
        Add(at, new NavCollectionUnit(at, NavUnit_RangeMarker, kNone), contiguous);
    }
    static int64_t Pk(int64_t at, int64_t packet) { return packet == kNone ? at : packet; }
    void Add(int64_t at, NavCollectionUnit* u, uint8_t contiguous) {
        stream->units.Insert(at, u, 1);
        u->contiguous = contiguous;
    }
    It At(int64_t at) { return stream->units.find(at); }
    HRESULT Build(int64_t from, NavGopMpeg& gop, It& previous, It& next) {
        previous = stream->units.begin();
        next = stream->units.end();
        return calc->BuildGop(At(from), gop, previous, next);
    }

    SRRoot root{nullptr};
    SRStreamVES* stream = nullptr;
    std::unique_ptr<Open<Calc>> calc;
};

// One group per second, each: sequence header, group header, I B B P B B.
void Groups(Fixture& f, int count, int64_t base = 0, int64_t seconds0 = 0) {
    for (int g = 0; g < count; ++g) {
        const int64_t at = base + g * 10000;
        f.Seq(at);
        f.Gop(at + 100, seconds0 + g);
        f.Pic(at + 200, 'I', 2);
        f.Pic(at + 1000, 'B', 0);
        f.Pic(at + 2000, 'B', 1);
        f.Pic(at + 3000, 'P', 5);
        f.Pic(at + 4000, 'B', 3);
        f.Pic(at + 5000, 'B', 4);
    }
}

TEST(NavScanerCalculatorVideoMpeg, GroupStartsAtTheEarliestSequenceHeaderElseGroupHeaderElseIPicture) {
    struct Case {
        const char* what;
        bool seq;
        bool gop;
        int64_t first;  // position of the group's first unit
    } cases[] = {
        {"sequence and group headers", true, true, 20000},
        {"group headers only", false, true, 20100},
        {"neither", false, false, 20200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        for (int g = 0; g < 4; ++g) {
            const int64_t at = g * 10000;
            if (c.seq) f.Seq(at);
            if (c.gop) f.Gop(at + 100, g);
            f.Pic(at + 200, 'I', 0);
            f.Pic(at + 3000, 'P', 1);
            f.Pic(at + 5000, 'P', 2);
        }
        NavGopMpeg gop;
        It previous;
        It next;
        // From the middle P of group 2.
        ASSERT_EQ(f.Build(23000, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetStartPosition(), c.first);
        EXPECT_EQ(gop.GetPictureCount(), 3);
        EXPECT_EQ(previous, f.At(15000));  // the last picture of group 1
        // A picture of group 3: its first, or the one after its I picture
        // where no header starts the group.
        EXPECT_EQ(next, f.At(c.gop ? 30200 : 33000));
        EXPECT_EQ(gop.GetEndPosition(), c.first + 10000);
        EXPECT_EQ(gop.gopTime, c.gop ? 2 * 10000000LL : kNone);
        // The first group starts at byte 0, whatever its first unit.
        ASSERT_EQ(f.Build(3000, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetStartPosition(), 0);
        EXPECT_EQ(previous, f.stream->units.begin());
        // The last group ends at the last unit.
        ASSERT_EQ(f.Build(35000, gop, previous, next), S_OK);
        EXPECT_EQ(gop.GetEndPosition(), 35000);
        EXPECT_EQ(next, f.stream->units.end());
    }
}

TEST(NavScanerCalculatorVideoMpeg, GapWindows) {
    // Backward: a gap before the group header; at 8 Mbit/s one second is
    // 1,000,000 bytes.
    struct Case {
        const char* what;
        int64_t before;  // bytes from the predecessor to the gap unit
        int64_t start;
        int64_t end;
    } backward[] = {
        {"far predecessor: one second back", 3000000, 3000100 - 1000000, 3000100 + 100},
        {"near predecessor: before its packet", 500000, 500 - 100, 500100 + 100},
    };
    for (const Case& c : backward) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.Seq(0);
        f.Pic(500, 'I', 0);
        const int64_t g = 100 + c.before;
        f.Gop(g, 1, 0);
        f.Pic(g + 100, 'I', 0);
        f.Pic(g + 200, 'P', 1);
        NavGopMpeg gop;
        It previous;
        It next;
        EXPECT_EQ(f.Build(g + 200, gop, previous, next), S_FALSE);
        EXPECT_EQ(f.calc->scanStart_, c.start);
        EXPECT_EQ(f.calc->scanEnd_, c.end);
        EXPECT_EQ(gop.GetPictureCount(), 0);
    }
    // Forward: from before the predecessor to after the gap unit, however
    // far away.
    Fixture f;
    f.Seq(0);
    f.Gop(100, 0);
    f.Pic(200, 'I', 0);
    f.Pic(1000, 'P', 1);
    f.Pic(50000000, 'P', 2, kNone, 0);
    NavGopMpeg gop;
    It previous;
    It next;
    EXPECT_EQ(f.Build(200, gop, previous, next), S_FALSE);
    EXPECT_EQ(f.calc->scanStart_, 900);
    EXPECT_EQ(f.calc->scanEnd_, 50000100);
}

TEST(NavScanerCalculatorVideoMpeg, PictureUnitWithoutPictureHeaderFails) {
    Fixture f;
    Groups(f, 2);
    f.Add(12500, new NavCollectionUnit(12500, NavUnit_VESPictureHdr, kNone), 1);
    NavGopMpeg gop;
    It previous;
    It next;
    EXPECT_EQ(f.Build(13000, gop, previous, next), E_FAIL);
    EXPECT_EQ(f.Build(3000, gop, previous, next), S_OK);  // the walk stops before it
}

TEST(NavScanerCalculatorVideoMpeg, DiscontinuityTests) {
    Fixture f;
    f.Gop(0, 10);
    f.Gop(100, 6);  // 4 s earlier
    f.Gop(200, 3);  // 3 s earlier than the one before
    f.Pic(300, 'I', 0, 50000000);
    f.Pic(400, 'P', 1, 10000000);  // 4 s earlier
    f.Pic(500, 'P', 2, 10000000 - 30000000);
    f.Pic(600, 'P', 3, kNone);
    struct Case {
        int64_t a;
        int64_t b;
        bool gop;
        HRESULT result;
    } cases[] = {
        {0, 100, true, S_FALSE},   // time codes 4 s back
        {100, 200, true, S_OK},    // exactly 3 s back
        {100, 0, true, S_OK},      // earlier unit after the later one
        {300, 400, false, S_FALSE},
        {400, 500, false, S_OK},   // 30,000,000 exactly
        {500, 600, false, S_OK},   // unknown timestamp
        {0, 300, true, E_FAIL},    // a picture given to the group test
        {0, 300, false, E_FAIL},   // a group header given to the picture test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << (c.gop ? " gop" : " picture"));
        f.root.settings.seekMethod = NavSeekMethod_TimeCodes;
        const HRESULT r = c.gop ? f.calc->CheckGopDiscontinuity(f.At(c.a), f.At(c.b))
                                : f.calc->CheckDiscontinuity(f.At(c.a), f.At(c.b));
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(f.root.settings.seekMethod,
                  c.result == S_FALSE ? NavSeekMethod_Position : NavSeekMethod_TimeCodes);
    }
    // One step more than 3 s.
    f.Pic(700, 'P', 4, 10000000 - 30000001 - 30000000);
    EXPECT_EQ(f.calc->CheckDiscontinuity(f.At(500), f.At(700)), S_FALSE);
}

TEST(NavScanerCalculatorVideoMpeg, RandomAccessFollowsTheIntraFlag) {
    Fixture f;
    f.Gop(0, 0);
    f.Pic(100, 'P', 0);
    f.Pic(200, 'B', 1);
    f.Gop(300, 1);
    f.Pic(400, 'B', 0);
    f.Pic(500, 'P', 1);
    NavGopMpeg p;
    NavGopMpeg b;
    It previous;
    It next;
    ASSERT_EQ(f.Build(100, p, previous, next), S_OK);
    ASSERT_EQ(f.Build(400, b, previous, next), S_OK);
    f.stream->intraPictures = 0;
    EXPECT_TRUE(f.calc->IsRandomAccessGop(p));
    EXPECT_FALSE(f.calc->IsRandomAccessGop(b));
    f.stream->intraPictures = 1;
    EXPECT_FALSE(f.calc->IsRandomAccessGop(p));
    EXPECT_FALSE(f.calc->IsRandomAccessGop(NavGopMpeg()));
}

// Seeks through the calculator contract, parsing nothing: every asked range
// is an answer of the test.
struct Seek {
    explicit Seek(Fixture& f, int64_t t, uint32_t method = NavSeekMethod_TimeCodes) : f(f) {
        f.root.settings.seekMethod = method;
        f.stream->ResetSeekResult();
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = t;
        f.calc->SetSeekPosition(target);
        r = f.calc->CalculateScanRange(&start, &end);
    }
    Fixture& f;
    int64_t start = kNone;
    int64_t end = 0;
    HRESULT r;
};

TEST(NavScanerCalculatorVideoMpeg, TimeCodeSearch) {
    constexpr int64_t kFirst = 36000LL * 10000000;  // 10:00:00
    Fixture f;
    f.stream->firstGopTime = kFirst;
    Groups(f, 6, 0, 36000);
    const auto& result = f.stream->seekResult;
    struct Case {
        const char* what;
        int64_t t;
        int64_t start;  // the group's start
        int64_t time;   // the target picture's time
    } cases[] = {
        {"0: the first group", 0, 0, kFirst},
        {"inside group 2's I picture", 2 * 10000000LL + 2 * kFrame + 1, 20000, kFirst + 2 * 10000000LL + 2 * kFrame},
        {"group 3's last picture", 3 * 10000000LL + 5 * kFrame, 30000, kFirst + 3 * 10000000LL + 5 * kFrame},
        {"after group 3, before group 4", 3 * 10000000LL + 8 * kFrame, 30000, kFirst + 3 * 10000000LL + 5 * kFrame},
        {"past the last group", 100 * 10000000LL, 50000, kFirst + 5 * 10000000LL + 5 * kFrame},
        {"before the first group", -10000000LL, 0, kFirst + 5 * kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seek s(f, c.t);
        EXPECT_EQ(s.r, S_FALSE);
        EXPECT_EQ(result.startPosition, c.start);
        EXPECT_EQ(result.targetTime, c.time);
        EXPECT_EQ(f.root.settings.seekMethod, NavSeekMethod_TimeCodes);
    }
    EXPECT_EQ(f.calc->GetTimeCodeTarget().time, kFirst - 10000000LL);
    // A group's leading B pictures need the group before.
    {
        Seek s(f, 2 * 10000000LL + kFrame / 2);
        EXPECT_EQ(s.r, S_FALSE);
        EXPECT_EQ(result.startPosition, 10000);
        EXPECT_EQ(result.targetTime, kFirst + 2 * 10000000LL);
        EXPECT_EQ(result.seekPositions.size(), 12u);
    }
}

TEST(NavScanerCalculatorVideoMpeg, TimeCodeSearchAsksAndFails) {
    constexpr int64_t kFirst = 0;
    {
        // Target 0: the first group header, no bisection (there is nothing
        // after it to bisect with).
        Fixture f;
        f.stream->firstGopTime = kFirst;
        Groups(f, 1);
        Seek s(f, 0);
        EXPECT_EQ(s.r, S_FALSE);
        EXPECT_EQ(f.stream->seekResult.startPosition, 0);
        // A single group header and another target: no answer.
        Seek other(f, 10000);
        EXPECT_EQ(other.r, E_FAIL);
    }
    {
        // The last run holds no group header: from W (1/25 s) before it to
        // the end of the data.
        Fixture f;
        f.stream->firstGopTime = kFirst;
        Groups(f, 2);
        f.Pic(900000, 'B', 7, kNone, 0);
        f.Pic(901000, 'B', 8);
        Seek s(f, 15000000);
        EXPECT_EQ(s.r, S_OK);
        EXPECT_EQ(s.start, 900000 - 8000000 / 8 / 25);
        EXPECT_EQ(s.end, kNone);
    }
    {
        // A time code 4 s back between the bounds: by position from now on.
        Fixture f;
        f.stream->firstGopTime = kFirst;
        Groups(f, 2, 0, 10);
        Groups(f, 2, 20000, 6);
        Seek s(f, 10000000);
        EXPECT_EQ(s.r, S_OK);
        EXPECT_EQ(s.start, kNone);
        EXPECT_EQ(s.end, kNone);
        EXPECT_EQ(f.root.settings.seekMethod, NavSeekMethod_Position);
    }
    {
        // No first time code: the time codes give no clock, the timestamps
        // are used.
        Fixture f;
        Groups(f, 2);
        Seek s(f, 0);
        EXPECT_EQ(f.calc->GetTimeCodeTarget().time, kNone);
        EXPECT_NE(s.r, S_OK);  // no timestamps: refused or by position, never a scan
    }
}

TEST(NavScanerCalculatorVideoMpeg, TimeCodeWalkNeverBuildsAGroupTwice) {
    // Two groups of P pictures only, after an I picture was seen: neither is
    // random access, and the walk between them ends with the group chosen.
    Fixture f;
    f.stream->firstGopTime = 0;
    f.Gop(0, 0);
    f.Pic(100, 'P', 0);
    f.Pic(200, 'P', 1);
    f.Gop(300, 1);
    f.Pic(400, 'P', 0);
    f.Pic(500, 'P', 1);
    f.Gop(600, 2);
    f.Pic(700, 'P', 0);
    for (int64_t t : {0LL, 10000000LL, 20000000LL}) {
        SCOPED_TRACE(t);
        Seek s(f, t);
        EXPECT_EQ(s.r, S_FALSE);
        EXPECT_EQ(f.stream->seekResult.targetTime, t);
    }
}

TEST(NavScanerCalculatorVideoMpeg, BothBasesAnswerAlike) {
    Fixture f;
    f.stream->firstGopTime = 0;
    Groups(f, 4);
    CalcSpecial special(f.stream, &f.stream->units);
    NavSeekPosition target;
    target.unit = NavTimeUnit_MediaTime;
    target.time = 2 * 10000000LL + 3 * kFrame;
    f.root.settings.seekMethod = NavSeekMethod_TimeCodes;
    special.SetSeekPosition(target);
    int64_t s = kNone;
    int64_t e = 0;
    EXPECT_EQ(special.CalculateScanRange(&s, &e), S_FALSE);
    EXPECT_EQ(f.stream->seekResult.startPosition, 20000);
    EXPECT_EQ(f.stream->seekResult.targetTime, target.time);
}

// ---- real bare streams ----

// Time-code frame counts of NAME.trace.txt's group headers (25 frames a
// second, no drop frame).
std::vector<int64_t> TimeCodeFrames(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".trace.txt"));
    std::vector<int64_t> frames;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("time_code") == std::string::npos) {
            continue;
        }
        const auto eq = line.rfind('=');
        const uint32_t v = static_cast<uint32_t>(std::stoul(line.substr(eq + 1)));
        const int64_t hours = (v >> 19) & 31;
        const int64_t minutes = (v >> 13) & 63;
        const int64_t seconds = (v >> 6) & 63;
        frames.push_back(((hours * 60 + minutes) * 60 + seconds) * 25 + (v & 63));
    }
    return frames;
}

// Frame positions by display index, from NAME.frames.csv (rows in display
// order), with the picture type.
struct Shown {
    char type;
    int64_t pos;
};
std::vector<Shown> DisplayFrames(const std::string& name) {
    std::ifstream in(TestData::Path(name + ".frames.csv"));
    std::string line;
    std::getline(in, line);
    std::vector<Shown> frames;
    while (std::getline(in, line)) {
        const auto f = PesScan::SplitCsv(line);
        frames.push_back({f[2][0], std::stoll(f[6])});
    }
    return frames;
}

struct RealStream {
    RealStream(const std::string& name, bool wholeFile) {
        stream = new SRStreamVES(VideoId(), 0, kFrame, SPL_VES::VESStreamDetector());
        root.AddStream(stream);
        stream->intraPictures = 1;
        calc = std::make_unique<Calc>(stream, &stream->units);
        // The navigation parser over the file tells the scanner of its headers.
        recorder = std::make_unique<PesScan::Recorder>(*stream->GetScanner(), name);
        length = recorder->GetLength();
        root.settings.bitRate = static_cast<uint32_t>(length * 8 / 10);
        root.settings.sourceLength = length;
        if (wholeFile) {
            RecordRange(0, length);
        } else {
            // The analysis: head and tail.
            RecordRange(0, PesScan::kPiece);
            RecordRange(length - PesScan::kPiece, length);
        }
        // The analyser's first time code.
        const auto it = std::find_if(stream->units.begin(), stream->units.end(),
                                     [](const auto& u) { return u.second->kind == NavUnit_VESGop; });
        stream->firstGopTime =
            static_cast<NavCollectionUnitTemplate<SPL_VES::VESGop>*>(it->second)->header.GetTimeFromTimeCode(kFrame);
    }
    ~RealStream() {
        recorder.reset();
        calc.reset();
    }
    void RecordRange(int64_t a, int64_t b) {
        recorder->SetPosition(a);
        recorder->BeginRange(a);
        while (recorder->GetPosition() < b && recorder->ParseNext() == S_OK) {
        }
        recorder->EndRange(a, recorder->GetPosition());
    }
    HRESULT Seek(int64_t t, int& rounds) {
        root.settings.seekMethod = NavSeekMethod_TimeCodes;
        stream->ResetSeekResult();
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = t;
        calc->SetSeekPosition(target);
        return PesScan::ScanLeader(*calc, *recorder, root.settings, rounds);
    }

    SRRoot root{nullptr};
    SRStreamVES* stream = nullptr;
    int64_t length = 0;
    std::unique_ptr<Calc> calc;
    std::unique_ptr<PesScan::Recorder> recorder;
};

class TimeCodeReal : public testing::TestWithParam<const char*> {};

TEST_P(TimeCodeReal, GroupWhoseTimeCodesHoldTheTarget) {
    const std::string name = GetParam();
    const std::vector<int64_t> codes = TimeCodeFrames(name);
    const std::vector<Shown> shown = DisplayFrames(name);
    ASSERT_GE(codes.size(), 5u);
    const int64_t first = codes.front();
    // Display index d (from the first time code) -> the group holding it.
    const auto groupOf = [&](int64_t d) {
        size_t g = 0;
        while (g + 1 < codes.size() && codes[g + 1] - first <= d) ++g;
        return g;
    };
    // The group a seek to display index d starts reading: its own, or the
    // one before for a picture shown before the group's I picture.
    const auto startOf = [&](int64_t d) -> int64_t {
        size_t g = groupOf(d);
        const int64_t i = std::find_if(shown.begin() + (codes[g] - first), shown.end(),
                                       [](const Shown& s) { return s.type == 'I'; }) - shown.begin();
        if (d < i && g > 0) --g;
        if (g == 0) return 0;
        for (int64_t k = codes[g] - first;; ++k) {
            if (shown[k].type == 'I') return shown[k].pos;
        }
    };
    const int64_t last = static_cast<int64_t>(shown.size()) - 1;
    std::vector<int64_t> targets = {0, 1, codes[2] - first, codes[2] - first + 2, codes[3] - first + 4, last};
    for (bool whole : {true, false}) {
        RealStream s(name, whole);
        int asked = 0;
        for (int64_t d : targets) {
            for (int64_t offset : {int64_t{0}, int64_t{kFrame / 2}}) {
                SCOPED_TRACE(testing::Message() << (whole ? "whole file" : "windows") << ", display " << d << " + "
                                                << offset);
                int rounds = 0;
                ASSERT_EQ(s.Seek(d * kFrame + offset, rounds), S_OK);
                asked += rounds;
                const SRSeekResult& r = s.stream->seekResult;
                EXPECT_EQ(r.targetTime, (first + d) * kFrame);
                EXPECT_EQ(r.targetPosition, shown[d].pos);
                EXPECT_EQ(r.startPosition, startOf(d));
                EXPECT_FALSE(r.seekPositions.empty());
                EXPECT_EQ(s.root.settings.seekMethod, NavSeekMethod_TimeCodes);
            }
        }
        // Only the head and tail recorded: the search asked for windows
        // (where they do not already cover the file).
        if (s.length > 2 * PesScan::kPiece) {
            EXPECT_EQ(asked > 0, !whole);
        }
        // Past the last group's running time: the last group, its last
        // picture shown.
        int rounds = 0;
        ASSERT_EQ(s.Seek((last + 500) * kFrame, rounds), S_OK);
        EXPECT_EQ(s.stream->seekResult.targetTime, (first + last) * kFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, TimeCodeReal, testing::Values("mpeg2_timecode_10s.m2v", "mpeg2_g12_bf2.m2v"));

}  // namespace
