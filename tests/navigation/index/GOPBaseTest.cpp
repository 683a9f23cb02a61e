// The index's group-of-pictures model: pictures kept once per display key
// (a repeated key's picture freed), display order by signed key, display
// times and times laid out from durations, numbering in display order,
// lookups, and copies that keep every picture's class and header.

#include "navigation/index/GOPBase.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/ves/VESPictureHdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using DMX::GOPBase;
using DMX::PictureBase;
using DMX::PictureTemplate;

// The group's times and positions, as well as those of its pictures, use this one value for "not
// set", so one check against it serves all of them in the cases below.
constexpr int64_t kNone = DMX::TimeLine::kNone;

// A picture that counts its own destruction.
class CountingPicture : public PictureBase {
public:
    // The counter is borrowed, not owned. It must outlive each picture that points to it, because
    // the destructor writes through the pointer.
    CountingPicture(uint32_t key, int* freed) : PictureBase(key), freed_(freed) {}
    ~CountingPicture() override { ++*freed_; }

private:
    int* freed_;
};

// Printing the sentinel as a word keeps the expected strings free of its numeric value. The helper
// also serves for positions, which use the same sentinel.
std::string Time(int64_t t) { return t == kNone ? "none" : std::to_string(t); }

// One picture field in decode order, space-separated.
std::string InDecodeOrder(const GOPBase& gop, const std::function<std::string(const PictureBase&)>& field) {
    // Relies on GetPicture(i) being non-null for each index below the count, since the result is
    // dereferenced without a check.
    std::string out;
    for (int32_t i = 0; i < gop.GetPictureCount(); ++i) {
        out += (i == 0 ? "" : " ") + field(*gop.GetPicture(i));
    }
    return out;
}

// The key is stored unsigned but ordered as signed, so it is printed through int32_t: 0x80000000
// comes out as -2147483648. A null picture prints as "null", so a failed lookup can be part of an
// expected string.
std::string Key(const PictureBase* p) {
    return p == nullptr ? "null" : std::to_string(static_cast<int32_t>(p->GetDisplayKey()));
}

// The fields are filled by position, so their order matters: {0, 100, 1000, 1} is key 0, duration
// 100, time 1000, excluded as anchor. Trailing fields may be left out and then take the defaults
// here.
struct Picture {
    uint32_t key;
    uint32_t duration = PictureBase::kDefaultDuration;
    int64_t time = kNone;
    uint8_t anchorExcluded = 0;
};

// act gets a mutable group because most cases change it first, then returns all it observed as one
// string. A case can thus check several results with a single comparison.
struct Case {
    const char* name;
    std::vector<Picture> pictures;  // added in this (decode) order
    std::function<std::string(GOPBase&)> act;
    std::string expected;
};

TEST(GOPBase, Cases) {
    const Case cases[] = {
        {"keys 2 0 1: decode order, display order, key range",
         {{2}, {0}, {1}},
         [](GOPBase& g) {
             // The key added first, 2, is also the last one shown, and the key decoded last, 1,
             // sits in the middle. A mix-up of decode and display order would therefore change the
             // string.
             return "decode0=" + Key(g.GetPicture(0)) + " first=" + Key(g.GetFirstInDisplayOrder()) +
                    " last=" + Key(g.GetLastInDisplayOrder()) + " lastDecoded=" + Key(g.GetLastInDecodeOrder()) +
                    " min=" + std::to_string(g.GetMinDisplayKey()) + " max=" + std::to_string(g.GetMaxDisplayKey());
         },
         "decode0=2 first=0 last=2 lastDecoded=1 min=0 max=2"},
        {"numbering in display order",
         {{2}, {0}, {1}},
         [](GOPBase& g) {
             // Each picture's index is its place among the sorted keys, while the output stays in
             // decode order. Keys 2, 0, 1 sort to 0, 1, 2, so the indexes read back as 2 0 1.
             g.NumberInDisplayOrder();
             return InDecodeOrder(g, [](const PictureBase& p) { return std::to_string(p.displayIndex); });
         },
         "2 0 1"},
        {"keys order as signed values",
         {{1}, {0xFFFFFFFF}, {0x80000000}, {0x7FFFFFFF}},
         [](GOPBase& g) {
             // As signed values the keys are 1, -1, -2147483648 and 2147483647. Sorted, 0x80000000
             // comes first and 0xFFFFFFFF second, which gives indexes 2 1 0 3 in decode order. An
             // unsigned comparison would put key 1 first.
             g.NumberInDisplayOrder();
             return "first=" + Key(g.GetFirstInDisplayOrder()) + " min=" + std::to_string(g.GetMinDisplayKey()) +
                    " max=" + std::to_string(g.GetMaxDisplayKey()) + " indexes=" +
                    InDecodeOrder(g, [](const PictureBase& p) { return std::to_string(p.displayIndex); });
         },
         "first=-2147483648 min=-2147483648 max=2147483647 indexes=2 1 0 3"},
        {"display times from the min key at 0",
         {{1, 400000}, {0, 400000}, {2, 400000}},
         [](GOPBase& g) {
             // Key 0 starts at 0 and each later key starts where the one before it ends: key 1 at
             // 400000, key 2 at 800000. The return value is the end of the last picture, 1200000,
             // which is where a following group would start.
             const int64_t next = g.SetDisplayTimes(static_cast<uint32_t>(g.GetMinDisplayKey()), 0);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.displayTime); }) +
                    " -> " + Time(next);
         },
         "400000 0 800000 -> 1200000"},
        {"display times from a key no picture reaches: all lie before",
         {{0, 100}, {1, 200}, {2, 300}},
         [](GOPBase& g) {
             // No key is 5 or above, so the times are laid out backwards from 10000: 10000 - 300 =
             // 9700 for key 2, then 9500 for key 1 and 9400 for key 0. Nothing is shown from 10000
             // on, so that time is returned unchanged.
             const int64_t next = g.SetDisplayTimes(5, 10000);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.displayTime); }) +
                    " -> " + Time(next);
         },
         "9400 9500 9700 -> 10000"},
        {"display times from a middle key",
         {{0, 100}, {1, 200}, {2, 300}},
         [](GOPBase& g) {
             // The given time belongs to key 1. Key 0 is placed before it by its own duration,
             // 10000 - 100 = 9900, and key 2 after it at 10200, which ends at 10500. The separate
             // time field must stay untouched.
             const int64_t next = g.SetDisplayTimes(1, 10000);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.displayTime); }) +
                    " -> " + Time(next) + " times=" + InDecodeOrder(g, [](const PictureBase& p) { return Time(p.time); });
         },
         "9900 10000 10200 -> 10500 times=none none none"},
        {"display times from none stay none",
         {{0}, {1}},
         [](GOPBase& g) {
             // The sentinel must not take part in the arithmetic. If a duration were added to or
             // taken from it, the pictures would get times that look real.
             const int64_t next = g.SetDisplayTimes(0, kNone);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.displayTime); }) +
                    " -> " + Time(next);
         },
         "none none -> none"},
        {"display times past the range saturate to none",
         {{0, 400000}, {1, 400000}},
         [](GOPBase& g) {
             // The first picture gets the last start that still leaves room for its duration.
             // Adding 400000 reaches the sentinel itself, so the second picture and the returned
             // time are both none.
             const int64_t next = g.SetDisplayTimes(0, kNone - 400000);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.displayTime); }) +
                    " -> " + Time(next);
         },
         std::to_string(kNone - 400000) + " none -> none"},
        {"compute times with none and nothing timed changes nothing",
         {{0}, {1}},
         [](GOPBase& g) {
             // With no start given and no picture timed there is no anchor, so the durations alone
             // give neither a picture nor the group a time.
             g.ComputeTimes(kNone);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.time); }) + " start=" +
                    Time(g.startTime) + " end=" + Time(g.endTime);
         },
         "none none start=none end=none"},
        {"compute times with none anchors on the first timed picture not excluded",
         {{2, 100, 5000}, {0, 100, 1000, 1}, {1, 100, 3000}},
         [](GOPBase& g) {
             // The anchor is looked for in display order. Key 0 is timed but excluded, so key 1 at
             // 3000 is taken. Key 0 becomes 3000 - 100 = 2900 and key 2 becomes 3100, which
             // replaces its own 5000. The group ends at 3100 + 100 = 3200.
             g.ComputeTimes(kNone);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.time); }) + " start=" +
                    Time(g.startTime) + " end=" + Time(g.endTime);
         },
         "3100 2900 3000 start=2900 end=3200"},
        {"compute times from a given time starts at the first shown",
         {{2, 100, 5000}, {0, 200}, {1, 300}},
         [](GOPBase& g) {
             // A given time overrides what the pictures carry: key 0 starts at 1000, key 1 at 1200
             // and key 2 at 1500 instead of its stored 5000. The end is 1500 + 100 = 1600.
             g.ComputeTimes(1000);
             return InDecodeOrder(g, [](const PictureBase& p) { return Time(p.time); }) + " start=" +
                    Time(g.startTime) + " end=" + Time(g.endTime);
         },
         "1500 1000 1200 start=1000 end=1600"},
        {"find by time: the first shown picture whose span holds t",
         {{1, 400, 1400}, {0, 400, 1000}, {2, 400}},
         [](GOPBase& g) {
             std::string out;
             // A span includes its start and excludes its end: key 0 covers 1000 to 1399, and 1400
             // already belongs to key 1. Key 2 has no time, so it matches neither 1800 nor the
             // sentinel. Each result is followed by a space, hence the one that ends the expected
             // string.
             for (int64_t t : std::vector<int64_t>{999, 1000, 1399, 1400, 1799, 1800, kNone}) {
                 out += Key(g.FindByTime(t)) + " ";
             }
             return out;
         },
         "null 0 0 1 1 null null "},
        {"find by key",
         {{4}, {9}},
         [](GOPBase& g) { return Key(g.FindByKey(9)) + " " + Key(g.FindByKey(5)); },
         "9 null"},
        {"a second picture with a key already present is not added",
         {{0, 100}, {1, 200}, {0, 300}},
         [](GOPBase& g) {
             // The first picture wins: key 0 still has duration 100, not the 300 of the later one.
             return std::to_string(g.GetPictureCount()) + " " + std::to_string(g.FindByKey(0)->duration);
         },
         "2 100"},
        {"the picture at index count, and a negative index, are null",
         {{0}, {1}},
         [](GOPBase& g) { return Key(g.GetPicture(2)) + " " + Key(g.GetPicture(-1)) + " " + Key(g.GetPicture(1)); },
         "null null 1"},
        {"every lookup on an empty group is null; resetting it is harmless",
         {},
         [](GOPBase& g) {
             // The mutating calls run first to show that they cope with no pictures.
             // SetDisplayTimes has no duration to add and returns the 7 it was given, and
             // ComputeTimes(0) leaves startTime at none even though a time was passed.
             g.Reset();
             g.NumberInDisplayOrder();
             g.ComputeTimes(0);
             return std::to_string(g.GetPictureCount()) + " " + Key(g.GetPicture(0)) + " " +
                    Key(g.GetFirstInDisplayOrder()) + " " + Key(g.GetLastInDisplayOrder()) + " " +
                    Key(g.GetLastInDecodeOrder()) + " " + Key(g.FindByKey(0)) + " " + Key(g.FindByTime(0)) + " " +
                    Time(g.SetDisplayTimes(0, 7)) + " " + Time(g.startTime);
         },
         "0 null null null null null null 7 none"},
        {"clear keeps keys, positions and times; reset drops them",
         {{3, 100}, {5, 100}},
         [](GOPBase& g) {
             g.startPosition = 10;
             g.endPosition = 20;
             // Two durations of 100 laid out from 0 set the group's times to 0 and 200, so that
             // Clear has something to keep.
             g.ComputeTimes(0);
             // Clear drops just the pictures. The key range 3 to 5 is still reported with a count
             // of 0, so it must be stored and not worked out from the pictures on request.
             g.Clear();
             std::string out = std::to_string(g.GetPictureCount()) + " " + std::to_string(g.GetMinDisplayKey()) +
                               "-" + std::to_string(g.GetMaxDisplayKey()) + " " + Time(g.startPosition) + "-" +
                               Time(g.endPosition) + " " + Time(g.startTime) + "-" + Time(g.endTime);
             g.Reset();
             return out + " | " + std::to_string(g.GetMinDisplayKey()) + "-" + std::to_string(g.GetMaxDisplayKey()) +
                    " " + Time(g.startPosition) + "-" + Time(g.endPosition) + " " + Time(g.startTime) + "-" +
                    Time(g.endTime);
         },
         "0 3-5 10-20 0-200 | 0-0 none-none none-none"},
    };
    for (const Case& c : cases) {
        // A new group for each case, so no keys or times carry over from the one before.
        GOPBase gop;
        for (const Picture& p : c.pictures) {
            // The fields are set before the picture is handed over, because AddPicture takes the
            // unique_ptr and leaves this one empty.
            auto picture = std::make_unique<PictureBase>(p.key);
            picture->duration = p.duration;
            picture->time = p.time;
            picture->anchorExcluded = p.anchorExcluded;
            gop.AddPicture(std::move(picture));
        }
        EXPECT_EQ(c.act(gop), c.expected) << c.name;
    }
}

TEST(GOPBase, FreesARepeatedKeysPictureAndEveryPictureItHolds) {
    int freed = 0;
    {
        // The inner block ends the group's life before the last check, while the counter lives on
        // outside it.
        GOPBase gop;
        gop.AddPicture(std::make_unique<CountingPicture>(1, &freed));
        PictureBase* kept = gop.GetPicture(0);
        gop.AddPicture(std::make_unique<CountingPicture>(1, &freed));
        // The rejected picture is already gone when AddPicture returns, and the one added first
        // stays at its address.
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(gop.GetPictureCount(), 1);
        EXPECT_EQ(gop.FindByKey(1), kept);
        gop.AddPicture(std::make_unique<CountingPicture>(2, &freed));
        gop.Reset();
        // Three so far: the rejected duplicate, and keys 1 and 2 freed by Reset. The picture added
        // next, after the Reset, is left for the group's destructor, which brings the count to 4.
        EXPECT_EQ(freed, 3);
        gop.AddPicture(std::make_unique<CountingPicture>(4, &freed));
    }
    EXPECT_EQ(freed, 4);
}

// Fills a header with values that tell it apart from a default one.
template <typename H>
H MarkedHeader();
// The general template has no body, so a header type added to the list below needs its own
// specialization here and its own Fields overload, or the test will not build.
template <>
SPL_VES::VESPictureHdr MarkedHeader<SPL_VES::VESPictureHdr>() {
    SPL_VES::VESPictureHdr h;
    h.temporal_reference = 7;
    h.picture_coding_type = 3;
    h.vbv_delay = 1234;
    return h;
}
template <>
SPL_H264::H264HdrSlice MarkedHeader<SPL_H264::H264HdrSlice>() {
    SPL_H264::H264HdrSlice h;
    h.nal_unit_type = 5;
    h.slice_type = 7;
    h.frame_num = 3;
    return h;
}
template <>
SPL_MPEG4::MPEG4HdrVidObjPlane MarkedHeader<SPL_MPEG4::MPEG4HdrVidObjPlane>() {
    SPL_MPEG4::MPEG4HdrVidObjPlane h;
    h.vop_coding_type = 2;
    h.vop_time_increment = 29;
    return h;
}
template <>
SPL_VC1::VC1HdrPictureLayer MarkedHeader<SPL_VC1::VC1HdrPictureLayer>() {
    SPL_VC1::VC1HdrPictureLayer h;
    h.pictureType = 4;
    h.RPTFRM = 2;
    return h;
}
template <>
SPL_H263::H263HdrPicture MarkedHeader<SPL_H263::H263HdrPicture>() {
    SPL_H263::H263HdrPicture h;
    h.TR = 250;
    h.pictureType = 2;
    return h;
}

// Overload resolution picks the version for the header type. Each one prints the same fields that
// MarkedHeader sets, so a marked field that is lost in a copy shows up in the string. The two sets
// must be changed together.
std::string Fields(const SPL_VES::VESPictureHdr& h) {
    return std::to_string(h.temporal_reference) + "/" + std::to_string(h.picture_coding_type) + "/" +
           std::to_string(h.vbv_delay);
}
std::string Fields(const SPL_H264::H264HdrSlice& h) {
    return std::to_string(h.nal_unit_type) + "/" + std::to_string(h.slice_type) + "/" + std::to_string(h.frame_num);
}
std::string Fields(const SPL_MPEG4::MPEG4HdrVidObjPlane& h) {
    return std::to_string(h.vop_coding_type) + "/" + std::to_string(h.vop_time_increment);
}
std::string Fields(const SPL_VC1::VC1HdrPictureLayer& h) {
    return std::to_string(h.pictureType) + "/" + std::to_string(h.RPTFRM);
}
std::string Fields(const SPL_H263::H263HdrPicture& h) {
    return std::to_string(h.TR) + "/" + std::to_string(h.pictureType);
}

template <typename H>
class PictureTemplateTest : public testing::Test {};
using Headers = testing::Types<SPL_VES::VESPictureHdr, SPL_H264::H264HdrSlice, SPL_MPEG4::MPEG4HdrVidObjPlane,
                               SPL_VC1::VC1HdrPictureLayer, SPL_H263::H263HdrPicture>;
// Each TYPED_TEST of this suite runs once for every type in the list, with TypeParam as the header
// type.
TYPED_TEST_SUITE(PictureTemplateTest, Headers);

TYPED_TEST(PictureTemplateTest, CloneKeepsClassHeaderKeyAndFields) {
    const TypeParam header = MarkedHeader<TypeParam>();
    PictureTemplate<TypeParam> picture(header, 42);
    // Apart from time and anchorExcluded, which are both 1, the values differ, so a copy that
    // mixes up two fields is noticed.
    picture.time = 1;
    picture.anchorExcluded = 1;
    picture.displayTime = 2;
    picture.duration = 3;
    picture.position = 4;
    picture.displayIndex = 5;

    const std::unique_ptr<PictureBase> owned = picture.Clone();
    const PictureBase& clone = *owned;
    // ASSERT rather than EXPECT, because the static_cast on the next line is undefined if the
    // clone has another class.
    ASSERT_EQ(typeid(clone), typeid(PictureTemplate<TypeParam>));
    EXPECT_EQ(Fields(static_cast<const PictureTemplate<TypeParam>&>(clone).GetHeader()), Fields(header));
    EXPECT_EQ(clone.GetDisplayKey(), 42u);
    EXPECT_EQ(clone.time, 1);
    EXPECT_EQ(clone.anchorExcluded, 1);
    EXPECT_EQ(clone.displayTime, 2);
    EXPECT_EQ(clone.duration, 3u);
    EXPECT_EQ(clone.position, 4);
    EXPECT_EQ(clone.displayIndex, 5u);

    // A copied group clones its pictures the same way.
    GOPBase gop;
    gop.AddPicture(picture.Clone());
    // A plain picture next to the templated one shows that each keeps its own class. Its key 1
    // sorts before 42, so it is first in display order although it was added second.
    gop.AddPicture(std::make_unique<PictureBase>(1));
    gop.startPosition = 100;
    gop.endPosition = 200;
    // The times are set directly and do not follow from the pictures, so the copy has to carry the
    // stored values.
    gop.startTime = 300;
    gop.endTime = 400;
    const GOPBase copy(gop);
    ASSERT_EQ(copy.GetPictureCount(), 2);
    // Different addresses show that the copy owns its own pictures and that the two groups can be
    // destroyed independently.
    EXPECT_NE(copy.GetPicture(0), gop.GetPicture(0));
    const PictureBase& first = *copy.GetPicture(0);
    const PictureBase& second = *copy.GetPicture(1);
    EXPECT_EQ(typeid(first), typeid(PictureTemplate<TypeParam>));
    EXPECT_EQ(typeid(second), typeid(PictureBase));
    EXPECT_EQ(Fields(static_cast<const PictureTemplate<TypeParam>&>(first).GetHeader()), Fields(header));
    // The display order of the copy must lead to the copy's own picture, not to the one in the
    // source group.
    EXPECT_EQ(copy.GetFirstInDisplayOrder(), copy.GetPicture(1));
    EXPECT_EQ(copy.startPosition, 100);
    EXPECT_EQ(copy.endPosition, 200);
    EXPECT_EQ(copy.startTime, 300);
    EXPECT_EQ(copy.endTime, 400);
}

TEST(PictureBase, DefaultsAndAssignmentKeepTheKey) {
    PictureBase a(3);
    EXPECT_EQ(a.time, kNone);
    EXPECT_EQ(a.anchorExcluded, 0);
    EXPECT_EQ(a.displayTime, kNone);
    EXPECT_EQ(a.duration, 333333u);
    EXPECT_EQ(a.position, kNone);
    EXPECT_EQ(a.displayIndex, 0u);
    PictureBase b(8);
    b.time = 10;
    b.duration = 20;
    b.position = 30;
    // Assignment takes over the fields but not the key: a stays at 3 although b has 8. The key is
    // what a group files a picture under, so it has to stay fixed for the picture's lifetime.
    a = b;
    EXPECT_EQ(a.GetDisplayKey(), 3u);
    EXPECT_EQ(a.time, 10);
    EXPECT_EQ(a.duration, 20u);
    EXPECT_EQ(a.position, 30);
    PictureBase& same = a;
    a = same;
    EXPECT_EQ(a.time, 10);
}

TEST(GOPBase, AssignmentReplacesThePicturesAndIgnoresItself) {
    GOPBase source;
    source.AddPicture(std::make_unique<PictureBase>(1));
    source.AddPicture(std::make_unique<PictureBase>(0));
    source.startPosition = 5;
    GOPBase target;
    target.AddPicture(std::make_unique<PictureBase>(7));
    target.AddPicture(std::make_unique<PictureBase>(8));
    // The target's old keys 7 and 8 have to go completely. If they stayed in the key range, the
    // maximum would be 8 and not 1.
    target = source;
    EXPECT_EQ(target.GetPictureCount(), 2);
    EXPECT_EQ(target.FindByKey(7), nullptr);
    EXPECT_EQ(target.GetMinDisplayKey(), 0);
    EXPECT_EQ(target.GetMaxDisplayKey(), 1);
    EXPECT_EQ(target.startPosition, 5);

    PictureBase* before = target.GetPicture(0);
    GOPBase& same = target;
    target = same;
    EXPECT_EQ(target.GetPictureCount(), 2);
    // The same address after self-assignment shows that the pictures were left alone. Freeing the
    // target's pictures before copying would destroy the source here, since both are one object.
    EXPECT_EQ(target.GetPicture(0), before);
}

}  // namespace
