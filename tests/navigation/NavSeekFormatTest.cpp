// The seeking object's time formats and conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "navigation/NavSeekFormat.h"

namespace {

using DMX::NavSeekFormat;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// One row of the table: value, counted in source units, is converted to target units under the
// given frame duration and bit rate.
struct Conversion {
    const char* name;
    const GUID* target;
    const GUID* source;
    // Counted in 100-ns units: 400000 is 40 ms, or 25 frames a second. Zero means unknown, which
    // rules out conversions that need frames.
    uint32_t frameDuration;
    // Bits a second, so 8,000,000 is 1,000,000 bytes a second. Zero means unknown and rules out
    // conversions to or from bytes.
    uint32_t bitRate;
    int64_t value;
    HRESULT result;
    // Rows that fail expect -1, the value the output is preset to, which proves that a failed
    // conversion writes nothing.
    int64_t expected;
};

TEST(NavSeekFormatTest, ConversionTable) {
    const GUID* time = &TIME_FORMAT_MEDIA_TIME;
    const GUID* frame = &TIME_FORMAT_FRAME;
    const GUID* byte = &TIME_FORMAT_BYTE;
    const GUID* sample = &TIME_FORMAT_SAMPLE;
    // Time is frames x frameDuration, or bytes x 80,000,000 / bitRate. A half rounds up: 9,800,000
    // / 400,000 = 24.5 gives 25, while 24.25 gives 24. In the row past the time range, 10^14
    // frames are 4 x 10^19 units of time, too many for 64 bits, yet the byte count 4 x 10^18 fits;
    // converting in two 64-bit steps would spoil it. Results that do not fit are clamped to the
    // 64-bit limits, and an input of kMax passes through unscaled because it stands for no
    // position.
    const Conversion cases[] = {
        {"25 frames to time", time, frame, 400000, 0, 25, S_OK, 10'000'000},
        {"1 s to frames", frame, time, 400000, 0, 10'000'000, S_OK, 25},
        {"0.98 s rounds to the nearest frame", frame, time, 400000, 0, 9'800'000, S_OK, 25},
        {"0.97 s rounds down", frame, time, 400000, 0, 9'700'000, S_OK, 24},
        {"1 s to bytes at 8 Mbit/s", byte, time, 333333, 8'000'000, 10'000'000, S_OK, 1'000'000},
        {"1,000,000 bytes to time", time, byte, 333333, 8'000'000, 1'000'000, S_OK, 10'000'000},
        {"25 frames to bytes", byte, frame, 400000, 8'000'000, 25, S_OK, 1'000'000},
        {"bytes to frames", frame, byte, 400000, 8'000'000, 1'000'000, S_OK, 25},
        {"bytes to time without a bit rate", time, byte, 400000, 0, 1000, E_INVALIDARG, -1},
        {"bytes to frames without a bit rate", frame, byte, 400000, 0, 1000, E_INVALIDARG, -1},
        {"time to frames without a frame duration", frame, time, 0, 8'000'000, 1000, E_INVALIDARG, -1},
        {"bytes to frames without a frame duration", frame, byte, 0, 8'000'000, 1000, E_INVALIDARG, -1},
        {"samples are not a format", time, sample, 400000, 8'000'000, 1000, E_INVALIDARG, -1},
        {"equal formats copy", sample, sample, 0, 0, 1234, S_OK, 1234},
        {"null means the current format", nullptr, time, 0, 0, 77, S_OK, 77},
        // Wide arithmetic: F x R x source and source x 80,000,000 overflow 64 bits.
        {"large frames to bytes", byte, frame, 400000, 100'000'000, 1'000'000'000'000, S_OK, 500'000'000'000'000'000},
        {"large bytes to time", time, byte, 333333, 8'000'000, 100'000'000'000'000'000, S_OK, 1'000'000'000'000'000'000},
        // The result fits though the media time between does not.
        {"frames to bytes past the time range", byte, frame, 400000, 8'000'000, 100'000'000'000'000, S_OK,
         4'000'000'000'000'000'000},
        {"bytes to frames past the time range", frame, byte, 400000, 8, 10'000'000'000'000, S_OK,
         250'000'000'000'000},
        {"saturated", time, byte, 333333, 8, kMax / 2, S_OK, kMax},
        {"saturated negative", time, frame, 400000, 0, -kMax / 2, S_OK, std::numeric_limits<int64_t>::min()},
        {"no position stays no position", frame, time, 400000, 0, kMax, S_OK, kMax},
        {"no position in bytes", time, byte, 333333, 8'000'000, kMax, S_OK, kMax},
        {"the open byte stop", time, byte, 333333, 8'000'000, 922337203685, S_OK, 9'223'372'036'850},
    };
    for (const Conversion& c : cases) {
        // A fresh object for each row keeps rates from leaking into the next. Its current format,
        // media time, is what a null target stands for.
        NavSeekFormat format(TIME_FORMAT_MEDIA_TIME);
        format.frameDuration = c.frameDuration;
        format.bitRate = c.bitRate;
        int64_t out = -1;
        EXPECT_EQ(format.ConvertTimeFormat(&out, c.target, c.value, c.source), c.result) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(NavSeekFormatTest, FormatsAndCurrentFormat) {
    NavSeekFormat format(TIME_FORMAT_MEDIA_TIME);
    // Starts as a format the object does not report, so the comparison below passes only if the
    // call wrote its answer.
    GUID out = TIME_FORMAT_NONE;
    EXPECT_EQ(format.QueryPreferredFormat(nullptr), E_POINTER);
    EXPECT_EQ(format.QueryPreferredFormat(&out), S_OK);
    EXPECT_TRUE(IsEqualGUID(out, TIME_FORMAT_MEDIA_TIME));
    for (const GUID* supported : {&TIME_FORMAT_MEDIA_TIME, &TIME_FORMAT_FRAME, &TIME_FORMAT_BYTE}) {
        EXPECT_EQ(format.IsFormatSupported(supported), S_OK);
    }
    // Asking about an unknown format is a valid question with the answer no, hence S_FALSE; trying
    // to set one is an error.
    EXPECT_EQ(format.IsFormatSupported(&TIME_FORMAT_SAMPLE), S_FALSE);
    EXPECT_EQ(format.IsFormatSupported(nullptr), E_POINTER);
    EXPECT_EQ(format.SetTimeFormat(&TIME_FORMAT_SAMPLE), E_INVALIDARG);
    // The refused SetTimeFormat above must have left the current format alone.
    EXPECT_EQ(format.IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    // From here on the current format is bytes, which the two helpers further down depend on.
    EXPECT_EQ(format.SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    EXPECT_EQ(format.IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_FALSE);
    EXPECT_EQ(format.GetTimeFormat(&out), S_OK);
    EXPECT_TRUE(IsEqualGUID(out, TIME_FORMAT_BYTE));
    EXPECT_EQ(format.GetTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(format.SetTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(format.IsUsingTimeFormat(nullptr), E_POINTER);
    int64_t value = 0;
    // The output pointer is checked even though both formats are null and would resolve to the
    // current one.
    EXPECT_EQ(format.ConvertTimeFormat(nullptr, nullptr, 1, nullptr), E_POINTER);
    // Bytes need a bit rate: the helpers give 0.
    EXPECT_EQ(format.ToMediaTime(1000), 0);
    EXPECT_EQ(format.FromMediaTime(10'000'000), 0);
    format.bitRate = 8'000'000;
    // 1,000,000 bytes x 80,000,000 / 8,000,000 = 10,000,000 units, one second; the next line runs
    // the same sum backwards.
    EXPECT_EQ(format.ToMediaTime(1'000'000), 10'000'000);
    EXPECT_EQ(format.FromMediaTime(10'000'000), 1'000'000);
    // Two null formats both mean the current one, so the value is copied without any scaling.
    EXPECT_EQ(format.ConvertTimeFormat(&value, nullptr, 5, nullptr), S_OK);
    EXPECT_EQ(value, 5);
}

}  // namespace
