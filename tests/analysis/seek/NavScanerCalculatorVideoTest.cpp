// The video seek calculator template on hand-made collections: the windows
// the searches ask for at gaps, the template defaults and the AVS
// calculator, the assembly and step cases that real streams do not show
// (keys beyond the display bounds, untimed groups, short groups, zero
// durations, a rate that is no number, unknown operands), and seeded random
// collections through every entry point.

#include "analysis/NavCollectionUnitTemplate.h"
#include "analysis/seek/NavScanerCalculatorVideoAVS.h"
#include "analysis/seek/NavScanerCalculatorVideoBase.h"
#include "analysis/seek/NavScanerCalculatorVideoBaseSpecial.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "tests/analysis/seek/VideoSeek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace DMX;
using VideoSeek::kNone;

// Scripted finds a unit's group by dividing its position by this, so the units of one group must
// stay within one block.
constexpr int64_t kBlock = 10000;
// 40 ms in units of 100 ns, the length the scripted calculator gives a picture unless a test
// changes it.
constexpr int64_t kFrame = 400000;

struct Owned : NavCollection {
    ~Owned() override { Clear(); }
};

// A slice unit: type 'D' an IDR I slice, 'I', 'P' or 'B'; key its picture
// order count; packet 10 bytes before the unit.
void AddSlice(NavCollection& units, int64_t position, char type, int64_t key, int64_t time, uint8_t contiguous = 1) {
    SPL_H264::H264HdrSlice h;
    h.nal_unit_type = type == 'D' ? 5 : 1;
    h.slice_type = type == 'B' ? 1 : type == 'P' ? 0 : 2;
    // A negative key wraps here and is restored by the signed cast in BuildGop: -80000 is stored
    // as 4294887296 and read back as -80000.
    h.pic_order_cnt_lsb = static_cast<uint32_t>(key);
    units.Insert(position,
                 new NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>(position - 10, NavUnit_H264Slice, h, time),
                 contiguous);
}
// A unit without a slice header, which BuildGop passes over as no picture. With contiguous 0 the
// stretch before the unit counts as not recorded, which is how the tests make gaps.
void AddUnit(NavCollection& units, int64_t position, uint32_t kind, int64_t time, uint8_t contiguous = 1) {
    units.Insert(position, new NavCollectionUnit(position - 10, kind, time), contiguous);
}

// Groups are the units of one block of kBlock bytes; a slice unit is one
// picture (time from its unit, duration from the calculator). A gap inside
// a block asks for [gap - 1000, gap + 100).
template <template <class> class B = NavScanerCalculatorVideoBase>
class Scripted : public B<NavGopH264> {
public:
    using It = NavCollection::iterator;
    using B<NavGopH264>::B;

    // Without a hook the timestamps count as continuous. A test sets the hook to report a break
    // (S_FALSE) or an error.
    HRESULT CheckDiscontinuity(const It& earlier, const It& later) override {
        return discontinuity ? discontinuity(earlier, later) : S_OK;
    }
    bool IsRandomAccessGop(const NavGopH264& /*gop*/) override { return randomAccess; }
    // Builds the group around any unit in it. A unit at 12100 gives block 1, so the group is made
    // from the units in [10000, 20000), whichever of them the search found.
    HRESULT BuildGop(const It& from, NavGopH264& gop, It& previous, It& next) override {
        NavCollection& units = *this->units_;
        gop.Reset();
        if (from == units.end()) {
            return E_FAIL;
        }
        const int64_t block = from->first / kBlock;
        It first = units.lower_bound(block * kBlock);
        It stop = units.lower_bound((block + 1) * kBlock);
        for (It it = first; it != stop; ++it) {
            // A gap before the first unit of the block lies between groups and does not stop the
            // assembly. A gap at a later unit, say 12100, asks for [11100, 12200).
            if (it != units.begin() && it->second->contiguous == 0 && it != first) {
                return this->Ask(it->first - 1000, it->first + 100);
            }
            if (it->second->kind == NavUnit_H264Slice) {
                const auto& u = static_cast<const NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>&>(*it->second);
                // The signed cast brings back keys below zero, which the unsigned header field
                // cannot hold as such.
                auto p = std::make_unique<NavPictureH264>(u.header, static_cast<int32_t>(u.header.pic_order_cnt_lsb));
                p->time = u.timestamp;
                p->duration = duration;
                p->startPosition = u.packetPosition;
                gop.AddPicture(std::move(p));
            }
        }
        // The last unit before this group, from which a caller can go on to the group before. For
        // the first group it is the first unit itself, as nothing comes earlier.
        previous = first == units.begin() ? units.begin() : std::prev(first);
        next = stop;
        // Positions are those of packets, so a group whose first unit is at 10100 starts at 10090.
        // The expected values ending in 90 come from this.
        gop.SetStartPosition(first->second->packetPosition);
        // The end is the packet start of the next group. The last group has none, so its end is
        // the packet start of the last unit.
        gop.SetEndPosition(stop != units.end() ? stop->second->packetPosition
                                               : std::prev(units.end())->second->packetPosition);
        return S_OK;
    }

    // When empty, no discontinuity is reported. It is a public field so that a test can change it
    // between two calls on the same calculator.
    std::function<HRESULT(const It&, const It&)> discontinuity;
    // Tells whether a group can be decoded by itself. The assembly cases set it to false to stop a
    // seek from starting at the previous group.
    bool randomAccess = true;
    uint32_t duration = static_cast<uint32_t>(kFrame);

    using B<NavGopH264>::SearchByTime;
    using B<NavGopH264>::SearchByPosition;
    using B<NavGopH264>::BuildGopBefore;
    using B<NavGopH264>::StepToNextGop;
    // The window the last search left behind, read directly because the searches return it through
    // these fields and not through arguments.
    int64_t ScanStart() const { return this->scanStart_; }
    int64_t ScanEnd() const { return this->scanEnd_; }
};

// A registry with one video stream whose collection the test fills.
template <class C = Scripted<>>
struct Fixture {
    // The stream is created here and handed to the registry. The fixture keeps a plain pointer to
    // it and does not delete it.
    explicit Fixture(NavOutsideSeeking* outside = nullptr) : root(outside) {
        SPL::StreamIdentifier id;
        id.Set(1, 0xE0, 0, 0, 0);
        stream = new VideoSeek::VideoRecord(id);
        root.AddStream(stream);
        // The calculator gets a pointer to the stream's own collection, so units that a test adds
        // afterwards are seen without further calls.
        calculator = std::make_unique<C>(&stream->units, stream);
    }
    // The calculator points into the stream and its collection, so it must go before the registry
    // does.
    ~Fixture() { calculator.reset(); }

    // Tests that need a program start set it before this call, since the media time is turned into
    // stream time when the target is set.
    void SetTime(int64_t t) {
        NavSeekPosition target;
        target.unit = NavTimeUnit_MediaTime;
        target.time = t;
        target.bytePosition = kNone;
        calculator->SetSeekPosition(target);
    }
    void SetByte(int64_t b) {
        NavSeekPosition target;
        target.unit = NavTimeUnit_Byte;
        target.bytePosition = b;
        target.time = kNone;
        calculator->SetSeekPosition(target);
    }
    HRESULT Calculate(int64_t& start, int64_t& end) {
        // The start is preset to unknown and the end to 0, so the tests can tell a value written
        // by the call from one left alone. The return is S_OK when a range is to be scanned and
        // S_FALSE when the seek result is ready.
        start = kNone;
        end = 0;
        return calculator->CalculateScanRange(&start, &end);
    }
    std::vector<std::pair<int64_t, int64_t>> List() const {
        std::vector<std::pair<int64_t, int64_t>> list;
        for (const Naw_SEEK_POSITION& p : stream->seekResult.seekPositions) list.emplace_back(p.position, p.time);
        return list;
    }

    // Declared before the calculator, so by member order too it is destroyed after it.
    SRRoot root;
    SRStream* stream = nullptr;
    std::unique_ptr<C> calculator;
    NavCollection& units() { return stream->units; }
    SRSeekResult& result() { return stream->seekResult; }
};

// Three groups of 0.5 s: IDR group 0 at 0, open groups 1 and 2 (decode order
// I B B P ..., the two B pictures shown before the I picture).
void ThreeGroups(NavCollection& units, int64_t keyBase = 0, int64_t t0 = 10'000'000) {
    // Units lie 1000 bytes apart from offset 100 of each block, and a group spans 5 * 400,000 =
    // 2,000,000 time units. The key base shifts the picture order counts and leaves times and
    // positions as they are.
    for (int g = 0; g < 3; ++g) {
        const int64_t base = g * kBlock;
        const int64_t start = t0 + g * 5 * kFrame;
        if (g == 0) {
            AddSlice(units, base + 100, 'D', keyBase + 0, start);
            for (int i = 1; i < 5; ++i) AddSlice(units, base + 100 + i * 1000, 'P', keyBase + i, start + i * kFrame);
        } else {
            AddSlice(units, base + 100, 'I', keyBase + 2, start + 2 * kFrame, g == 0 ? 0 : 1);
            AddSlice(units, base + 1100, 'B', keyBase + 0, start);
            AddSlice(units, base + 2100, 'B', keyBase + 1, start + kFrame);
            AddSlice(units, base + 3100, 'P', keyBase + 3, start + 3 * kFrame);
            AddSlice(units, base + 4100, 'P', keyBase + 4, start + 4 * kFrame);
        }
    }
}

// Each case gives a collection with a gap where the search needs data, and the exact window it
// must ask for. An end of kNone means the window is open-ended.
TEST(NavScanerCalculatorVideo, SearchWindowsAtGaps) {
    struct Case {
        const char* what;
        std::function<void(NavCollection&)> fill;
        bool byTime;
        int64_t target;
        int64_t start;
        int64_t end;
    };
    const uint32_t bitRate = 8'000'000;  // rate window 40,000 bytes
    const std::vector<Case> cases = {
        {"a byte target in a gap right after a unit: 131,070 before it, open-ended",
         [](NavCollection& u) {
             // Nothing is recorded between 2000 and 500000, so the target 300000 is in the gap and
             // the window starts at 168,930.
             AddSlice(u, 1000, 'D', 0, 0, 0);
             AddSlice(u, 2000, 'P', 1, kFrame);
             AddSlice(u, 500000, 'P', 2, 2 * kFrame, 0);
         },
         false, 300000, 300000 - 131070, kNone},
        {"past every unit, no picture in the last run: the rate window around its first unit",
         [](NavCollection& u) {
             // The last run starts at 50000 and holds parameter sets but no picture. The window
             // therefore reaches back across the gap, from 10,000 to 50,100.
             AddSlice(u, 1000, 'D', 0, 0, 0);
             AddUnit(u, 50000, NavUnit_H264SeqParSet, kNone, 0);
             AddUnit(u, 60000, NavUnit_H264PictParSet, kNone);
         },
         false, 70000, 50000 - 40000, 50000 + 100},
        {"no picture before the next gap: 5000 before that unit's packet, open-ended",
         [](NavCollection& u) {
             // The run around the target ends at the unit at 3000, whose packet starts at 2990.
             // The expected start is -2010: the search does not clamp it to the start of the file.
             AddSlice(u, 1000, 'D', 0, 0, 0);
             AddUnit(u, 2000, NavUnit_H264SeqParSet, kNone);
             AddUnit(u, 3000, NavUnit_H264PictParSet, kNone);
             AddSlice(u, 9000, 'P', 1, kFrame, 0);
         },
         false, 1500, 2990 - 5000, kNone},
        {"a bisection midpoint in a gap: 5000 before it, open-ended",
         [](NavCollection& u) {
             // The midpoint is taken in bytes between the two ends: 1,000,990 / 2 = 500,495. That
             // is inside the gap between 1000 and 1,000,000, so the window starts at 495,495.
             AddSlice(u, 0, 'D', 0, 0, 0);
             AddSlice(u, 1000, 'P', 1, 10'000'000);
             AddSlice(u, 1'000'000, 'P', 2, 50'000'000, 0);
             AddSlice(u, 1'001'000, 'P', 3, 60'000'000);
         },
         true, 30'000'000, (0 + (1'000'990 - 0) / 2) - 5000, kNone},
        {"the last timed unit beyond a gap: the rate window before the run's first unit",
         [](NavCollection& u) {
             // The target time is later than the last timed unit at 1000, and the run after the
             // gap has no times to compare. The window starts at 60,000, ahead of that run.
             AddSlice(u, 0, 'D', 0, 0, 0);
             AddSlice(u, 1000, 'P', 1, kFrame);
             AddUnit(u, 100000, NavUnit_H264SeqParSet, kNone, 0);
             AddUnit(u, 110000, NavUnit_H264PictParSet, kNone);
         },
         true, 5 * kFrame, 100000 - 40000, kNone},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since the scan window and the collection would carry over
        // to the next one.
        Fixture<> f;
        f.root.settings.bitRate = bitRate;
        c.fill(f.units());
        if (c.byTime) {
            f.SetTime(c.target);
        } else {
            f.SetByte(c.target);
        }
        NavCollection::iterator out;
        const HRESULT r = c.byTime ? f.calculator->SearchByTime(out) : f.calculator->SearchByPosition(out);
        // The searches use the codes the other way round from the calculator: here S_FALSE means a
        // window is wanted, while Calculate below returns S_OK for the same state.
        EXPECT_EQ(r, S_FALSE) << c.what;
        EXPECT_EQ(f.calculator->ScanStart(), c.start) << c.what;
        EXPECT_EQ(f.calculator->ScanEnd(), c.end) << c.what;
        // The calculator contract: 0 with the range copied out.
        int64_t start = 0;
        int64_t end = 0;
        EXPECT_EQ(f.Calculate(start, end), S_OK) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

// Cases where the recorded units are enough for an answer, so a gap nearby must not lead to a
// needless window.
TEST(NavScanerCalculatorVideo, SearchAnswersWithoutScanning) {
    Fixture<> f;
    // The first timed unit lies after a gap: crossed without a scan, the unit
    // right after the gap passed over.
    AddUnit(f.units(), 0, NavUnit_RangeMarker, kNone, 0);
    AddUnit(f.units(), 5000, NavUnit_H264SeqParSet, kNone, 0);
    AddSlice(f.units(), 6000, 'D', 0, 10'000'000, 1);
    AddSlice(f.units(), 7000, 'P', 1, 10'400'000, 1);
    // Makes media time 0 equal to the time of the unit at 6000, so the search has an exact match
    // to find.
    f.stream->program->startTime = 10'000'000;
    f.SetTime(0);
    NavCollection::iterator out;
    ASSERT_EQ(f.calculator->SearchByTime(out), S_OK);
    EXPECT_EQ(out->first, 6000);
    // A byte target before the first unit: the first unit; byte 0: the first
    // picture.
    f.SetByte(-5);
    ASSERT_EQ(f.calculator->SearchByPosition(out), S_OK);
    EXPECT_EQ(out->first, 0);
    // Byte 0 with no picture before the first gap: as any position, here
    // inside a gap.
    f.SetByte(0);
    ASSERT_EQ(f.calculator->SearchByPosition(out), S_FALSE);
    // The window is placed 131,070 before the target as for any byte in a gap, so with the target
    // at 0 the start is negative.
    EXPECT_EQ(f.calculator->ScanStart(), -131070);
    EXPECT_EQ(f.calculator->ScanEnd(), kNone);
    // Byte 0 with a picture recorded: that picture.
    Fixture<> g;
    // The first picture is at 100, not 0, so the answer shows that byte 0 looks for a picture and
    // not for the nearest position.
    ThreeGroups(g.units());
    g.SetByte(0);
    ASSERT_EQ(g.calculator->SearchByPosition(out), S_OK);
    EXPECT_EQ(out->first, 100);
}

TEST(NavScanerCalculatorVideo, OnlyOneTimedUnitIsTheAnswer) {
    Fixture<> f;
    AddSlice(f.units(), 100, 'D', 0, 10'000'000, 0);
    // The target is far later than the one timed unit. With no second time to search between, that
    // unit must be returned and no window asked for.
    f.SetTime(99'000'000);
    NavCollection::iterator out;
    ASSERT_EQ(f.calculator->SearchByTime(out), S_OK);
    EXPECT_EQ(out->first, 100);
}

// A break in the timestamps is not an error: the calculator changes the method in the settings and
// gives back an unknown range, so that the caller starts over by position. A real error from the
// check is passed on unchanged.
TEST(NavScanerCalculatorVideo, UntrustedTimestampsSwitchToPositions) {
    Fixture<> f;
    ThreeGroups(f.units());
    f.calculator->discontinuity = [](const auto&, const auto&) { return S_FALSE; };
    f.SetTime(kFrame * 7);
    int64_t start = 0;
    int64_t end = 0;
    EXPECT_EQ(f.Calculate(start, end), S_OK);
    EXPECT_EQ(start, kNone);
    // Calculate presets the end to 0, so this kNone must have been written by the call.
    EXPECT_EQ(end, kNone);
    EXPECT_EQ(f.root.settings.seekMethod, NavSeekMethod_Position);
    f.calculator->discontinuity = [](const auto&, const auto&) { return E_UNEXPECTED; };
    // The first call left the method at positions. Without setting it back, the second would never
    // reach the check that fails.
    f.root.settings.seekMethod = NavSeekMethod_Timestamps;
    EXPECT_EQ(f.Calculate(start, end), E_UNEXPECTED);
}

TEST(NavScanerCalculatorVideo, TemplateDefaultsAndTheAVSCalculatorFail) {
    {
        // The template is used without overrides here, so the defaults themselves answer.
        Fixture<NavScanerCalculatorVideoBase<NavGopH263>> f;
        AddUnit(f.units(), 0, NavUnit_H263Picture, 0, 0);
        AddUnit(f.units(), 1000, NavUnit_H263Picture, kFrame);
        NavCollection::iterator a = f.units().begin();
        NavCollection::iterator b = std::next(a);
        EXPECT_EQ(f.calculator->CheckDiscontinuity(a, b), E_NOTIMPL);
        NavGopH263 gop;
        EXPECT_EQ(f.calculator->BuildGop(a, gop, a, b), E_NOTIMPL);
        EXPECT_TRUE(f.calculator->IsRandomAccessGop(gop));
        int64_t start = 0;
        int64_t end = 0;
        f.SetTime(kFrame);
        // Two timed units and a time target lead the search into the default functions, and their
        // error must reach the caller.
        EXPECT_EQ(f.Calculate(start, end), E_NOTIMPL);
    }
    Fixture<NavScanerCalculatorVideoAVS> f;
    for (int i = 0; i < 50; ++i) AddUnit(f.units(), i * 1000, NavUnit_AVSSlice, i * kFrame, i == 0 ? 0 : 1);
    EXPECT_EQ(f.calculator->GetOwner(), f.stream);
    int64_t start = 0;
    int64_t end = 0;
    // Start, middle and past the end: the 50 units reach to 49000, and t / 400 gives the bytes 0,
    // 10,000 and 100,000.
    for (const int64_t t : {int64_t{0}, 10 * kFrame, 100 * kFrame}) {
        f.SetTime(t);
        EXPECT_EQ(f.Calculate(start, end), E_FAIL) << t;
        f.SetByte(t / 400);
        EXPECT_EQ(f.Calculate(start, end), E_FAIL) << t;
    }
    // A failed seek must leave no start position behind that a caller could take for a result.
    EXPECT_EQ(f.result().startPosition, kNone);
}

TEST(NavScanerCalculatorVideo, AssemblyCases) {
    struct Case {
        const char* what;
        bool byTime;
        int64_t target;  // media time (program start 10 s) or byte
        bool randomAccess;
        int64_t start;
        int64_t targetPosition;
        // Packet position and time relative to the target for each picture in decode order, so the
        // target itself has time 0.
        std::vector<std::pair<int64_t, int64_t>> list;
    };
    const std::vector<Case> cases = {
        {"a group's I picture", true, 7 * kFrame, true, 10090, 10090,
         {{10090, 0}, {11090, -2 * kFrame}, {12090, -kFrame}, {13090, kFrame}, {14090, 2 * kFrame}}},
        {"a leading B picture with a decodable previous group", true, 5 * kFrame, true, 90, 11090,
         {{90, -5 * kFrame}, {1090, -4 * kFrame}, {2090, -3 * kFrame}, {3090, -2 * kFrame}, {4090, -kFrame},
          {10090, 2 * kFrame}, {11090, 0}, {12090, kFrame}, {13090, 3 * kFrame}, {14090, 4 * kFrame}}},
        {"the same with a previous group that is not: from the first picture in decode order", true, 5 * kFrame,
         false, 10090, 10090,
         {{10090, 0}, {11090, -2 * kFrame}, {12090, -kFrame}, {13090, kFrame}, {14090, 2 * kFrame}}},
        {"after the last group: its last picture", true, 100 * kFrame, true, 20090, 24090,
         {{20090, -2 * kFrame}, {21090, -4 * kFrame}, {22090, -3 * kFrame}, {23090, -kFrame}, {24090, 0}}},
        {"a byte inside a group: the last picture starting at or before it", false, 13500, true, 10090, 13090,
         {{10090, -kFrame}, {11090, -3 * kFrame}, {12090, -2 * kFrame}, {13090, 0}, {14090, kFrame}}},
        {"a byte on a leading B picture: the previous group first", false, 11090, true, 90, 11090,
         {{90, -5 * kFrame}, {1090, -4 * kFrame}, {2090, -3 * kFrame}, {3090, -2 * kFrame}, {4090, -kFrame},
          {10090, 2 * kFrame}, {11090, 0}, {12090, kFrame}, {13090, 3 * kFrame}, {14090, 4 * kFrame}}},
    };
    for (const Case& c : cases) {
        for (const int64_t keyBase : {int64_t{0}, int64_t{70000}, int64_t{-80000}}) {
            // Keys beyond the display bounds (all above 65,535, all below
            // -65,535) give the same.
            SCOPED_TRACE(std::string(c.what) + ", keys from " + std::to_string(keyBase));
            Fixture<> f;
            ThreeGroups(f.units(), keyBase);
            // Equal to the time of the first picture from ThreeGroups, so media time 0 is that
            // picture and the targets can be counted in frames.
            f.stream->program->startTime = 10'000'000;
            f.calculator->randomAccess = c.randomAccess;
            if (c.byTime) {
                f.SetTime(c.target);
            } else {
                f.SetByte(c.target);
            }
            int64_t start = 0;
            int64_t end = 0;
            ASSERT_EQ(f.Calculate(start, end), S_FALSE);
            EXPECT_EQ(f.result().startPosition, c.start);
            // If the previous group is put in front, both positions name that group's start, not
            // that of the group holding the target.
            EXPECT_EQ(f.result().groupStartPosition, c.start);
            EXPECT_EQ(f.result().targetPosition, c.targetPosition);
            EXPECT_EQ(f.List(), c.list);
        }
    }
}

TEST(NavScanerCalculatorVideo, ByPositionAGroupWithoutTimestamps) {
    Fixture<> f;
    // The keys 0, 2, 1 give the display order, and the picture duration is the one source of time.
    // Byte 1500 selects the P picture, which is shown two frames after the IDR picture.
    AddSlice(f.units(), 100, 'D', 0, kNone, 0);
    AddSlice(f.units(), 1100, 'P', 2, kNone);
    AddSlice(f.units(), 2100, 'B', 1, kNone);
    f.SetByte(1500);
    int64_t start = 0;
    int64_t end = 0;
    ASSERT_EQ(f.Calculate(start, end), S_FALSE);
    EXPECT_EQ(f.result().referenceTime, 0);
    // Picture 0's coded time, the target (the P picture at 1090) at 0.
    EXPECT_EQ(f.result().targetPosition, 1090);
    EXPECT_EQ(f.result().referenceOffset, -2 * kFrame);
    // By time the same group has no times: E_FAIL.
    f.SetTime(kFrame);
    // A search by time needs at least one timed unit, and the spacing from keys and durations does
    // not stand in for it.
    EXPECT_EQ(f.Calculate(start, end), E_FAIL);
}

TEST(NavScanerCalculatorVideo, UnknownOperandsStayUnknown) {
    Fixture<> f;
    ThreeGroups(f.units());
    f.stream->program->startTime = 10'000'000;
    f.SetTime(kNone);
    EXPECT_EQ(f.calculator->GetTarget().time, kNone);
    // Adding the program start of 10,000,000 would overflow. The sum becomes unknown and does not
    // wrap to a negative time that would look like a valid target.
    f.SetTime(std::numeric_limits<int64_t>::max() - 5);
    EXPECT_EQ(f.calculator->GetTarget().time, kNone);  // saturated, not wrapped
    // A follower given no position keeps the target it was set to.
    f.SetTime(7 * kFrame);
    int64_t start = 0;
    int64_t end = 0;
    // The time passed here would lead to the picture at 3090. The result at 10090 shows that the
    // earlier target of 7 frames was kept.
    ASSERT_EQ(f.calculator->CalculateScanRangeAt(&start, &end, kNone, 3 * kFrame), S_FALSE);
    EXPECT_EQ(f.result().targetPosition, 10090);
    // A given position replaces the time target by a byte target. 21000 lies between the packets
    // at 20090 and 21090, so the earlier picture is the answer.
    ASSERT_EQ(f.calculator->CalculateScanRangeAt(&start, &end, 21000, kNone), S_FALSE);
    EXPECT_EQ(f.calculator->GetTarget().unit, NavTimeUnit_Byte);
    EXPECT_EQ(f.result().targetPosition, 20090);
}

// Checks that a step back does not skip over a part that is not recorded: it must ask for it first
// and then give the group before the gap.
TEST(NavScanerCalculatorVideo, GapBeforeTheGroupToStepTo) {
    Fixture<> f;
    ThreeGroups(f.units());
    // A gap just before group 2: the step back from it asks for the gap's
    // window before its first unit (one second at the bit rate, or from
    // the unit before the gap).
    f.units().find(20100)->second->contiguous = 0;
    // A step starts from the group start stored in the result, so setting it stands in for an
    // earlier seek to group 2.
    f.result().groupStartPosition = 20090;
    f.root.settings.nextGroupStepping = 1;
    // The window needs bytes per second, so the bit rate is divided by 8.
    const NavGapWindow w = NavGapWindow::Before(f.units().find(20100), f.root.settings.bitRate / 8);
    int64_t start = 0;
    int64_t end = 0;
    ASSERT_EQ(f.Calculate(start, end), S_OK);
    EXPECT_EQ(start, w.start);
    EXPECT_EQ(end, 20090 + 100);
    // Once recorded, the step lands on group 1.
    f.units().find(20100)->second->contiguous = 1;
    ASSERT_EQ(f.Calculate(start, end), S_FALSE);
    EXPECT_EQ(f.result().groupStartPosition, 10090);
}

// Steps from the last of n groups of `pictures` pictures each.
struct StepFixture : Fixture<> {
    // Groups have no leading B pictures, and times run on without a break from one group to the
    // next. Pictures are 100 bytes apart, so fewer than 100 of them fit in a block.
    StepFixture(int groups, int pictures, uint32_t duration, int64_t keyBase = 0) {
        calculator->duration = duration;
        for (int g = 0; g < groups; ++g) {
            for (int i = 0; i < pictures; ++i) {
                AddSlice(units(), g * kBlock + 100 + i * 100, i == 0 ? 'D' : 'P', keyBase + i,
                         static_cast<int64_t>(g * pictures + i) * duration, g == 0 && i == 0 ? 0 : 1);
            }
        }
        // The packet start of the last group, 40090 for five groups. Without a reset, the first
        // step goes from there to a group before it.
        result().groupStartPosition = (groups - 1) * kBlock + 90;
        root.settings.nextGroupStepping = 1;
    }
    // Group starts of the steps until the end (at most limit steps).
    std::vector<int64_t> StepAll(HRESULT& last, int limit = 100) {
        std::vector<int64_t> starts;
        int64_t start = 0;
        int64_t end = 0;
        for (int i = 0; i < limit; ++i) {
            last = Calculate(start, end);
            if (last != S_FALSE) break;
            starts.push_back(result().groupStartPosition);
        }
        return starts;
    }
};

TEST(NavScanerCalculatorVideo, StepCases) {
    struct Case {
        const char* what;
        int pictures;
        uint32_t duration;
        uint8_t fastPlay;
        double rate;
        // A run ends with 90 twice, because the first group is delivered once more before the step
        // reports that nothing is found.
        std::vector<int64_t> starts;
        // A reverse play from a seek (reset first) to this group.
        bool reset = false;
        // Index of the group the play starts from; 2 gives the group start 20090.
        int from = 4;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The step length depends on rate and group duration together: at rate -8, groups of 0.5 s
    // move one at a time, but groups of 0.1 s go from 40090 to 20090 and then to 90. Zero
    // durations or a NaN rate must still end, and do so by going straight to the first group.
    const std::vector<Case> cases = {
        {"rate -2, groups of 0.5 s: one group per step", 5, 1'000'000, 0, -2.0,
         {30090, 20090, 10090, 90, 90}},
        {"rate -8, groups of 0.5 s: one group per step", 5, 1'000'000, 1, -8.0,
         {30090, 20090, 10090, 90, 90}},
        {"rate -8, groups of 0.1 s: two groups per step", 5, 200'000, 1, -8.0,
         {20090, 90, 90}},
        {"zero durations: back to the first group, then the end", 5, 0, 1, -8.0, {90, 90}},
        {"a rate that is no number", 5, 1'000'000, 1, nan, {90, 90}},
        {"after a reset the sought group first", 5, 1'000'000, 0, -2.0,
         {40090, 30090, 20090, 10090, 90, 90}, true},
        {"after a reset the sought group first, fast", 5, 1'000'000, 1, -8.0,
         {40090, 30090, 20090, 10090, 90, 90}, true},
        {"after a reset in the middle", 5, 1'000'000, 0, -2.0, {20090, 10090, 90, 90}, true, 2},
        {"after a reset at the first group: it twice, then the end", 5, 1'000'000, 0, -2.0, {90, 90}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepFixture f(5, c.pictures, c.duration);
        f.result().groupStartPosition = c.from * kBlock + 90;
        // The reset comes after the group start is set and must not clear it: the next step
        // delivers that very group instead of the one before.
        if (c.reset) f.calculator->Reset();
        f.root.settings.fastPlay = c.fastPlay;
        f.root.settings.playbackRate = c.rate;
        HRESULT last = S_OK;
        EXPECT_EQ(f.StepAll(last), c.starts);
        EXPECT_EQ(last, VFW_E_NOT_FOUND);
    }
}

// The clock counts played time upwards while the groups go backwards, so each delivered group is
// timed after the one before it.
TEST(NavScanerCalculatorVideo, StepClockRunsOnByGroupDurations) {
    // Keys beyond the display bounds (all above 65,535, all below -65,535)
    // step the same.
    for (const int64_t keyBase : {int64_t{0}, int64_t{70000}, int64_t{-80000}}) {
        for (const uint8_t fastPlay : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE("keys from " + std::to_string(keyBase) + (fastPlay != 0 ? ", fast" : ""));
            StepFixture f(5, 5, 1'000'000, keyBase);  // groups of 0.5 s
            f.root.settings.playbackRate = fastPlay != 0 ? -8.0 : -2.0;
            f.root.settings.fastPlay = fastPlay;
            int64_t start = 0;
            int64_t end = 0;
            // Each group lasts 5 * 1,000,000 units, and the clock is read after the step. The
            // first picture listed is therefore one group duration behind it.
            for (int64_t clock : {5'000'000, 10'000'000, 15'000'000}) {
                ASSERT_EQ(f.Calculate(start, end), S_FALSE);
                EXPECT_EQ(f.calculator->GetStepClock(), clock);
                EXPECT_EQ(f.List().front().second, clock - 5'000'000);
                EXPECT_EQ(f.List().size(), fastPlay != 0 ? 1u : 5u);
                // Whole groups are read to the next group; a fast step to
                // its second picture's start (no header position here).
                EXPECT_EQ(f.result().endPosition, f.result().groupStartPosition + (fastPlay != 0 ? 100 : kBlock));
            }
            // After a reset the clock starts over, so the next step gives 5,000,000 and not
            // 20,000,000.
            f.calculator->Reset();
            ASSERT_EQ(f.Calculate(start, end), S_FALSE);
            EXPECT_EQ(f.calculator->GetStepClock(), 5'000'000);
        }
    }
}

// Random collections through every entry point; nothing to check but that
// each call ends with a defined answer (and, under the sanitizers, cleanly).
class RandomHost : public NavOutsideSeeking {
public:
    // Shares the generator with the test, so one seed fixes the host's answers together with the
    // collection and the calls.
    explicit RandomHost(std::mt19937_64& random) : random_(random) {}
    bool HasPositionCallbacks() const override { return true; }
    HRESULT LookupPosition(int64_t, uint8_t* record) override {
        // Random bytes fill exactly the record size, so a read of an unset field or a write past
        // the end is not hidden or caused here.
        for (size_t i = 0; i < kOutsidePositionRecordSize; ++i) record[i] = static_cast<uint8_t>(random_());
        // Half of the records get a position and length in a believable range, so that the code
        // behind the lookup is reached too and not just its rejection of wild values.
        if (random_() % 2 == 0) {
            const int64_t position = static_cast<int64_t>(random_() % 200000);
            const int64_t length = static_cast<int64_t>(random_() % 20000);
            // Copied bytewise because the record is a plain byte buffer with no promise of
            // alignment.
            std::memcpy(record + 24, &position, 8);
            std::memcpy(record + 32, &length, 8);
        }
        return random_() % 4 == 0 ? S_FALSE : S_OK;
    }
    int64_t GetExternalDuration() override { return kNone; }

private:
    std::mt19937_64& random_;
};

TEST(NavScanerCalculatorVideo, SeededRandomCollectionsEndEveryCall) {
    // The slice kind is listed three times out of six, so about half of the units are pictures and
    // groups can form.
    const uint32_t kinds[] = {NavUnit_H264Slice, NavUnit_H264Slice, NavUnit_H264Slice, NavUnit_RangeMarker,
                              NavUnit_H264SeqParSet, NavUnit_PESPacket};
    // Zero, negative and unknown times, the smallest value and the neighbour of the unknown one,
    // to hit overflow and marker checks.
    const int64_t times[] = {0, -1, kNone, std::numeric_limits<int64_t>::min(), kNone - 1};
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        std::mt19937_64 random(seed);
        // Declared before the fixture, whose registry keeps using it, so it is destroyed later.
        RandomHost host(random);
        Fixture<Scripted<NavScanerCalculatorVideoBaseSpecial>> f(&host);
        // The count can be 0, so an empty collection is covered too.
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            // Positions come in any order and may repeat, so the units do not have to form
            // sensible groups.
            const auto position = static_cast<int64_t>(random() % 200000);
            const uint32_t kind = kinds[random() % std::size(kinds)];
            const int64_t time = random() % 3 == 0 ? times[random() % std::size(times)]
                                                   : static_cast<int64_t>(random() % 100'000'000);
            const uint8_t contiguous = random() % 5 == 0 ? 0 : 1;
            if (kind == NavUnit_H264Slice) {
                AddSlice(f.units(), position, "DIPB"[random() % 4], static_cast<int64_t>(random() % 200000), time,
                         contiguous);
            } else {
                AddUnit(f.units(), position, kind, time, contiguous);
            }
        }
        // About a third of the runs have pictures without duration, which must not stop a step
        // from ending.
        f.calculator->duration = static_cast<uint32_t>(random() % 3 == 0 ? 0 : random() % 1'000'000);
        f.calculator->randomAccess = random() % 2 == 0;
        f.root.settings.bitRate = static_cast<uint32_t>(random());
        f.root.settings.seekMethod = static_cast<uint32_t>(random() % 3);
        f.root.settings.sourceLength = random() % 2 == 0 ? kNone : static_cast<int64_t>(random() % 300000);
        f.stream->program->startTime = random() % 2 == 0 ? kNone : static_cast<int64_t>(random() % 100'000'000);
        for (int call = 0; call < 8; ++call) {
            NavSeekPosition target;
            target.unit = static_cast<uint32_t>(random() % 3);
            target.time = random() % 4 == 0 ? kNone : static_cast<int64_t>(random() % 200'000'000) - 1000;
            // Reaches from -100 to beyond the highest unit position of 199,999, so targets before
            // the first and after the last unit occur.
            target.bytePosition = static_cast<int64_t>(random() % 250000) - 100;
            target.frameNumber = static_cast<int64_t>(random() % 500);
            // Can be 0, the case in which the frame number alone picks the picture and nothing may
            // be divided by this value.
            target.bytesPerFrame = static_cast<int64_t>(random() % 3000);
            f.calculator->SetSeekPosition(target);
            f.root.settings.nextGroupStepping = static_cast<uint8_t>(random() % 2);
            f.root.settings.fastPlay = static_cast<uint8_t>(random() % 2);
            // Covers NaN and rates from 0 to -79. A rate of 0 must not lead to an endless step
            // either.
            f.root.settings.playbackRate = random() % 5 == 0 ? std::nan("") : -static_cast<double>(random() % 80);
            // Such a group start need not match a recorded group, as may happen when the
            // collection changes between steps.
            if (random() % 3 == 0) f.result().groupStartPosition = static_cast<int64_t>(random() % 200000);
            if (random() % 4 == 0) f.calculator->Reset();
            int64_t start = 0;
            int64_t end = 0;
            const HRESULT r = random() % 3 == 0
                                  ? f.calculator->CalculateScanRangeAt(&start, &end,
                                                                       random() % 4 == 0 ? kNone
                                                                                         : static_cast<int64_t>(random() % 200000),
                                                                       kNone)
                                  : f.Calculate(start, end);
            // Among the success codes just these two have a meaning to the caller, so any other
            // one fails. The seed is printed so that the run can be repeated.
            EXPECT_TRUE(r == S_OK || r == S_FALSE || FAILED(r)) << seed;
        }
    }
}

}  // namespace
