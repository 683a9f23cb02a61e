// The navigation's group-of-pictures model: pictures kept once per display
// key, display times laid out from durations, the picture shown at a time,
// which pictures need the group before them, durations from coded times, and
// copies that clone every picture with its header.

#include "analysis/NavGopBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using DMX::NavGopBase;
using DMX::NavGopH264;
using DMX::NavGopMpeg;
using DMX::NavGopMPEG4;
using DMX::NavPictureBase;
using DMX::NavPictureH263;
using DMX::NavPictureH264;
using DMX::NavPictureMpeg;
using DMX::NavPictureMPEG4;
using DMX::NavPictureVC1;
using DMX::TimeLine;

// The value means no time and also bounds the range: the ComputeTimes row near the end expects a
// sum that reaches kNone to be stored as kNone.
constexpr int64_t kNone = TimeLine::kNone;
constexpr uint32_t kFrame = 400000;

// A picture that counts its own destruction.
class CountedPicture : public DMX::NavPictureCloneable<CountedPicture> {
public:
    CountedPicture(int32_t key, int* freed) : key_(key), freed_(freed) {}
    // A copy takes the same counter pointer, so destroying a clone would count as well.
    CountedPicture(const CountedPicture&) = default;
    ~CountedPicture() override { ++*freed_; }
    int32_t GetKey() const override { return key_; }

private:
    int32_t key_;
    int* freed_;
};

// A plain picture with a key, a duration and a time.
std::unique_ptr<NavPictureBase> Picture(int32_t key, uint32_t duration = kFrame, int64_t time = kNone) {
    SPL_H263::H263HdrPicture header;
    auto picture = std::make_unique<NavPictureH263>(header, static_cast<uint32_t>(key));
    picture->duration = duration;
    picture->time = time;
    return picture;
}

// The order of the list is the decode order, and every picture gets the same duration and no time.
void AddPictures(NavGopBase& gop, const std::vector<int32_t>& keys, uint32_t duration = kFrame) {
    for (int32_t key : keys) {
        gop.AddPicture(Picture(key, duration));
    }
}

// "key:field" in display order, for the fields a case looks at.
std::string TimesOf(const NavGopBase& gop, int64_t NavPictureBase::*field) {
    std::string out;
    // The picture count is tested because a cleared group keeps its old key range. The walk tries
    // every integer between the two keys, so gaps are skipped, but keys far apart would make it
    // long.
    for (int32_t key = gop.GetMinKey(); gop.GetPictureCount() > 0 && key <= gop.GetMaxKey(); ++key) {
        if (const NavPictureBase* p = gop.FindByKey(key)) {
            const int64_t t = p->*field;
            out += (out.empty() ? "" : " ") + std::to_string(key) + ":" + (t == kNone ? "none" : std::to_string(t));
        }
    }
    return out;
}

// Prints no keys, just the durations in display order, so a missing picture shows up as a shorter
// list.
std::string DurationsOf(const NavGopBase& gop) {
    std::string out;
    for (int32_t key = gop.GetMinKey(); gop.GetPictureCount() > 0 && key <= gop.GetMaxKey(); ++key) {
        if (const NavPictureBase* p = gop.FindByKey(key)) {
            out += (out.empty() ? "" : " ") + std::to_string(p->duration);
        }
    }
    return out;
}

TEST(NavGopBase, KeepsOnePicturePerKeyAndFreesTheSecond) {
    // Declared outside the inner block so that it is still alive when the group's destructor frees
    // its pictures.
    int freed = 0;
    {
        NavGopBase gop;
        gop.AddPicture(std::make_unique<CountedPicture>(2, &freed));
        gop.AddPicture(std::make_unique<CountedPicture>(0, &freed));
        NavPictureBase* first = gop.FindByKey(2);
        gop.AddPicture(std::make_unique<CountedPicture>(2, &freed));
        // The rejected duplicate is already gone here, as the group took ownership of it and did
        // not keep it.
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(gop.GetPictureCount(), 2);
        // The same address as before proves that the earlier picture stayed; comparing keys could
        // not tell the two apart.
        EXPECT_EQ(gop.FindByKey(2), first);
        EXPECT_EQ(gop.GetMinKey(), 0);
        EXPECT_EQ(gop.GetMaxKey(), 2);
        // A null picture is ignored: the count stays at 2 and nothing is freed.
        gop.AddPicture(nullptr);
        EXPECT_EQ(gop.GetPictureCount(), 2);
    }
    // One rejected duplicate plus the two pictures held by the group makes 3.
    EXPECT_EQ(freed, 3);
}

TEST(NavGopBase, DecodeAndDisplayOrderLookups) {
    NavGopBase gop;
    // An empty group answers these lookups with null, so callers have to test the result before
    // using it.
    EXPECT_EQ(gop.GetPicture(0), nullptr);
    EXPECT_EQ(gop.GetFirstDisplayed(), nullptr);
    EXPECT_EQ(gop.GetLastDisplayed(), nullptr);
    AddPictures(gop, {2, 0, 1});
    // GetPicture takes an index in decode order, not a key: index 0 gives key 2 and index 2 gives
    // key 1. One past the end and -1 both give null.
    EXPECT_EQ(gop.GetPicture(0)->GetKey(), 2);
    EXPECT_EQ(gop.GetPicture(2)->GetKey(), 1);
    EXPECT_EQ(gop.GetPicture(3), nullptr);
    EXPECT_EQ(gop.GetPicture(-1), nullptr);
    EXPECT_EQ(gop.GetFirstDisplayed()->GetKey(), 0);
    EXPECT_EQ(gop.GetLastDisplayed()->GetKey(), 2);
    EXPECT_EQ(gop.FindByKey(5), nullptr);
}

TEST(NavGopBase, FirstAndLastDisplayedIgnoreFarKeys) {
    struct Row {
        std::vector<int32_t> keys;
        int32_t first;  // -1: null
        int32_t last;   // 1: null
    };
    // The rows pin the limits on both sides. A first picture is found while the smallest key is at
    // most 65535, so 65536 gives null; a last picture is found while the largest key is at least
    // -65535, so -65536 gives null. The opposite end is still found in each case.
    const Row rows[] = {
        {{65536, 70000}, -1, 70000},
        {{65535, 70000}, 65535, 70000},
        {{-65536, -70000}, -70000, 1},
        {{-65535, -70000}, -70000, -65535},
    };
    for (const Row& row : rows) {
        NavGopBase gop;
        AddPictures(gop, row.keys);
        const NavPictureBase* first = gop.GetFirstDisplayed();
        const NavPictureBase* last = gop.GetLastDisplayed();
        // Null is mapped to -1 for the first and 1 for the last picture, two keys that no row
        // uses, so a null cannot be mistaken for a real key.
        EXPECT_EQ(first ? first->GetKey() : -1, row.first) << row.keys[0];
        EXPECT_EQ(last ? last->GetKey() : 1, row.last) << row.keys[0];
    }
}

// ComputeTimes needs one fixed point: a base for the first displayed picture, or else the first
// timed picture in display order that is not marked noReference. From there durations are added
// forwards and subtracted backwards.
TEST(NavGopBase, ComputeTimes) {
    struct Row {
        const char* name;
        std::vector<int32_t> keys;  // decode order, each lasting kFrame
        std::vector<std::pair<int32_t, int64_t>> timed;
        std::vector<int32_t> noReference;
        int64_t base;
        std::string times;
        int64_t firstTime;
        int64_t endTime;
    };
    // Three pictures from here land on nearEnd, nearEnd + 400000 and exactly kNone, so the third
    // time and the end of the group both become none.
    const int64_t nearEnd = kNone - 2 * kFrame;
    // In the first row key 1 is fixed at 10000000, so key 0 gets 10000000 - 400000 = 9600000, key
    // 2 gets 10400000 and the group ends at 10800000. Times other than the anchor's are
    // overwritten: in the third row key 2 moves from 5000000 to 1400000, and in the fourth key 0
    // moves from 0 to 4200000. Without an anchor or a base, existing times stay, such as the 7 of
    // a noReference picture.
    const Row rows[] = {
        {"anchored on the one timed picture", {0, 1, 2}, {{1, 10000000}}, {}, kNone,
         "0:9600000 1:10000000 2:10400000", 9600000, 10800000},
        {"decode order is not display order", {2, 0, 1}, {{1, 10000000}}, {}, kNone,
         "0:9600000 1:10000000 2:10400000", 9600000, 10800000},
        {"the first timed picture in display order anchors", {0, 1, 2}, {{2, 5000000}, {1, 1000000}}, {}, kNone,
         "0:600000 1:1000000 2:1400000", 600000, 1800000},
        {"a no-reference picture does not anchor", {0, 1, 2}, {{0, 0}, {2, 5000000}}, {0}, kNone,
         "0:4200000 1:4600000 2:5000000", 4200000, 5400000},
        {"a given time starts at the first picture", {1, 2, 0}, {{1, 10000000}}, {}, 0, "0:0 1:400000 2:800000",
         0, 1200000},
        {"nothing timed: nothing changes", {0, 1, 2}, {}, {}, kNone, "0:none 1:none 2:none", kNone, kNone},
        {"only no-reference pictures timed", {0, 1}, {{0, 7}}, {0}, kNone, "0:7 1:none", kNone, kNone},
        {"times beyond the range saturate to none", {0, 1, 2}, {}, {}, nearEnd,
         "0:" + std::to_string(nearEnd) + " 1:" + std::to_string(nearEnd + kFrame) + " 2:none", nearEnd, kNone},
    };
    for (const Row& row : rows) {
        NavGopBase gop;
        AddPictures(gop, row.keys);
        for (const auto& [key, time] : row.timed) {
            // The time has to be set before ComputeTimes runs, since that is where it is looked
            // for as an anchor.
            gop.FindByKey(key)->time = time;
        }
        for (int32_t key : row.noReference) {
            gop.FindByKey(key)->noReference = 1;
        }
        // A base of kNone asks for the search for an anchor; any other base wins over times
        // already set, as the row with base 0 and a picture at 10000000 shows.
        gop.ComputeTimes(row.base);
        EXPECT_EQ(TimesOf(gop, &NavPictureBase::time), row.times) << row.name;
        // Both start at 0 so that the rows expecting kNone prove that GetTimes writes its outputs
        // even when the group has no times.
        int64_t first = 0;
        int64_t end = 0;
        gop.GetTimes(first, end);
        EXPECT_EQ(first, row.firstTime) << row.name;
        EXPECT_EQ(end, row.endTime) << row.name;
    }
}

// SetCodedTimes gives the time to the first picture whose key is not below the given one, then
// works outwards by durations. With key 1 at 1000, key 0 gets 1000 - 100 = 900 and key 2 gets 1000
// + 200 = 1200. With key 5 there is no such picture, so 1000 is the end of the group and key 2
// starts at 1000 - 300 = 700.
TEST(NavGopBase, SetCodedTimes) {
    struct Row {
        const char* name;
        int32_t key;
        int64_t time;
        std::string codedTimes;
    };
    // Keys 0, 1, 2 lasting 100, 200 and 300.
    const Row rows[] = {
        {"from the smallest key", 0, 1000, "0:1000 1:1100 2:1300"},
        {"from a middle key", 1, 1000, "0:900 1:1000 2:1200"},
        {"from between keys: the next key takes the time", -5, 1000, "0:1000 1:1100 2:1300"},
        {"no key that high: every picture lies before", 5, 1000, "0:400 1:500 2:700"},
        {"a time of none gives none", 1, kNone, "0:none 1:none 2:none"},
    };
    for (const Row& row : rows) {
        NavGopBase gop;
        // Added out of display order, with three different durations, so that a layout following
        // decode order would give other numbers.
        gop.AddPicture(Picture(1, 200));
        gop.AddPicture(Picture(0, 100));
        gop.AddPicture(Picture(2, 300));
        gop.SetCodedTimes(row.key, row.time);
        EXPECT_EQ(TimesOf(gop, &NavPictureBase::codedTime), row.codedTimes) << row.name;
        // Coded times and display times are separate: laying out the former must leave the latter
        // untouched.
        EXPECT_EQ(TimesOf(gop, &NavPictureBase::time), "0:none 1:none 2:none") << row.name;
    }
}

// A picture's last sixth belongs to its successor, which makes a time slightly before a boundary
// find the next picture. For key 0 the switch is at 400000 - 66666 = 333334. After the last timed
// picture a sixth of its duration is tolerated: 800000 + 66666 = 866666 is the first time that
// finds nothing.
TEST(NavGopBase, FindPictureAtTime) {
    struct Row {
        int64_t t;
        int32_t key;  // -1: null
    };
    // Keys 0, 1 at 0 and 400,000 (a sixth is 66,666), key 2 without a time.
    const Row rows[] = {
        {0, 0},
        {333333, 0},
        {333334, 1},   // the last sixth of key 0 goes to the next picture
        {466665, 1},
        {733333, 1},
        {733334, 1},   // the last sixth of the last timed picture: its successor has no time
        {866665, 1},
        {866666, -1},  // beyond a sixth after the end
        {-1, -1},
        {kNone, -1},
    };
    NavGopBase gop;
    // The rows run with just these two timed pictures in the group; key 2 joins after the loop.
    gop.AddPicture(Picture(0, kFrame, 0));
    gop.AddPicture(Picture(1, kFrame, 400000));
    for (const Row& row : rows) {
        const NavPictureBase* p = gop.FindPictureAtTime(row.t);
        EXPECT_EQ(p ? p->GetKey() : -1, row.key) << row.t;
    }
    // A picture without a time is passed over; the next one counts.
    gop.AddPicture(Picture(2));
    // The same time gave key 1 in the rows. Now key 1 has a successor, and that one takes the last
    // sixth although it has no time itself.
    EXPECT_EQ(gop.FindPictureAtTime(733334)->GetKey(), 2);
    gop.FindByKey(0)->time = kNone;
    // With key 0 untimed, the earliest known start is 400000, and 100 lies before it.
    EXPECT_EQ(gop.FindPictureAtTime(100), nullptr);
    EXPECT_EQ(gop.FindPictureAtTime(400000)->GetKey(), 1);
}

// A sixth of 600 is 100, so the picture's last sixth begins at 1500 and its end is 1600. With no
// successor, 1550 still finds it, and so does the tolerance up to 1699.
TEST(NavGopBase, FindPictureAtTimeLastPictureKeepsItsLastSixth) {
    NavGopBase gop;
    gop.AddPicture(Picture(0, 600, 1000));
    EXPECT_EQ(gop.FindPictureAtTime(1550)->GetKey(), 0);
    EXPECT_EQ(gop.FindPictureAtTime(1699)->GetKey(), 0);
    EXPECT_EQ(gop.FindPictureAtTime(1700), nullptr);
    EXPECT_EQ(gop.FindPictureAtTime(999), nullptr);
}

// Pictures in decode order for DependsOnPreviousGop: (coding type, key).
NavGopMpeg MpegGop(const std::vector<std::pair<uint8_t, uint16_t>>& pictures) {
    NavGopMpeg gop;
    for (const auto& [type, key] : pictures) {
        SPL_VES::VESPictureHdr header;
        header.picture_coding_type = type;
        header.temporal_reference = key;
        gop.AddPicture(std::make_unique<NavPictureMpeg>(header));
    }
    return gop;
}

TEST(NavGopMpeg, DependsOnPreviousGop) {
    constexpr uint8_t I = 1;
    constexpr uint8_t P = 2;
    constexpr uint8_t B = 3;
    struct Row {
        const char* name;
        std::vector<std::pair<uint8_t, uint16_t>> pictures;
        std::vector<bool> depends;  // per picture in decode order
    };
    const Row rows[] = {
        {"I P B B: the B pictures follow two anchors", {{I, 2}, {P, 5}, {B, 0}, {B, 1}}, {false, false, false, false}},
        {"I B B P: the B pictures follow only the I", {{I, 0}, {B, 1}, {B, 2}, {P, 3}}, {false, true, true, false}},
        {"B first", {{B, 0}, {I, 1}}, {true, false}},
        {"P P B: two P pictures are two anchors", {{P, 0}, {P, 1}, {B, 2}}, {false, false, false}},
        {"D pictures are no anchors", {{I, 0}, {4, 1}, {B, 2}}, {false, false, true}},
    };
    for (const Row& row : rows) {
        const NavGopMpeg gop = MpegGop(row.pictures);
        for (int32_t i = 0; i < gop.GetPictureCount(); ++i) {
            EXPECT_EQ(gop.DependsOnPreviousGop(*gop.GetPicture(i)), row.depends[static_cast<size_t>(i)])
                << row.name << ", picture " << i;
        }
    }
    // A picture of another kind never depends.
    EXPECT_FALSE(MpegGop({{I, 0}}).DependsOnPreviousGop(*Picture(1)));
}

// The rule is the one for MPEG groups with slice types in place of picture types, plus one
// exception: an IDR picture cuts every tie to earlier pictures.
TEST(NavGopH264, DependsOnPreviousGop) {
    struct Slice {
        uint8_t nalType;
        uint8_t sliceType;
    };
    const Slice idr{5, 7};
    const Slice i{1, 2};
    const Slice si{1, 4};
    const Slice p{1, 0};
    const Slice sp{1, 3};
    const Slice b{1, 1};
    // Slice types 5 to 9 repeat the meanings of 0 to 4, so 6 is a B slice just like 1 and must
    // give the same answer.
    const Slice b6{1, 6};
    struct Row {
        const char* name;
        std::vector<Slice> pictures;
        std::vector<bool> depends;
    };
    // The first two rows differ only in the opening picture: a single reference precedes the B
    // slices in both, yet after an IDR they do not depend. In the last row the second B still
    // depends, because the first B does not count as a reference.
    const Row rows[] = {
        {"IDR B B P: nothing before the IDR", {idr, b, b6, p}, {false, false, false, false}},
        {"I B B P: open group", {i, b, b6, p}, {false, true, true, false}},
        {"I P B: two references", {i, p, b}, {false, false, false}},
        {"SI SP B: two references", {si, sp, b}, {false, false, false}},
        {"B first", {b, i}, {true, false}},
        {"B B: B slices are no references", {i, b, b}, {false, true, true}},
    };
    for (const Row& row : rows) {
        NavGopH264 gop;
        int32_t key = 0;
        for (const Slice& s : row.pictures) {
            SPL_H264::H264HdrSlice header;
            header.nal_unit_type = s.nalType;
            header.slice_type = s.sliceType;
            gop.AddPicture(std::make_unique<NavPictureH264>(header, key));
            // Keys rise with decode order here, so the expected answers come from the order of the
            // pictures, not from the display position.
            key += 2;
        }
        for (int32_t n = 0; n < gop.GetPictureCount(); ++n) {
            EXPECT_EQ(gop.DependsOnPreviousGop(*gop.GetPicture(n)), row.depends[static_cast<size_t>(n)])
                << row.name << ", picture " << n;
        }
        // A picture of another kind gives false whatever the group holds.
        EXPECT_FALSE(gop.DependsOnPreviousGop(*Picture(99))) << row.name;
    }
}

TEST(NavGopBase, OtherKindsNeverDependOnThePreviousGop) {
    NavGopMPEG4 mpeg4;
    DMX::NavGopVC1 vc1;
    DMX::NavGopH263 h263;
    DMX::NavGopAVS avs;
    // The groups are reached through base pointers, so the call has to dispatch to each kind. All
    // of them are given H.263 pictures.
    for (NavGopBase* gop : std::vector<NavGopBase*>{&mpeg4, &vc1, &h263, &avs}) {
        gop->AddPicture(Picture(1));
        gop->AddPicture(Picture(0));
        // Index 1 is key 0, decoded second but displayed first, which is the arrangement a
        // dependent picture would have.
        EXPECT_FALSE(gop->DependsOnPreviousGop(*gop->GetPicture(1)));
    }
}

// A duration becomes the distance from a picture's start to the start of the next displayed one,
// if that distance is above 0 and fits into 32 bits. Otherwise the old duration stays, as it does
// for the last picture, which has no successor.
TEST(NavGopBase, DeriveDurations) {
    struct Row {
        const char* name;
        std::vector<int64_t> codedTimes;  // per key 0, 1, ... in display order; each lasts 1000
        std::string durations;
    };
    const int64_t big = int64_t{1} << 33;
    // In the third row key 1 has no coded time, so its start is taken as 0 + 1000 = 1000 and its
    // duration becomes 2500 - 1000 = 1500. In the row with big, the distance 8589934592 does not
    // fit and 1000 stays, while the next distance of 10 is used.
    const Row rows[] = {
        {"exact differences; the last keeps its own", {0, 400, 1000, 1300}, "400 600 300 1000"},
        {"before the first coded time the start is unknown", {kNone, 5000, 5500}, "1000 500 1000"},
        {"an uncoded picture starts where the one before it ends", {0, kNone, 2500}, "1000 1500 1000"},
        {"a difference of 0 keeps the duration", {0, 0, 400}, "1000 400 1000"},
        {"coded times out of order keep the duration", {1000, 500, 900}, "1000 400 1000"},
        {"a difference beyond 32 bits keeps the duration", {0, big, big + 10}, "1000 10 1000"},
        {"a difference of 0xFFFFFFFF is kept", {0, 0xFFFFFFFF}, "4294967295 1000"},
    };
    for (const Row& row : rows) {
        NavGopH264 h264;
        NavGopMPEG4 mpeg4;
        for (size_t k = 0; k < row.codedTimes.size(); ++k) {
            for (NavGopBase* gop : std::vector<NavGopBase*>{&h264, &mpeg4}) {
                // Pictures go in from the highest key down, so neighbours have to be found by key
                // and not by decode order. A new picture is made for each group, since a group
                // owns what it is given.
                auto picture = Picture(static_cast<int32_t>(row.codedTimes.size() - 1 - k), 1000);
                picture->codedTime = row.codedTimes[row.codedTimes.size() - 1 - k];
                gop->AddPicture(std::move(picture));
            }
        }
        h264.DeriveDurations();
        mpeg4.DeriveDurations();
        EXPECT_EQ(DurationsOf(h264), row.durations) << row.name;
        EXPECT_EQ(DurationsOf(mpeg4), row.durations) << row.name;
    }
}

TEST(NavGopBase, ClearKeepsKeysAndTimesResetDropsThem) {
    NavGopBase gop;
    AddPictures(gop, {3, 4});
    gop.SetStartPosition(10);
    gop.SetEndPosition(20);
    // Keys 3 and 4 start at 0 and 400000, giving the end of 800000 that must survive Clear.
    gop.ComputeTimes(0);
    gop.Clear();
    EXPECT_EQ(gop.GetPictureCount(), 0);
    EXPECT_EQ(gop.FindByKey(3), nullptr);
    // The key range outlives the pictures, so it says nothing about whether any are present; the
    // picture count does.
    EXPECT_EQ(gop.GetMinKey(), 3);
    EXPECT_EQ(gop.GetMaxKey(), 4);
    EXPECT_EQ(gop.GetStartPosition(), 10);
    int64_t first = 0;
    int64_t end = 0;
    gop.GetTimes(first, end);
    EXPECT_EQ(end, 2 * kFrame);
    // The first picture after a clear sets both keys.
    AddPictures(gop, {7});
    // Widening the old range of 3 to 4 would have given 3 here.
    EXPECT_EQ(gop.GetMinKey(), 7);
    EXPECT_EQ(gop.GetMaxKey(), 7);

    gop.Reset();
    EXPECT_EQ(gop.GetPictureCount(), 0);
    // Both keys are 0 after a reset, the same as in a group holding only key 0, so emptiness again
    // has to be read from the picture count.
    EXPECT_EQ(gop.GetMinKey(), 0);
    EXPECT_EQ(gop.GetMaxKey(), 0);
    EXPECT_EQ(gop.GetStartPosition(), kNone);
    EXPECT_EQ(gop.GetEndPosition(), kNone);
    gop.GetTimes(first, end);
    EXPECT_EQ(first, kNone);
    EXPECT_EQ(end, kNone);
    // Resetting a group that is already empty is allowed and leaves it empty.
    gop.Reset();
    EXPECT_EQ(gop.GetPictureCount(), 0);
}

TEST(NavGopBase, CopiesCloneEveryPictureWithItsKindAndHeader) {
    NavGopMpeg gop;
    SPL_VES::VESPictureHdr header;
    header.temporal_reference = 1;
    header.picture_coding_type = 2;
    header.vbv_delay = 777;
    auto mpeg = std::make_unique<NavPictureMpeg>(header);
    mpeg->time = 5;
    mpeg->noReference = 1;
    mpeg->codedTime = 6;
    mpeg->duration = 7;
    mpeg->startPosition = 8;
    mpeg->headerPosition = 9;
    gop.AddPicture(std::move(mpeg));
    // The header can be reused because the first picture holds its own copy: its clone still
    // reports key 1 below.
    header.temporal_reference = 0;
    gop.AddPicture(std::make_unique<NavPictureMpeg>(header));
    gop.SetStartPosition(100);
    gop.SetEndPosition(200);
    gop.closedGop = 1;
    gop.gopTime = 3000;

    // Copying must go through each picture's virtual Clone, since the group knows its pictures by
    // their base class only.
    const NavGopMpeg copy(gop);
    ASSERT_EQ(copy.GetPictureCount(), 2);
    const auto* cloned = dynamic_cast<const NavPictureMpeg*>(copy.GetPicture(0));
    ASSERT_NE(cloned, nullptr);
    // A different address shows that the copy owns its own picture, so the two groups do not free
    // the same object.
    EXPECT_NE(cloned, gop.GetPicture(0));
    EXPECT_EQ(cloned->GetKey(), 1);
    EXPECT_EQ(cloned->picture_coding_type, 2);
    EXPECT_EQ(cloned->vbv_delay, 777);
    EXPECT_EQ(cloned->time, 5);
    EXPECT_EQ(cloned->noReference, 1);
    EXPECT_EQ(cloned->codedTime, 6);
    EXPECT_EQ(cloned->duration, 7u);
    EXPECT_EQ(cloned->startPosition, 8);
    EXPECT_EQ(cloned->headerPosition, 9);
    // The lookup by key has to work in the copy too: key 0 was added second but is displayed
    // first.
    EXPECT_EQ(copy.GetFirstDisplayed()->GetKey(), 0);
    EXPECT_EQ(copy.GetStartPosition(), 100);
    EXPECT_EQ(copy.GetEndPosition(), 200);
    EXPECT_EQ(copy.closedGop, 1);
    EXPECT_EQ(copy.gopTime, 3000);

    NavGopMpeg assigned;
    // The target starts with other keys so that leftovers would show: after the assignment key 5
    // is gone and the range is 0 to 1, not 0 to 7.
    AddPictures(assigned, {5, 6, 7});
    assigned = gop;
    EXPECT_EQ(assigned.GetPictureCount(), 2);
    EXPECT_EQ(assigned.FindByKey(5), nullptr);
    EXPECT_EQ(assigned.GetMinKey(), 0);
    EXPECT_EQ(assigned.GetMaxKey(), 1);
}

TEST(NavGopBase, AssignToItselfChangesNothing) {
    NavGopBase gop;
    AddPictures(gop, {1, 0});
    gop.SetStartPosition(42);
    // Kept to show that self-assignment leaves the very same picture in place. Clearing the group
    // before cloning from it would lose everything, and cloning again would leave pointers like
    // this one dangling.
    NavPictureBase* before = gop.GetPicture(0);
    NavGopBase& same = gop;
    gop.Assign(same);
    gop = same;
    EXPECT_EQ(gop.GetPictureCount(), 2);
    EXPECT_EQ(gop.GetPicture(0), before);
    EXPECT_EQ(gop.GetStartPosition(), 42);
}

TEST(NavGopBase, AssignFromACopyFollowsRewrittenKeys) {
    // As the VC-1 collector does: keys in decode order I P B B P rewritten in
    // a copy into display order, then the group rebuilt from it.
    DMX::NavGopVC1 gop;
    const uint32_t types[] = {1, 2, 3, 3, 2};
    for (uint32_t k = 0; k < 5; ++k) {
        SPL_VC1::VC1HdrPictureLayer header;
        header.pictureType = types[k];
        gop.AddPicture(std::make_unique<NavPictureVC1>(header, k));
    }
    DMX::NavGopVC1 copy(gop);
    const uint32_t displayKeys[] = {0, 3, 1, 2, 4};
    for (int32_t k = 0; k < 5; ++k) {
        // The cast holds because only VC-1 pictures were added and clones keep their kind. SetKey
        // acts on the picture, not through the group, so Assign has to go by the keys the pictures
        // report now.
        static_cast<NavPictureVC1*>(copy.GetPicture(k))->SetKey(displayKeys[k]);
    }
    gop.Assign(copy);
    std::string order;
    for (int32_t key = 0; key < 5; ++key) {
        order += std::to_string(static_cast<const NavPictureVC1*>(gop.FindByKey(key))->pictureType);
    }
    // Types by display key 0 to 4 are I, B, B, P, P, that is 1, 3, 3, 2, 2.
    EXPECT_EQ(order, "13322");
    // Only the display order changed: the picture decoded second is still at index 1, now with key
    // 3.
    EXPECT_EQ(gop.GetPicture(1)->GetKey(), 3);
}

TEST(NavPictureBase, EveryKindClonesItsHeaderKeyAndFields) {
    SPL_VES::VESPictureHdr ves;
    ves.temporal_reference = 11;
    ves.vbv_delay = 500;
    SPL_H264::H264HdrSlice slice;
    slice.slice_type = 6;
    slice.frame_num = 9;
    SPL_MPEG4::MPEG4HdrVidObjPlane plane;
    plane.vop_coding_type = 2;
    plane.vop_time_increment = 17;
    SPL_VC1::VC1HdrPictureLayer layer;
    layer.pictureType = 4;
    layer.RPTFRM = 2;
    SPL_H263::H263HdrPicture h263;
    h263.TR = 200;
    h263.source_format = 3;

    struct Row {
        std::unique_ptr<NavPictureBase> picture;
        int32_t key;
        // A plain function pointer is enough because the lambdas capture nothing. Each one casts
        // to a reference, which throws if the clone is of the wrong kind.
        std::string (*header)(const NavPictureBase&);
        std::string expected;
    };
    // Filled with push_back because a Row owns its picture and cannot be copied out of an
    // initializer list.
    std::vector<Row> rows;
    // This kind takes its key from the header, here temporal_reference 11; the other four get
    // theirs as a constructor argument.
    rows.push_back({std::make_unique<NavPictureMpeg>(ves), 11,
                    [](const NavPictureBase& p) {
                        return std::to_string(dynamic_cast<const NavPictureMpeg&>(p).vbv_delay);
                    },
                    "500"});
    rows.push_back({std::make_unique<NavPictureH264>(slice, -4), -4,
                    [](const NavPictureBase& p) {
                        const auto& s = dynamic_cast<const NavPictureH264&>(p);
                        return std::to_string(s.slice_type) + "/" + std::to_string(s.frame_num);
                    },
                    "6/9"});
    rows.push_back({std::make_unique<NavPictureMPEG4>(plane, 18u), 18,
                    [](const NavPictureBase& p) {
                        const auto& v = dynamic_cast<const NavPictureMPEG4&>(p);
                        return std::to_string(v.vop_coding_type) + "/" + std::to_string(v.vop_time_increment);
                    },
                    "2/17"});
    rows.push_back({std::make_unique<NavPictureVC1>(layer, 3u), 3,
                    [](const NavPictureBase& p) {
                        const auto& v = dynamic_cast<const NavPictureVC1&>(p);
                        return std::to_string(v.pictureType) + "/" + std::to_string(v.RPTFRM);
                    },
                    "4/2"});
    // The key 456 differs from TR, which is 200, so the clone has to carry the key itself and
    // cannot read it back from the header.
    rows.push_back({std::make_unique<NavPictureH263>(h263, 456u), 456,
                    [](const NavPictureBase& p) {
                        const auto& h = dynamic_cast<const NavPictureH263&>(p);
                        return std::to_string(h.TR) + "/" + std::to_string(h.source_format);
                    },
                    "200/3"});
    for (Row& row : rows) {
        NavPictureBase& original = *row.picture;
        // A new picture has no times or positions, and its duration is 0 until someone sets it.
        EXPECT_EQ(original.time, kNone);
        EXPECT_EQ(original.codedTime, kNone);
        EXPECT_EQ(original.startPosition, kNone);
        EXPECT_EQ(original.headerPosition, kNone);
        EXPECT_EQ(original.noReference, 0);
        EXPECT_EQ(original.duration, 0u);
        // None of these equals its default, so a field that Clone left out would be noticed.
        original.time = 1;
        original.noReference = 1;
        original.codedTime = 2;
        original.duration = 3;
        original.startPosition = 4;
        original.headerPosition = 5;
        const std::unique_ptr<NavPictureBase> owned = original.Clone();
        // The raw pointer is for reading only; owned keeps the clone alive until the end of the
        // loop body.
        const NavPictureBase* clone = owned.get();
        // Applied to a reference to a polymorphic type, typeid gives the actual kind, which tells
        // the rows apart in a failure message.
        const char* kind = typeid(original).name();
        EXPECT_NE(clone, &original) << kind;
        EXPECT_EQ(typeid(*clone), typeid(original)) << kind;
        EXPECT_EQ(clone->GetKey(), row.key) << kind;
        EXPECT_EQ(row.header(*clone), row.expected) << kind;
        EXPECT_EQ(clone->time, 1) << kind;
        EXPECT_EQ(clone->noReference, 1) << kind;
        EXPECT_EQ(clone->codedTime, 2) << kind;
        EXPECT_EQ(clone->duration, 3u) << kind;
        EXPECT_EQ(clone->startPosition, 4) << kind;
        EXPECT_EQ(clone->headerPosition, 5) << kind;
    }
}

}  // namespace
