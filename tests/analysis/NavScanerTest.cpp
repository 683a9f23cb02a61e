/*
 * Calls the navigation scanners directly with invented positions and headers, then compares the
 * unit collection they fill with expected tables. The cases follow one parse pass in its order:
 * Reset, BeginRange, the recorded headers, EndRange. Two pieces of state carry over between calls:
 * the collection, which outlives a Reset, and the scanner's own contiguous flag, which the next
 * recorded unit takes. A unit with flag 0 begins a run, and flag 1 joins it to the unit before it,
 * so most checks are about where runs begin and end.
 */
#include "analysis/NavScanerAudio.h"
#include "analysis/NavScanerBase.h"
#include "analysis/NavScanerPES.h"
#include "analysis/NavScanerVES.h"
#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace DMX;

namespace {

constexpr int64_t kNone = NavScanerBase::kNone;

// A plain copy of a unit's key and fields, so that a whole collection compares with == against a
// table. The timestamp is left out, and tests that care about it read it from the collection.
struct U {
    int64_t position;
    uint32_t kind;
    uint8_t flag;
    int64_t packetPosition;
    bool operator==(const U&) const = default;
};

std::vector<U> Units(const NavCollection& c) {
    std::vector<U> out;
    for (const auto& [p, u] : c) {
        out.push_back(U{p, u->kind, u->contiguous, u->packetPosition});
    }
    return out;
}

std::string Show(const std::vector<U>& units) {
    std::string s;
    for (const U& u : units) {
        s += "(" + std::to_string(u.position) + " k" + std::to_string(u.kind) + " f" + std::to_string(u.flag) + " p" +
             std::to_string(u.packetPosition) + ")";
    }
    return s;
}

// The scanner is given the address of units, so units has to be declared first. The destructor
// clears the collection while both members still exist.
struct Fixture {
    NavCollection units;
    NavScanerPES scanner{SPL::StreamIdentifier{}, &units};
    Fixture() = default;
    explicit Fixture(const std::vector<U>& start) {
        for (const U& u : start) {
            // The flag goes in through Insert and not through the unit's constructor, whose last
            // argument is the timestamp, here absent.
            units.Insert(u.position, new NavCollectionUnit(u.packetPosition, u.kind, kNone), u.flag);
        }
    }
    ~Fixture() { units.Clear(); }
};

}  // namespace

TEST(NavScanerTest, RecordingStartsARunAfterEachReset) {
    Fixture f;
    int64_t first = 0;
    int64_t last = 0;
    f.scanner.GetScannedRange(first, last);
    EXPECT_EQ(first, kNone);
    EXPECT_EQ(last, kNone);

    f.scanner.Reset();
    f.scanner.OnPESHeader(1000, 900);
    f.scanner.OnPESHeader(2000, kNone);
    // The second Reset forgets the scanned range but leaves the units at 1000 and 2000 in the
    // collection. The range read after the next two headers therefore starts at 5000, not 1000.
    f.scanner.Reset();
    f.scanner.GetScannedRange(first, last);
    EXPECT_EQ(first, kNone);
    EXPECT_EQ(last, kNone);
    f.scanner.OnPESHeader(5000, 1234);
    f.scanner.OnPESHeader(6000, kNone);
    f.scanner.GetScannedRange(first, last);
    EXPECT_EQ(first, 5000);
    EXPECT_EQ(last, 6000);

    // 1000 and 5000 are the first units after a Reset and get flag 0; 2000 and 6000 follow a unit
    // of the same pass and get flag 1. The kind 3 is what OnPESHeader records, and each packet
    // position equals the unit's own.
    EXPECT_EQ(Units(f.units), (std::vector<U>{{1000, 3, 0, 1000}, {2000, 3, 1, 2000}, {5000, 3, 0, 5000}, {6000, 3, 1, 6000}}));
    EXPECT_EQ(f.units.at(1000)->timestamp, 900);
    EXPECT_EQ(f.units.at(5000)->timestamp, 1234);
    EXPECT_FALSE(f.units.at(2000)->HasTimestamp());
}

TEST(NavScanerTest, BeginRangeCases) {
    struct Case {
        const char* name;
        std::vector<U> before;
        bool recordFirst;  // a unit recorded at 100 before the range (scanner flag 1)
        int64_t start;
        std::vector<U> after;
        uint8_t flagAfter;
    };
    // In these tables kind 1 is a range marker. A range that starts at 1500, between 1000 and
    // 2000, needs no marker when the unit at 2000 has flag 1 and its packet also starts at or
    // after 1500. With the packet at 1400, or with flag 0 at 2000, a marker appears at 1500.
    const std::vector<Case> cases = {
        {"inside a run: no marker, the flag set",
         {{1000, 3, 0, 1000}, {2000, 3, 1, 2000}}, false, 1500,
         {{1000, 3, 0, 1000}, {2000, 3, 1, 2000}}, 1},
        {"the next unit's packet starts before the range: a marker",
         {{1000, 3, 0, 1000}, {2000, 5, 1, 1400}}, false, 1500,
         {{1000, 3, 0, 1000}, {1500, 1, 0, 1500}, {2000, 5, 1, 1400}}, 1},
        {"the next unit starts a run: a marker with the old flag",
         {{1000, 3, 0, 1000}, {2000, 3, 0, 2000}}, false, 1500,
         {{1000, 3, 0, 1000}, {1500, 1, 0, 1500}, {2000, 3, 0, 2000}}, 1},
        {"on a unit that starts a run: nothing, the flag as it was",
         {{1000, 3, 0, 1000}, {2000, 3, 0, 2000}}, false, 2000,
         {{1000, 3, 0, 1000}, {2000, 3, 0, 2000}}, 0},
        {"on the first unit of the collection: nothing",
         {{1000, 3, 1, 1000}}, false, 1000,
         {{1000, 3, 1, 1000}}, 0},
        {"unexplored, after a reset: a marker with flag 0",
         {}, false, 700,
         {{700, 1, 0, 700}}, 1},
        {"unexplored, after a recorded unit: a marker with flag 1",
         {{5000, 3, 0, 5000}}, true, 7000,
         {{100, 3, 0, 100}, {5000, 3, 0, 5000}, {7000, 1, 1, 7000}}, 1},
        {"before the first unit: a marker",
         {{1000, 3, 1, 1000}}, false, 10,
         {{10, 1, 0, 10}, {1000, 3, 1, 1000}}, 1},
    };
    for (const Case& c : cases) {
        Fixture f(c.before);
        f.scanner.Reset();
        if (c.recordFirst) {
            // Recording one unit turns the scanner's flag from 0 to 1. The marker that BeginRange
            // then places at 7000 takes that 1, while after a bare Reset a marker gets 0.
            f.scanner.OnPESHeader(100, kNone);
        }
        EXPECT_EQ(f.scanner.BeginRange(c.start), S_OK) << c.name;
        EXPECT_EQ(Units(f.units), c.after) << c.name << ": " << Show(Units(f.units));
        EXPECT_EQ(f.scanner.GetContiguous(), c.flagAfter) << c.name;
    }
}

TEST(NavScanerTest, EndRangeCases) {
    struct Case {
        const char* name;
        std::vector<U> before;
        int64_t start;
        int64_t end;
        HRESULT result;
        std::vector<U> after;
    };
    // Each unit starts with flag 0, so joining shows as a change to 1. For the range 1000 to 2500,
    // the unit at 1000 is the start and stays 0, 2000 becomes 1, 3000 lies past the end and stays
    // 0, and 2500 holds no unit and so gets a marker.
    const std::vector<U> three = {{1000, 3, 0, 1000}, {2000, 3, 0, 2000}, {3000, 3, 0, 3000}};
    const std::vector<Case> cases = {
        {"units in (start, end] joined, a marker at end", three, 1000, 2500, S_OK,
         {{1000, 3, 0, 1000}, {2000, 3, 1, 2000}, {2500, 1, 1, 2500}, {3000, 3, 0, 3000}}},
        {"a unit exactly at end gets the flag, no marker", three, 1000, 3000, S_OK,
         {{1000, 3, 0, 1000}, {2000, 3, 1, 2000}, {3000, 3, 1, 3000}}},
        {"start between units", three, 1500, 2000, S_OK,
         {{1000, 3, 0, 1000}, {2000, 3, 1, 2000}, {3000, 3, 0, 3000}}},
        {"an empty collection gets one marker", {}, 10, 20, S_OK, {{20, 1, 1, 20}}},
        {"start equal to end: nothing", three, 2000, 2000, S_FALSE, three},
        {"start after end: nothing", three, 3000, 1000, S_FALSE, three},
    };
    for (const Case& c : cases) {
        Fixture f(c.before);
        f.scanner.Reset();
        EXPECT_EQ(f.scanner.EndRange(c.start, c.end), c.result) << c.name;
        EXPECT_EQ(Units(f.units), c.after) << c.name << ": " << Show(Units(f.units));
        EXPECT_EQ(f.scanner.GetContiguous(), 0) << c.name << ": EndRange leaves the scanner's flag";
    }
}

TEST(NavScanerTest, OverlappingRangesJoinIntoOneRunAndARangeApartLeavesAGap) {
    // Packets every 1000 bytes; three overlapping ranges and one apart.
    Fixture f;
    // A failing ASSERT inside the lambda leaves the lambda but not the test, so the later passes
    // and checks still run.
    auto parse = [&f](int64_t start, int64_t end) {
        f.scanner.Reset();
        ASSERT_EQ(f.scanner.BeginRange(start), S_OK);
        // Rounds the start up to the next multiple of 1000: 8200 gives 9199 / 1000 * 1000 = 9000,
        // and 0 stays 0. The end is exclusive, so the pass up to 45000 records its last packet at
        // 44000.
        for (int64_t p = (start + 999) / 1000 * 1000; p < end; p += 1000) {
            f.scanner.OnPESHeader(p, p * 10);
        }
        ASSERT_EQ(f.scanner.EndRange(start, end), S_OK);
    };
    parse(0, 10500);
    // Records 9000 and 10000 a second time. The count of 20 below holds only if a position
    // recorded twice stays one unit.
    parse(8200, 20300);
    parse(4100, 9000);
    parse(40000, 45000);

    auto it = f.units.begin();
    NavCollection::iterator out;
    // From the start the run reaches the end of the second range.
    EXPECT_EQ(f.units.FindNext(it, out, NavUnit_PESPacket, true), 0);
    // Starts at 1 because the search above has already moved from the first unit to the packet at
    // 1000.
    int count = 1;
    // The result iterator is also the next starting point. When the search fails, it is left where
    // the run stopped, which the check on 20300 relies on.
    while (f.units.FindNext(out, out, NavUnit_PESPacket, true) == 0) {
        ++count;
    }
    EXPECT_EQ(count, 20);  // 1000 .. 20000 after the first at 0
    EXPECT_EQ(out->first, 20300) << "stopped at the marker before the gap";
    auto apart = f.units.find(40000);
    ASSERT_NE(apart, f.units.end());
    EXPECT_EQ(apart->second->contiguous, 0) << "the range apart begins a new run";
    EXPECT_EQ(f.units.at(20300)->kind, NavUnit_RangeMarker);
    EXPECT_FALSE(f.units.IsContiguous(f.units.begin(), f.units.end()));
    EXPECT_TRUE(f.units.IsContiguous(std::next(f.units.begin()), f.units.find(20300)));
}

TEST(NavScanerTest, CodecScannersRecordTheirKindsAndOnlyPictureLevelUnitsTakeTheTime) {
    NavCollection units;
    NavScanerVES ves(SPL::StreamIdentifier{}, &units);
    // The headers stay default-constructed, since the checks look at kind, time and flag and not
    // at header fields.
    SPL_VES::VESSeqHdr seq;
    SPL_VES::VESPictureHdr picture;
    ves.OnVESSeqHdr(10, 0, &seq);
    ves.OnVESPictureHdr(40, 0, &picture, 5555);
    ves.OnVESGop(50, 0, nullptr);  // no header: nothing recorded
    EXPECT_EQ(units.size(), 2u);
    EXPECT_EQ(units.at(10)->kind, NavUnit_VESSeqHdr);
    EXPECT_FALSE(units.at(10)->HasTimestamp());
    EXPECT_EQ(units.at(40)->kind, NavUnit_VESPictureHdr);
    EXPECT_EQ(units.at(40)->timestamp, 5555);
    EXPECT_EQ(units.at(40)->contiguous, 1);

    // A second scanner fills the same collection, so both codecs' units lie side by side and are
    // told apart by kind.
    NavScanerAudio audio(SPL::StreamIdentifier{}, &units);
    SPL_AES::AESHdr frame;
    audio.OnAESHdr(100, 90, &frame, 777);
    EXPECT_EQ(units.at(100)->kind, NavUnit_AESHdr);
    EXPECT_EQ(units.at(100)->packetPosition, 90);
    EXPECT_FALSE(units.at(100)->HasTimestamp()) << "audio units never carry the packet time";
    units.Clear();
}
