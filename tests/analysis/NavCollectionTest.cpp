/*
 * Checks the unit collection in three ways. Its walks are run over small hand-made layouts and
 * compared with the model, then with literal results for the edge cases. Units that count
 * themselves show when the collection deletes them, on replacement, on Clear and not at all when
 * they are only borrowed. A recording visitor shows which slot each kind of unit calls and with
 * which position. Fill gives the collection and the model the same units in the same order, so an
 * index means the same unit in both.
 */
#include "analysis/NavCollection.h"
#include "analysis/NavCollectionUnitTemplate.h"
#include "tests/analysis/NavCollectionModel.h"

#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObj.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpegaudio/AESHdr.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using DMX::NavCollection;
using DMX::NavCollectionUnit;
using NavCollectionModel::IndexOf;
using NavCollectionModel::IteratorAt;
using NavCollectionModel::Model;

namespace {

// The largest int64_t marks a unit without a time; the model's timed walks test for this same
// value.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

// Counts the units alive, so tests see what a collection deletes.
class CountedUnit : public NavCollectionUnit {
public:
    // The counter is borrowed and is written again in the destructor, so it has to outlive the
    // units. The tests declare it before the collection for that reason.
    CountedUnit(int64_t packetPosition, uint32_t kind, int64_t timestamp, int* alive)
        : NavCollectionUnit(packetPosition, kind, timestamp), alive_(alive) {
        ++*alive_;
    }
    // Overrides the base destructor, so a delete through a NavCollectionUnit pointer is counted
    // too.
    ~CountedUnit() override { --*alive_; }

private:
    int* alive_;
};

struct UnitSpec {
    int64_t position;
    uint32_t kind;
    uint8_t flag;
    // Rows that give only three values are units without a time.
    int64_t timestamp = kNone;
};

struct Layout {
    std::string name;
    std::vector<UnitSpec> units;
};

// Each unit is allocated here and left to the collection, so c should be one that clears itself,
// such as OwnedCollection. The model stores plain values and owns nothing.
void Fill(NavCollection& c, Model& m, const std::vector<UnitSpec>& units) {
    for (const UnitSpec& u : units) {
        c.Insert(u.position, new NavCollectionUnit(u.position, u.kind, u.timestamp), u.flag);
        m.Insert(u.position, u.kind, u.flag, u.timestamp);
    }
}

// Owns the units of a test collection.
struct OwnedCollection : NavCollection {
    // The base destructor frees the map but not the units, so they have to be deleted here, while
    // the map still exists.
    ~OwnedCollection() override { Clear(); }
};

const std::vector<Layout>& Layouts() {
    // Each row reads position, kind, flag and optional time. In "timed", NextTimed from index 0
    // passes indexes 0, 1 and 2, which have no time, and the marker at 3, and stops at 4 with time
    // 400. PrevTimed with skip from index 5 ends at once with result 1, because that unit's flag
    // is 0.
    static const std::vector<Layout> layouts = {
        {"empty", {}},
        {"one", {{100, 5, 0, 1000}}},
        {"one_marker", {{100, 1, 1}}},
        {"gap_first", {{0, 7, 0}, {10, 5, 0, 0}, {20, 5, 1}, {30, 13, 1, 20}}},
        {"gap_inside", {{0, 7, 0}, {10, 5, 1, 10}, {20, 9, 0}, {30, 5, 1, 30}, {40, 6, 1}}},
        {"gap_last", {{0, 5, 0, 0}, {10, 6, 1}, {20, 5, 1, 20}, {30, 5, 0, 30}}},
        {"markers", {{0, 1, 0}, {5, 5, 1, 5}, {10, 1, 1}, {15, 1, 0}, {20, 13, 1, 20}, {25, 1, 1}}},
        {"pictures", {{0, 5, 0, 0}, {10, 13, 1}, {20, 17, 1, 20}, {30, 19, 1}, {40, 21, 1, 40}, {50, 26, 1, 50}}},
        {"part_run", {{0, 7, 0}, {10, 8, 1}, {20, 9, 0}, {30, 26, 1}}},  // A(0) B(1) C(0) D(1)
        {"timed", {{0, 11, 0}, {10, 13, 1}, {20, 13, 1}, {30, 1, 1}, {40, 13, 1, 400}, {50, 26, 0, 500}}},
    };
    return layouts;
}

const std::vector<uint32_t>& QueryKinds() {
    // 1 finds the range markers and 2 any of the picture kinds. 3 occurs in no layout, so its
    // walks run until a gap or an edge stops them.
    static const std::vector<uint32_t> kinds = {1, 2, 3, 5, 7, 9, 13, 17, 19, 21, 26};
    return kinds;
}

// The first, a middle and the last unit, and the end.
std::vector<size_t> Starts(size_t n) {
    // In an empty layout index 0 is the end as well, so one start covers it.
    if (n == 0) {
        return {0};
    }
    // Small layouts give duplicates, which only repeat a check: one unit yields 0, 0, 0, 1.
    return {0, n / 2, n - 1, n};
}

}  // namespace

// Every query over every layout, from the first, a middle and the last unit
// and from the end, with skip set and clear, agrees with the model.
TEST(NavCollectionTest, QueriesAgreeWithTheModelOverEveryLayout) {
    for (const Layout& layout : Layouts()) {
        OwnedCollection c;
        Model m;
        Fill(c, m, layout.units);
        // Positions within a layout are unique, so no unit replaces another. Equal sizes are
        // needed before indexes from the two sides can be compared.
        ASSERT_EQ(c.size(), m.units.size()) << layout.name;
        for (size_t from : Starts(m.End())) {
            for (bool skip : {false, true}) {
                const std::string where = layout.name + " from " + std::to_string(from) + (skip ? " skip" : "");
                size_t expected = 0;
                // out is measured with IndexOf even after a result of 1, so a query has to set it
                // on failure too. A default-constructed iterator has no distance from begin.
                NavCollection::iterator out;
                for (uint32_t kind : QueryKinds()) {
                    int r = c.FindNext(IteratorAt(c, from), out, kind, skip);
                    // This call to the model also fills expected, which the next check reads, so
                    // the two checks must stay in this order.
                    EXPECT_EQ(r, m.Forward(from, expected, kind, skip)) << where << " FindNext " << kind;
                    EXPECT_EQ(IndexOf(c, out), expected) << where << " FindNext " << kind;
                    r = c.FindPrev(IteratorAt(c, from), out, kind, skip);
                    EXPECT_EQ(r, m.FindPrev(from, expected, kind, skip)) << where << " FindPrev " << kind;
                    EXPECT_EQ(IndexOf(c, out), expected) << where << " FindPrev " << kind;
                }
                // The model has no separate Next: kind 0 in Forward accepts anything but a range
                // marker.
                int r = c.Next(IteratorAt(c, from), out, skip);
                EXPECT_EQ(r, m.Forward(from, expected, 0, skip)) << where << " Next";
                EXPECT_EQ(IndexOf(c, out), expected) << where << " Next";
                r = c.Prev(IteratorAt(c, from), out, skip);
                EXPECT_EQ(r, m.Prev(from, expected, skip)) << where << " Prev";
                EXPECT_EQ(IndexOf(c, out), expected) << where << " Prev";
                r = c.NextTimed(IteratorAt(c, from), out, skip);
                EXPECT_EQ(r, m.NextTimed(from, expected, skip)) << where << " NextTimed";
                EXPECT_EQ(IndexOf(c, out), expected) << where << " NextTimed";
                r = c.PrevTimed(IteratorAt(c, from), out, skip);
                EXPECT_EQ(r, m.PrevTimed(from, expected, skip)) << where << " PrevTimed";
                EXPECT_EQ(IndexOf(c, out), expected) << where << " PrevTimed";
                for (size_t to : Starts(m.End())) {
                    // Only forward ranges are asked about. An iterator stepped forward from a
                    // later unit would never meet an earlier one.
                    if (to >= from) {
                        EXPECT_EQ(c.IsContiguous(IteratorAt(c, from), IteratorAt(c, to)), m.IsContiguous(from, to))
                            << where << " IsContiguous to " << to;
                    }
                }
            }
        }
        // These positions lie before the units, exactly on some, between others and after the
        // last. In "one", 100 hits the only unit exactly, so the answer is the end.
        for (int64_t p : {-1, 0, 5, 10, 25, 100, 1000}) {
            // The two flags start with different values, neither of them a real flag, so they can
            // agree only if the collection writes its flag, at the end as well.
            uint8_t flag = 7;
            uint8_t expectedFlag = 9;
            NavCollection::iterator out;
            c.UpperBound(out, p, flag);
            EXPECT_EQ(IndexOf(c, out), m.UpperBound(p, expectedFlag)) << layout.name << " UpperBound " << p;
            EXPECT_EQ(flag, expectedFlag) << layout.name << " UpperBound " << p;
        }
    }
}

// The walks' rules, spelled out case by case: (layout, query, from, skip) ->
// (result, out). Index = the unit's rank; the layout's size is the end.
TEST(NavCollectionTest, EdgeCasesOfTheWalks) {
    using Query = std::function<int(NavCollection&, NavCollection::iterator, NavCollection::iterator&)>;
    // Each of these helpers fixes a query's arguments and returns a callable, so a table row can
    // hold any walk. The inner lambda captures by value because it outlives the helper's
    // parameters.
    auto findNext = [](uint32_t kind, bool skip) -> Query {
        return [=](NavCollection& c, NavCollection::iterator f, NavCollection::iterator& o) { return c.FindNext(f, o, kind, skip); };
    };
    auto findPrev = [](uint32_t kind, bool skip) -> Query {
        return [=](NavCollection& c, NavCollection::iterator f, NavCollection::iterator& o) { return c.FindPrev(f, o, kind, skip); };
    };
    auto next = [](bool skip) -> Query {
        return [=](NavCollection& c, NavCollection::iterator f, NavCollection::iterator& o) { return c.Next(f, o, skip); };
    };
    auto prev = [](bool skip) -> Query {
        return [=](NavCollection& c, NavCollection::iterator f, NavCollection::iterator& o) { return c.Prev(f, o, skip); };
    };
    auto nextTimed = [](bool skip) -> Query {
        return [=](NavCollection& c, NavCollection::iterator f, NavCollection::iterator& o) { return c.NextTimed(f, o, skip); };
    };
    // from and out are indexes, and result is 0 when the walk stopped on a wanted unit and 1 when
    // it didn't.
    struct Row {
        std::string name;
        std::vector<UnitSpec> units;
        Query query;
        size_t from;
        int result;
        size_t out;
    };
    // Searching for 26 from A checks A and B, then meets flag 0 on C. It gives up with out on B,
    // index 1, although D would match.
    const std::vector<UnitSpec> run = {{0, 7, 0}, {10, 8, 1}, {20, 9, 0}, {30, 26, 1}};  // A(0) B(1) C(0) D(1)
    // Everything after the first unit is contiguous, so only the kind decides where a search
    // stops. From index 4 with skip it passes kind 26 and reaches the end, 6.
    const std::vector<UnitSpec> pictures = {{0, 5, 0}, {10, 13, 1}, {20, 17, 1}, {30, 19, 1}, {40, 21, 1}, {50, 26, 1}};
    const std::vector<UnitSpec> markers = {{0, 5, 0}, {10, 1, 1}, {20, 1, 1}, {30, 7, 1}};
    // Prev from index 3 passes the marker at 2, whose flag is 1, and halts on the marker at 1. Its
    // flag of 0 forbids the step to the picture at 0, hence result 1 with out 1.
    const std::vector<UnitSpec> gapMarker = {{0, 5, 0}, {10, 1, 0}, {20, 1, 1}, {30, 7, 1}};
    // The first three units have no time, so NextTimed runs on to index 3. Without the repeat it
    // would stop at the parameter set at index 0.
    const std::vector<UnitSpec> timed = {{0, 11, 0}, {10, 13, 1}, {20, 13, 1}, {30, 13, 1, 300}};
    // The rows for FindPrev and Prev with skip use the same two units and differ in outcome:
    // FindPrev steps over the gap before its start and finds index 0, while Prev stays at 1. From
    // the end neither needs a flag for the first step, since no unit is there to hold one.
    const std::vector<Row> rows = {
        {"skip clear returns from itself although its flag is 0", {{0, 5, 0}}, findNext(5, false), 0, 0, 0},
        {"a gap at C stops the search for D's kind on B", run, findNext(26, false), 0, 1, 1},
        {"FindPrev with skip steps over from's own gap", {{0, 5, 1}, {10, 7, 0}}, findPrev(5, true), 1, 0, 0},
        {"Prev with skip from a unit whose flag is 0 ends at once", {{0, 5, 1}, {10, 7, 0}}, prev(true), 1, 1, 1},
        {"any picture: MPEG picture", pictures, findNext(2, false), 0, 0, 0},
        {"any picture: H.264 slice", pictures, findNext(2, true), 0, 0, 1},
        {"any picture: MPEG-4 plane", pictures, findNext(2, true), 1, 0, 2},
        {"any picture: H.263 picture", pictures, findNext(2, true), 2, 0, 3},
        {"any picture: VC-1 picture", pictures, findNext(2, true), 3, 0, 4},
        {"any picture: never an AVS slice", pictures, findNext(2, true), 4, 1, 6},
        {"Next steps over range markers", markers, next(true), 0, 0, 3},
        {"Prev steps over range markers", markers, prev(true), 3, 0, 0},
        {"a range marker with flag 0 ends Prev", gapMarker, prev(true), 3, 1, 1},
        {"NextTimed from a parameter set skips slices without a time", timed, nextTimed(false), 0, 0, 3},
        {"FindNext from the end", run, findNext(7, false), 4, 1, 4},
        {"FindPrev from the end with skip clear reads nothing", run, findPrev(26, false), 4, 1, 4},
        {"FindPrev from the end with skip reaches the last unit", run, findPrev(26, true), 4, 0, 3},
        {"Prev from the end with skip clear reads nothing", run, prev(false), 4, 1, 4},
        {"Prev from the end with skip needs no flag for the first step", {{0, 5, 0}, {10, 5, 0}}, prev(true), 2, 0, 1},
        {"FindPrev from the first unit with skip", run, findPrev(7, true), 0, 1, 0},
        {"Prev from the first unit with skip clear: not a marker", run, prev(false), 0, 0, 0},
        {"Prev from the first unit with skip clear: a marker", {{0, 1, 0}}, prev(false), 0, 1, 0},
        {"empty: FindNext", {}, findNext(5, false), 0, 1, 0},
        {"empty: FindPrev with skip clear", {}, findPrev(5, false), 0, 1, 0},
        {"empty: FindPrev with skip", {}, findPrev(5, true), 0, 1, 0},
        {"empty: Prev with skip clear", {}, prev(false), 0, 1, 0},
        {"empty: Prev with skip", {}, prev(true), 0, 1, 0},
        {"empty: Next with skip", {}, next(true), 0, 1, 0},
        {"empty: NextTimed", {}, nextTimed(false), 0, 1, 0},
    };
    for (const Row& row : rows) {
        OwnedCollection c;
        Model m;
        Fill(c, m, row.units);
        NavCollection::iterator out;
        // The expected values are the row's literals, not the model's answers, so a mistake made
        // alike in the model and the collection would still show. A from equal to the size becomes
        // the end iterator.
        EXPECT_EQ(row.query(c, IteratorAt(c, row.from), out), row.result) << row.name;
        EXPECT_EQ(IndexOf(c, out), row.out) << row.name;
    }
}

// The bound is strict: asked for 100, it returns the unit at 110 and that unit's flag. With
// nothing later it returns the end and flag 0.
TEST(NavCollectionTest, UpperBoundPassesOverAUnitExactlyAtThePosition) {
    OwnedCollection c;
    c.Insert(100, new NavCollectionUnit(100, 5, kNone), 0);
    c.Insert(110, new NavCollectionUnit(110, 5, kNone), 1);
    NavCollection::iterator out;
    uint8_t flag = 0;
    c.UpperBound(out, 100, flag);
    // out is dereferenced below, so the test has to stop here if it is the end.
    ASSERT_NE(out, c.end());
    EXPECT_EQ(out->first, 110);
    EXPECT_EQ(flag, 1);

    OwnedCollection single;
    single.Insert(100, new NavCollectionUnit(100, 5, kNone), 1);
    // Set to the opposite of the expected value, so the check below proves that the flag is
    // written at the end too.
    flag = 1;
    single.UpperBound(out, 100, flag);
    EXPECT_EQ(out, single.end());
    EXPECT_EQ(flag, 0);
    // A range of no units holds no gap.
    EXPECT_TRUE(single.IsContiguous(single.begin(), single.begin()));
}

// A replaced unit is deleted exactly once; a set flag survives a replacement
// made with flag 0; inserting the unit already there keeps it.
TEST(NavCollectionTest, ReplacingAUnitDeletesTheOldOneAndKeepsASetFlag) {
    // Declared outside the block so that it outlives the units; the last check reads it after the
    // collection's destructor has run.
    int alive = 0;
    {
        OwnedCollection c;
        c.Insert(100, new CountedUnit(100, 5, kNone, &alive), 1);
        auto* replacement = new CountedUnit(100, 7, kNone, &alive);
        c.Insert(100, replacement, 0);
        // The count went from 1 to 2 when the replacement was built, and back to 1 when Insert
        // deleted the old unit.
        EXPECT_EQ(alive, 1);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c.begin()->second, replacement);
        EXPECT_EQ(replacement->kind, 7u);
        // The replacement was inserted with flag 0 but takes over the 1 of the unit it replaced.
        EXPECT_EQ(replacement->contiguous, 1);

        // Old and new are the same object here, so deleting the old one as usual would leave a
        // dangling pointer in the map.
        c.Insert(100, replacement, 0);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(c.begin()->second, replacement);

        auto* fresh = new CountedUnit(200, 5, kNone, &alive);
        c.Insert(200, fresh, 0);
        EXPECT_EQ(fresh->contiguous, 0);
        // The reverse case: a set flag replaces a clear one. This deletes fresh, so the unit is
        // read through the map from here on.
        c.Insert(200, new CountedUnit(200, 5, kNone, &alive), 1);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(c.rbegin()->second->contiguous, 1);
        // A null unit adds no entry, so walks over the map don't meet a null pointer.
        c.Insert(300, nullptr, 1);
        EXPECT_EQ(c.size(), 2u);
    }
    EXPECT_EQ(alive, 0);
}

// A local collection that borrows units frees only its map.
TEST(NavCollectionTest, ALocalCollectionLeavesBorrowedUnitsAlive) {
    int alive = 0;
    OwnedCollection owner;
    owner.Insert(10, new CountedUnit(10, 5, kNone, &alive), 0);
    owner.Insert(20, new CountedUnit(20, 5, kNone, &alive), 1);
    {
        // A plain NavCollection, not OwnedCollection: nothing clears it, so its destructor leaves
        // the units alone.
        NavCollection local;
        for (auto& entry : owner) {
            // Adds the bare pointer through the map base. Insert would also write the unit's
            // contiguous flag, which the owner's walks depend on.
            local.Map::emplace(entry.first, entry.second);
        }
        EXPECT_EQ(local.size(), 2u);
    }
    EXPECT_EQ(alive, 2);
    // Clear deletes the units and empties the map, so the second Clear, in the owner's destructor,
    // finds nothing to delete twice.
    owner.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(owner.empty());
}

namespace {

// Records the slot each unit's Accept calls.
class RecordingVisitor : public DMX::NavCollectionVisitor {
public:
    // Slot number and position, in call order. The numbers are labels of this test and have to
    // match those in its table.
    std::vector<std::pair<int, int64_t>> calls;

    void VisitVC1SequenceLayer(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VC1::VC1HdrSequenceLayer>&) override { calls.push_back({0, p}); }
    void VisitVC1PictureLayer(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VC1::VC1HdrPictureLayer>&) override { calls.push_back({1, p}); }
    void VisitVC1EntryPoint(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VC1::VC1HdrEntryPoint>&) override { calls.push_back({2, p}); }
    void VisitH263Picture(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H263::H263HdrPicture>&) override { calls.push_back({3, p}); }
    void VisitMPEG4VidObjPlane(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjPlane>&) override { calls.push_back({4, p}); }
    void VisitMPEG4VidObjLayer(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_MPEG4::MPEG4HdrVidObjLayer>&) override { calls.push_back({5, p}); }
    void VisitH264Slice(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrSlice>&) override { calls.push_back({6, p}); }
    void VisitH264AccessUD(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrAccessUD>&) override { calls.push_back({7, p}); }
    void VisitH264SEI(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrSEI>&) override { calls.push_back({8, p}); }
    void VisitH264PictParSet(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrPictParSet>&) override { calls.push_back({9, p}); }
    void VisitH264SeqParSet(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_H264::H264HdrSeqParSet>&) override { calls.push_back({10, p}); }
    void VisitVESSeqExt(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VES::VESSeqExt>&) override { calls.push_back({11, p}); }
    void VisitVESSeqHdr(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VES::VESSeqHdr>&) override { calls.push_back({12, p}); }
    void VisitVESGop(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VES::VESGop>&) override { calls.push_back({13, p}); }
    void VisitVESPictureCodingExt(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VES::VESPictureCodingExt>&) override { calls.push_back({14, p}); }
    void VisitVESPictureHdr(int64_t p, const DMX::NavCollectionUnitTemplate<SPL_VES::VESPictureHdr>&) override { calls.push_back({15, p}); }
    // The general slot, used by units whose header type has no slot of its own.
    void VisitUnit(int64_t p, const NavCollectionUnit&) override { calls.push_back({16, p}); }
};

// The unit gets a default-built header, as only its type matters for the slot. Its own position is
// 0 whatever key it is later stored under. The caller takes over the unit.
template <class H>
NavCollectionUnit* MakeUnit(uint32_t kind) {
    return new DMX::NavCollectionUnitTemplate<H>(0, kind, H(), kNone);
}

}  // namespace

// Each unit kind calls its visitor slot; walking the collection in position
// order visits every unit once with its own position.
TEST(NavCollectionTest, EachUnitKindCallsItsVisitorSlot) {
    struct Row {
        uint32_t kind;
        // A plain function pointer suffices: the lambdas in the table capture nothing, and an
        // instance of MakeUnit converts as well.
        NavCollectionUnit* (*make)(uint32_t);
        int slot;
    };
    // Kinds 1 and 3 are plain units. Kinds 15, 18 and 23 to 26 carry a header but still end in the
    // general slot, 16.
    const std::vector<Row> rows = {
        {1, [](uint32_t k) -> NavCollectionUnit* { return new NavCollectionUnit(0, k, kNone); }, 16},
        {3, [](uint32_t k) -> NavCollectionUnit* { return new NavCollectionUnit(0, k, kNone); }, 16},
        {5, MakeUnit<SPL_VES::VESPictureHdr>, 15},
        {6, MakeUnit<SPL_VES::VESPictureCodingExt>, 14},
        {7, MakeUnit<SPL_VES::VESSeqHdr>, 12},
        {8, MakeUnit<SPL_VES::VESSeqExt>, 11},
        {9, MakeUnit<SPL_VES::VESGop>, 13},
        {10, MakeUnit<SPL_H264::H264HdrSeqParSet>, 10},
        {11, MakeUnit<SPL_H264::H264HdrPictParSet>, 9},
        {12, MakeUnit<SPL_H264::H264HdrSEI>, 8},
        {13, MakeUnit<SPL_H264::H264HdrSlice>, 6},
        {14, MakeUnit<SPL_H264::H264HdrAccessUD>, 7},
        {15, MakeUnit<SPL_MPEG4::MPEG4HdrVidObj>, 16},
        {16, MakeUnit<SPL_MPEG4::MPEG4HdrVidObjLayer>, 5},
        {17, MakeUnit<SPL_MPEG4::MPEG4HdrVidObjPlane>, 4},
        {18, MakeUnit<SPL_MPEG4::MPEG4HdrVisObjSeqStart>, 16},
        {19, MakeUnit<SPL_H263::H263HdrPicture>, 3},
        {20, MakeUnit<SPL_VC1::VC1HdrEntryPoint>, 2},
        {21, MakeUnit<SPL_VC1::VC1HdrPictureLayer>, 1},
        {22, MakeUnit<SPL_VC1::VC1HdrSequenceLayer>, 0},
        {23, MakeUnit<SPL_AES::AESHdr>, 16},
        {24, MakeUnit<SPL_AC3::AC3Hdr>, 16},
        {25, MakeUnit<SPL_AAC::AACHdr>, 16},
        {26, MakeUnit<SPL_AVS::AVSHdrSlice>, 16},
    };
    OwnedCollection c;
    int64_t position = 0;
    for (const Row& row : rows) {
        // Keys rise by 100 per row, so the map's order is the table's order and call i belongs to
        // row i.
        position += 100;
        c.Insert(position, row.make(row.kind), 1);
    }
    RecordingVisitor visitor;
    for (const auto& [unitPosition, unit] : c) {
        // The key is passed in, while the unit itself holds position 0. The visitor can therefore
        // see 100, 200 and so on only if Accept hands on its argument.
        unit->Accept(unitPosition, visitor);
    }
    // Stops the test on a missing or extra call, before the loop indexes the calls by row.
    ASSERT_EQ(visitor.calls.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(visitor.calls[i].first, rows[i].slot) << "kind " << rows[i].kind;
        EXPECT_EQ(visitor.calls[i].second, static_cast<int64_t>(i + 1) * 100) << "kind " << rows[i].kind;
    }
}

// A unit keeps its own copy of the header it was built from.
TEST(NavCollectionTest, ATemplateUnitCopiesItsHeader) {
    auto header = std::make_unique<SPL_VES::VESPictureHdr>();
    header->temporal_reference = 7;
    header->vbv_delay = 0xFFFF;
    DMX::NavCollectionUnitTemplate<SPL_VES::VESPictureHdr> unit(40, 5, *header, 1234);
    // The source is freed before the unit is read, so a unit that only referred to it couldn't be
    // relied on to show these values.
    header.reset();
    EXPECT_EQ(unit.header.temporal_reference, 7);
    EXPECT_EQ(unit.header.vbv_delay, 0xFFFF);
    EXPECT_EQ(unit.packetPosition, 40);
    EXPECT_EQ(unit.timestamp, 1234);
    // A new unit isn't linked to anything yet; Insert sets this flag.
    EXPECT_EQ(unit.contiguous, 0);
}
