// The view of one stream's index: its time range and durations (unknown
// below two entries, saturating on any loaded times), the searches by time
// and by number (greatest key not above the target, else the smallest, in
// a window around the landing point; equal keys answer the later entry) and
// the group of pictures built around an entry.

#include "navigation/index/NavIDXIndexStream.h"
#include "tests/navigation/index/support/TestIndexStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using DMX::GOPBase;
using DMX::NavIDXIndexStream;
using DMX::UnitEntry;
using TestSupport::TestIndexStream;

constexpr int64_t kNone = DMX::TimeLine::kNone;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Entries with the given times; entry k has number k and position k * 188.
TestIndexStream WithTimes(const std::vector<int64_t>& times) {
    TestIndexStream stream;
    for (size_t k = 0; k < times.size(); ++k) {
        stream.entries.emplace_back(times[k], kNone, static_cast<uint32_t>(k), static_cast<int64_t>(k) * 188);
    }
    return stream;
}

TEST(NavIDXIndexStreamTest, NullOrEmptyStreamGivesAnEmptyView) {
    TestIndexStream empty;
    for (const DMX::IDXIndexStream* stream : {static_cast<const DMX::IDXIndexStream*>(nullptr),
                                              static_cast<const DMX::IDXIndexStream*>(&empty)}) {
        NavIDXIndexStream view(stream);
        EXPECT_FALSE(view.IsValid());
        EXPECT_EQ(view.GetCount(), 0);
        EXPECT_EQ(view.GetMinTime(), kNone);
        EXPECT_EQ(view.GetMaxTime(), kNone);
        EXPECT_EQ(view.GetEntry(0), nullptr);
        EXPECT_EQ(view.GetDuration(), kNone);
        EXPECT_EQ(view.GetAverageDuration(), 0);
        EXPECT_EQ(view.FindIndexByTime(0), -1);
        EXPECT_EQ(view.FindIndexByNumber(0), -1);
        GOPBase group;
        EXPECT_EQ(view.BuildGop(0, group), E_FAIL);
    }
}

TEST(NavIDXIndexStreamTest, TimeRangeAndDurations) {
    struct Case {
        const char* name;
        TestIndexStream stream;
        int64_t minTime, maxTime, duration, average;
    };
    // Times k * 400000 with one smaller time at index 150: beyond the first
    // 102 entries, so the minimum does not see it.
    TestIndexStream late = TestIndexStream::Regular(300, 0, 400000);
    late.entries[150].time = -5;
    // The first 102 entries later than the last 100: a negative span.
    TestIndexStream backwards = TestIndexStream::Regular(300, 0, 1);
    for (int k = 0; k < 102; ++k) {
        backwards.entries[static_cast<size_t>(k)].time = 1'000'000'000 + k;
    }
    // Any times a loaded file may hold: the span saturates to unknown.
    const Case cases[] = {
        {"50 entries 400000 apart", TestIndexStream::Regular(50, 0, 400000), 0, 49 * 400000, 20000000, 400000},
        {"one entry", WithTimes({7}), 7, 7, kNone, 0},
        {"two entries", WithTimes({1000, 3000}), 1000, 3000, 4000, 2000},
        {"smaller time past the first 102", late, 0, 299 * 400000, 300 * 400000, 400000},
        {"span beyond 64 bits", WithTimes({kMin, 0, kNone - 1}), kMin, kNone - 1, kNone, 0},
        {"unknown last time", WithTimes({0, kNone}), 0, kNone, kNone, 0},
        {"sum saturates", WithTimes({0, kNone - 2}), 0, kNone - 2, kNone, kNone - 2},
        {"last times before the first", backwards, 1'000'000'000, 299, kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavIDXIndexStream view(&c.stream);
        EXPECT_TRUE(view.IsValid());
        EXPECT_EQ(view.GetCount(), static_cast<int32_t>(c.stream.entries.size()));
        EXPECT_EQ(view.GetMinTime(), c.minTime);
        EXPECT_EQ(view.GetMaxTime(), c.maxTime);
        EXPECT_EQ(view.GetDuration(), c.duration);
        EXPECT_EQ(view.GetAverageDuration(), c.average);
    }
}

TEST(NavIDXIndexStreamTest, FindIndexByTime) {
    // B pictures out of order in time, an equal time twice (5 and 6).
    const TestIndexStream small = WithTimes({1000, 4000, 2000, 3000, 7000, 5000, 5000, 6000});
    const TestIndexStream large = TestIndexStream::Regular(500000, 1000, 400000);
    struct Case {
        const TestIndexStream* stream;
        int64_t t;
        int32_t expected;
    };
    const Case cases[] = {
        {&small, 1000, 0},       {&small, 1999, 0},
        {&small, 2000, 2},       {&small, 3500, 3},
        {&small, 4000, 1},       {&small, 5000, 6},  // equal times: the later entry
        {&small, 6999, 7},       {&small, 7000, 4},
        {&small, 1 << 30, 4},    // after every entry: the largest time
        {&small, 999, 0},        // before every entry: the smallest time
        {&small, -400000, 0},    // a seek back past 0 too
        {&small, kMin, 0},
        {&large, 1000, 0},
        {&large, 1000 + 400000LL * 123456, 123456},
        {&large, 1000 + 400000LL * 123456 + 399999, 123456},
        {&large, 1000 + 400000LL * 499999, 499999},
        {&large, kNone, 499999},
        {&large, -1, 0},
        {&large, 1000 + 400000LL * 250000 - 1, 249999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t " + std::to_string(c.t) + " of " + std::to_string(c.stream->entries.size()));
        EXPECT_EQ(NavIDXIndexStream(c.stream).FindIndexByTime(c.t), c.expected);
    }
}

TEST(NavIDXIndexStreamTest, FindIndexByNumber) {
    // Decode order I B B P: numbers 2 0 1 3, then 5 4.
    TestIndexStream gop = WithTimes({0, 0, 0, 0, 0, 0});
    const uint32_t numbers[] = {2, 0, 1, 3, 5, 4};
    for (size_t k = 0; k < 6; ++k) {
        gop.entries[k].number = numbers[k];
    }
    const TestIndexStream large = TestIndexStream::Regular(500000, 0, 400000);
    struct Case {
        const TestIndexStream* stream;
        int64_t n;
        int32_t expected;
    };
    const Case cases[] = {
        {&gop, 0, 1},
        {&gop, 2, 0},
        {&gop, 4, 5},
        {&gop, 5, 4},
        {&gop, 6, 4},             // past the last number: the largest
        {&gop, 105, 5},           // the window holds entry 5 only
        {&gop, 106, -1},          // the window lies past every entry
        {&gop, -1, 1},            // before every number: the smallest
        {&large, 0, 0},
        {&large, 377777, 377777},
        {&large, 500099, 499999},
        {&large, 500100, -1},
        {&large, std::numeric_limits<int64_t>::max(), -1},
        {&large, kMin, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " of " + std::to_string(c.stream->entries.size()));
        EXPECT_EQ(NavIDXIndexStream(c.stream).FindIndexByNumber(c.n), c.expected);
    }
}

// Decode-order keys of a group, space-separated.
std::string Keys(const GOPBase& group) {
    std::string out;
    for (int32_t i = 0; i < group.GetPictureCount(); ++i) {
        out += (i == 0 ? "" : " ") + std::to_string(group.GetPicture(i)->GetDisplayKey());
    }
    return out;
}

TEST(NavIDXIndexStreamTest, BuildGop) {
    // Entries 0..13; distances make groups [0, 7), [7, 12), [12, 14).
    TestIndexStream stream = TestIndexStream::Regular(14, 0, 400000);
    const uint32_t distances[] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 0, 1};
    for (size_t k = 0; k < 14; ++k) {
        stream.entries[k].distance = distances[k];
    }
    // A hostile distance reaching before the first entry.
    TestIndexStream reaching = TestIndexStream::Regular(3, 0, 400000);
    reaching.entries[1].distance = 50;
    struct Case {
        const TestIndexStream* stream;
        int32_t index;
        HRESULT result;
        const char* keys;
        int64_t startPosition, endPosition;
    };
    const Case cases[] = {
        // Entry 10 (distance 3) and 11 (4) belong to the group from 7; 12
        // starts the next one and gives the end position.
        {&stream, 10, S_OK, "7 8 9 10 11", 7 * 188, 12 * 188},
        {&stream, 7, S_OK, "7 8 9 10 11", 7 * 188, 12 * 188},
        {&stream, 0, S_OK, "0 1 2 3 4 5 6", 0, 7 * 188},
        // The last group ends before the last entry unless that is the target.
        {&stream, 12, S_OK, "12", 12 * 188, 13 * 188},
        {&stream, 13, S_OK, "12 13", 12 * 188, 13 * 188},
        {&reaching, 1, S_OK, "0 1", 0, 2 * 188},
        {&stream, 14, E_FAIL, "", kNone, kNone},
        {&stream, -1, E_FAIL, "", kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.index));
        GOPBase group;
        group.startPosition = 1;  // a previous group's state goes
        EXPECT_EQ(NavIDXIndexStream(c.stream).BuildGop(c.index, group), c.result);
        EXPECT_EQ(Keys(group), c.keys);
        EXPECT_EQ(group.startPosition, c.startPosition);
        EXPECT_EQ(group.endPosition, c.endPosition);
    }
    GOPBase group;
    ASSERT_EQ(NavIDXIndexStream(&stream).BuildGop(9, group), S_OK);
    EXPECT_EQ(group.GetPicture(2)->time, 9 * 400000);
    EXPECT_EQ(group.GetPicture(2)->position, 9 * 188);
    EXPECT_EQ(group.GetPicture(2)->anchorExcluded, 0);
}

}  // namespace
