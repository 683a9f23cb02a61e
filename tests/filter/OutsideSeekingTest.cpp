// IMPEGSplitterSeeking: the host's callbacks as navigation calls them
// through the stream registry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "tests/filter/FilterTestSupport.h"

namespace FilterTest {
namespace {

// Stands for "no duration": the tests expect GetExternalDuration to return it with no callback
// installed and for a negative, non-finite or too large answer.
constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

// Passed as the context pointer of all three callbacks: the vectors log what navigation asked for,
// while fill and seconds steer what the host answers.
struct HostIndex {
    std::vector<int64_t> timesAsked;
    std::vector<uint32_t> framesAsked;
    bool fill = true;
    double seconds = 0;
    void** durationField = nullptr;
};

// Integer division truncates, so a time inside a frame maps to that frame: 8000000 / 400000 gives
// frame 20.
uint32_t WINAPI TimeToFrame(int64_t time, void* context) {
    auto* host = static_cast<HostIndex*>(context);
    host->timesAsked.push_back(time);
    return static_cast<uint32_t>(time / 400000);  // 25 frames per second
}

// The frame is logged before fill is checked, so a refused request is still recorded. On success
// just the eight position bytes are written; the rest of the record stays as the caller prepared
// it, which lets the test see the zeroing.
bool WINAPI FrameToPosition(uint32_t frame, void* record, void* context) {
    auto* host = static_cast<HostIndex*>(context);
    host->framesAsked.push_back(frame);
    if (!host->fill) return false;
    const int64_t position = int64_t{frame} * 1000;
    std::memcpy(static_cast<uint8_t*>(record) + DMX::kOutsidePositionByteOffset, &position, sizeof position);
    return true;
}

// Unlike the other two callbacks, this one gets the address of the field holding the context,
// hence the extra dereference.
double WINAPI Duration(void** contextField) {
    auto* host = static_cast<HostIndex*>(*contextField);
    host->durationField = contextField;
    return host->seconds;
}

class OutsideSeekingTest : public FilterFixture {
protected:
    void SetUp() override {
        filter_ = Create(DMX::CLSID_MpegDemultiplexer);
        ASSERT_NE(filter_, nullptr);
        ASSERT_EQ(filter_->QueryInterface(IID_IMPEGSplitterSeeking, reinterpret_cast<void**>(&seeking_)), S_OK);
        // Borrowed from the filter's root object: no reference is taken here and TearDown releases
        // none, so it must not be used once filter_ is gone.
        navigation_ = Impl(filter_)->GetSRRoot()->OutsideSeeking();
        ASSERT_NE(navigation_, nullptr);
    }
    // Runs even when an ASSERT in SetUp ended it early, so either pointer may still be null.
    void TearDown() override {
        if (seeking_ != nullptr) seeking_->Release();
        if (filter_ != nullptr) filter_->Release();
        FilterFixture::TearDown();
    }

    IBaseFilter* filter_ = nullptr;
    IMPEGSplitterSeeking* seeking_ = nullptr;
    DMX::NavOutsideSeeking* navigation_ = nullptr;
    HostIndex host_;
};

TEST_F(OutsideSeekingTest, NothingInstalled) {
    EXPECT_EQ(seeking_->Reserved(), S_OK);
    EXPECT_FALSE(navigation_->HasPositionCallbacks());
    uint8_t record[DMX::kOutsidePositionRecordSize];
    EXPECT_EQ(navigation_->LookupPosition(0, record), E_FAIL);
    EXPECT_EQ(navigation_->GetExternalDuration(), kNone);
}

TEST_F(OutsideSeekingTest, PositionLookupThroughBothCallbacks) {
    EXPECT_EQ(seeking_->SetTimeToFrameCallback(&TimeToFrame, &host_), S_OK);
    // Only one of the two: no position callbacks, and the lookup fails after asking for the frame.
    EXPECT_FALSE(navigation_->HasPositionCallbacks());
    uint8_t record[DMX::kOutsidePositionRecordSize];
    // The 0xAB fill makes untouched bytes visible, so the later zero checks cannot pass by
    // accident.
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(navigation_->LookupPosition(4000000, record), E_FAIL);
    EXPECT_EQ(host_.timesAsked, std::vector<int64_t>{4000000});

    EXPECT_EQ(seeking_->SetFrameToPositionCallback(&FrameToPosition, &host_), S_OK);
    EXPECT_TRUE(navigation_->HasPositionCallbacks());
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(navigation_->LookupPosition(8000000, record), S_OK);
    // Just frame 20 is logged: the earlier lookup, for time 4000000, failed without a
    // frame-to-position callback to ask.
    EXPECT_EQ(host_.framesAsked, std::vector<uint32_t>{20});
    uint32_t words[2] = {};
    std::memcpy(words, record, sizeof words);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 20u);
    int64_t position = 0;
    std::memcpy(&position, record + DMX::kOutsidePositionByteOffset, sizeof position);
    // Frame 20 times the 1000 bytes per frame that FrameToPosition assumes.
    EXPECT_EQ(position, 20000);
    // Starts at 8 because the two words checked above fill bytes 0 to 7.
    for (size_t i = 8; i < sizeof record; ++i) {
        if (i < DMX::kOutsidePositionByteOffset || i >= DMX::kOutsidePositionByteOffset + 8) {
            EXPECT_EQ(record[i], 0) << i;  // zeroed before the host filled it
        }
    }

    // A host that refuses gives S_FALSE, distinct from the E_FAIL of a callback that is not
    // installed.
    host_.fill = false;
    EXPECT_EQ(navigation_->LookupPosition(0, record), S_FALSE);
    EXPECT_EQ(navigation_->LookupPosition(0, nullptr), E_POINTER);

    // A null callback clears it again.
    EXPECT_EQ(seeking_->SetTimeToFrameCallback(nullptr, nullptr), S_OK);
    // The frame-to-position callback is still installed, so clearing one of the pair is enough.
    EXPECT_FALSE(navigation_->HasPositionCallbacks());
}

TEST_F(OutsideSeekingTest, DurationInHundredNanoseconds) {
    EXPECT_EQ(seeking_->SetDurationCallback(&Duration, &host_), S_OK);
    struct Case {
        double seconds;
        int64_t expected;
    };
    // The largest int64_t count of 100 ns units in seconds, about 9.22e11. Twice that cannot be
    // represented and must give kNone, while 9e11 seconds still fits as 9e18.
    const double limit = static_cast<double>(kNone) / 10000000.0;
    const Case cases[] = {
        {1.5, 15000000},
        {0.0, 0},
        {3600.12345678, 36001234567},
        {0.00000019, 1},  // truncated toward zero
        {-1.0, kNone},
        {std::nan(""), kNone},
        {std::numeric_limits<double>::infinity(), kNone},
        {-std::numeric_limits<double>::infinity(), kNone},
        {limit * 2, kNone},
        {1e300, kNone},
        {900000000000.0, 9000000000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        host_.seconds = c.seconds;
        // Cleared for each case, so a pointer left from the previous one cannot hide a callback
        // that was not called.
        host_.durationField = nullptr;
        EXPECT_EQ(navigation_->GetExternalDuration(), c.expected);
        // The callback gets the field that holds its context.
        ASSERT_NE(host_.durationField, nullptr);
        EXPECT_EQ(*host_.durationField, &host_);
    }
    // The null function alone uninstalls the callback, even though a context is still given.
    EXPECT_EQ(seeking_->SetDurationCallback(nullptr, &host_), S_OK);
    EXPECT_EQ(navigation_->GetExternalDuration(), kNone);
}

}  // namespace
}  // namespace FilterTest
