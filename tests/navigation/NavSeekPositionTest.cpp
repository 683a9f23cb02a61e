/*
 * Checks the conversion between time in 100-ns units, frame number and byte position, and the
 * setting and comparing of a position held in one of these forms. A table drives the conversion: a
 * row sets the form its unit selects, converts with a frame duration F and a bit rate R, and
 * compares all forms. The second test reuses one object, so its later checks rely on values that
 * earlier calls left behind.
 */
#include "navigation/NavSeekPosition.h"

#include "platform/DShow.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using DMX::NavSeekPosition;

namespace {

// Plays two parts in the rows: as input it is an unknown position, as output it is also the
// ceiling for results too large to hold. The largest known input is therefore kMax - 1.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// What a form holds before the conversion: a form the conversion cannot
// derive keeps it.
constexpr int64_t kPrevious = 777;

}  // namespace

// (unit, value, F, R) -> byte, time, frame and bytes per frame.
TEST(NavSeekPositionTest, ConvertUnitsFromEachUnit) {
    struct Row {
        std::string name;
        uint32_t unit;
        int64_t value;
        uint32_t frameDuration;
        uint32_t bitRate;
        int64_t byte;
        int64_t time;
        int64_t frame;
        int64_t bytesPerFrame;
    };
    // The first row by hand: 25 frames x 400000 = 10000000 units, or 1 s; 8000000 bits/s / 8 gives
    // 1000000 bytes, and 40000 for one frame. At R 8 the stop marker's 922337203685 x 10^7 still
    // fits 64 bits; at R 1 the time is eight times larger and becomes kMax.
    const std::vector<Row> rows = {
        {"25 frames", 1, 25, 400000, 8000000, 1000000, 10000000, 25, 40000},
        {"1 s", 0, 10000000, 400000, 8000000, 1000000, 10000000, 25, 40000},
        {"1,000,000 bytes", 2, 1000000, 400000, 8000000, 1000000, 10000000, 25, 40000},
        {"bytes at R 0 keep time and frame", 2, 1000000, 400000, 0, 1000000, kPrevious, kPrevious, 0},
        {"time at R 0", 0, 10000000, 400000, 0, 0, 10000000, 25, 0},
        {"time at F 0 keeps the frame", 0, 10000000, 0, 8000000, 1000000, 10000000, kPrevious, 0},
        {"frames at F 0", 1, 25, 0, 8000000, 0, 0, 25, 0},
        {"bytes at F 0 keep the frame", 2, 1000000, 0, 8000000, 1000000, 10000000, kPrevious, 0},
        {"unknown time stays unknown", 0, kMax, 400000, 8000000, kMax, kMax, kMax, 40000},
        {"unknown frame stays unknown", 1, kMax, 400000, 8000000, kMax, kMax, kMax, 40000},
        {"unknown byte stays unknown", 2, kMax, 400000, 8000000, kMax, kMax, kMax, 40000},
        {"stop marker at R 1 saturates", 2, 922337203685, 400000, 1, 922337203685, kMax, kPrevious, 0},
        {"stop marker at R 8", 2, 922337203685, 400000, 8, 922337203685, 9223372036850000000, kPrevious, 0},
        {"stop marker at R 8,000,000", 2, 922337203685, 400000, 8000000, 922337203685, 9223372036850, 23058430, 40000},
        {"R above 2^31 from time", 0, 10000000, 400000, 3000000000u, 375000000, 10000000, 25, 15000000},
        {"R above 2^31 from bytes", 2, 375000000, 400000, 3000000000u, 375000000, 10000000, 25, 15000000},
        {"largest rate and time", 0, kMax - 1, 0xFFFFFFFFu, 0xFFFFFFFFu, kMax, kMax - 1, 2147483648, 230584300813},
        {"frame x bytes per frame saturates", 1, kMax - 1, 400000, 8000000, kMax, kMax, kMax - 1, 40000},
        {"negative frames saturate low", 1, -(kMax - 1), 400000, 8000000, std::numeric_limits<int64_t>::min(),
         std::numeric_limits<int64_t>::min(), -(kMax - 1), 40000},
        {"a negative time", 0, -10000000, 400000, 8000000, -1000000, -10000000, -25, 40000},
    };
    for (const Row& row : rows) {
        NavSeekPosition p;
        // Filled before the input is set, so that a form left alone shows 777 and one computed as
        // zero shows 0.
        p.bytePosition = kPrevious;
        p.time = kPrevious;
        p.frameNumber = kPrevious;
        p.unit = row.unit;
        (row.unit == 0 ? p.time : row.unit == 1 ? p.frameNumber : p.bytePosition) = row.value;
        p.ConvertUnits(row.frameDuration, row.bitRate);
        EXPECT_EQ(p.bytePosition, row.byte) << row.name;
        EXPECT_EQ(p.time, row.time) << row.name;
        EXPECT_EQ(p.frameNumber, row.frame) << row.name;
        EXPECT_EQ(p.bytesPerFrame, row.bytesPerFrame) << row.name;
    }
}

TEST(NavSeekPositionTest, SetFromTimeFormatAndInequality) {
    NavSeekPosition p;
    p.SetFromTimeFormat(TIME_FORMAT_FRAME, 25);
    EXPECT_EQ(p.unit, DMX::NavTimeUnit_Frame);
    EXPECT_EQ(p.frameNumber, 25);
    p.SetFromTimeFormat(TIME_FORMAT_BYTE, 4096);
    EXPECT_EQ(p.unit, DMX::NavTimeUnit_Byte);
    EXPECT_EQ(p.bytePosition, 4096);
    p.SetFromTimeFormat(TIME_FORMAT_MEDIA_TIME, 123);
    EXPECT_EQ(p.unit, DMX::NavTimeUnit_MediaTime);
    EXPECT_EQ(p.time, 123);
    // A field format changes nothing: unit and time stay from the call before, the frame number
    // from the first.
    p.SetFromTimeFormat(TIME_FORMAT_FIELD, 5);
    EXPECT_EQ(p.unit, DMX::NavTimeUnit_MediaTime);
    EXPECT_EQ(p.time, 123);
    EXPECT_EQ(p.frameNumber, 25);

    NavSeekPosition q = p;
    EXPECT_FALSE(q != p);
    q.bytePosition = 1;  // not the form of the unit
    EXPECT_FALSE(q != p);
    q.time = 124;
    EXPECT_TRUE(q != p);
    q = p;
    // Same numbers, different unit: the two positions are unequal although all their forms match.
    q.unit = DMX::NavTimeUnit_Byte;
    EXPECT_TRUE(q != p);
    p.unit = DMX::NavTimeUnit_Byte;
    p.bytePosition = 9;
    q.bytePosition = 9;
    EXPECT_FALSE(q != p);
}
