// A seek's results reach delivery through the stream registry: each pin
// reads its byte window from its stream's record, the filter's OnSeek hands
// every pin its stream's seek positions, and the dispatcher gives every
// supervised stream its forced time mapping.

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <vector>

#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "navigation/SRStreamVoid.h"
#include "tests/filter/FilterTestSupport.h"

namespace {

using DMX::DeliveryWindow;
using DMX::DemuxerFilter;
using DMX::Naw_SEEK_POSITION;
using Positions = std::list<Naw_SEEK_POSITION>;

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

std::vector<int64_t> PositionsOf(const Positions& list) {
    std::vector<int64_t> out;
    for (const Naw_SEEK_POSITION& p : list) out.push_back(p.position);
    return out;
}

// A simple pin that records the seek lists it is handed.
class ListPin : public DMX::DemuxerPinOutputSimple {
public:
    ListPin(DemuxerFilter* filter, HRESULT* result, const SPL::StreamIdentifier& id)
        : DMX::DemuxerPinOutputSimple(filter, filter->FilterLock(), result, WSTR("Out"), filter, id, 0) {}
    void SetSeekPositions(const Positions& positions) override {
        set.push_back(PositionsOf(positions));
        DMX::DemuxerPinOutputSimple::SetSeekPositions(positions);
    }
    void UpdateSeekPositions(const Positions& positions) override { updated.push_back(PositionsOf(positions)); }

    std::vector<std::vector<int64_t>> set;
    std::vector<std::vector<int64_t>> updated;
};

SPL::StreamIdentifier Id(uint8_t streamId) {
    SPL::StreamIdentifier id;
    id.Set(1, streamId, 0, 0, 0);
    return id;
}

class SeekResultTest : public FilterTest::FilterFixture {
protected:
    void SetUp() override {
        FilterFixture::SetUp();
        filter_ = static_cast<DemuxerFilter*>(DemuxerFilter::CreateDemuxer(nullptr, nullptr));
        ASSERT_NE(filter_, nullptr);
        filter_->NonDelegatingAddRef();
    }
    void TearDown() override {
        if (filter_ != nullptr) filter_->NonDelegatingRelease();
        FilterFixture::TearDown();
    }
    // A pin with its registry record, as a stream handler adds them.
    ListPin* AddStream(uint8_t streamId) {
        HRESULT hr = S_OK;
        auto* pin = new ListPin(filter_, &hr, Id(streamId));
        filter_->OnStreamAdded(pin, new DMX::SRStreamVoid(Id(streamId), 0));
        return pin;
    }
    DMX::SRStream* Record(uint8_t streamId) { return filter_->GetSRRoot()->FindStream(Id(streamId)); }

    DemuxerFilter* filter_ = nullptr;
};

TEST_F(SeekResultTest, PinWindowIsItsStreamRecordsSeekResult) {
    ListPin* pin = AddStream(0xE0);
    DMX::SRStream* record = Record(0xE0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pin->GetStreamRecord(), record);
    // No seek yet: nothing is set.
    DeliveryWindow window = pin->GetDeliveryWindow();
    EXPECT_EQ(window.startPosition, kNone);
    EXPECT_EQ(window.endPosition, kNone);
    EXPECT_EQ(window.stopPosition, kNone);
    EXPECT_EQ(window.segmentLength, kNone);
    EXPECT_FALSE(window.hasWorkingPositions);
    pin->HandWorkingPositions();
    EXPECT_TRUE(pin->updated.empty());

    record->seekResult.startPosition = 5400;
    record->seekResult.endPosition = 10000;
    record->seekResult.stopPosition = 9000;
    record->seekResult.segmentLength = 20000000;
    record->seekResult.workingPositions = {{8800, 100}, {9000, 200}};
    window = pin->GetDeliveryWindow();
    EXPECT_EQ(window.startPosition, 5400);
    EXPECT_EQ(window.endPosition, 10000);
    EXPECT_EQ(window.stopPosition, 9000);
    EXPECT_EQ(window.segmentLength, 20000000);
    EXPECT_TRUE(window.hasWorkingPositions);
    // The stop reached: the working positions go to the pin's update.
    pin->HandWorkingPositions();
    ASSERT_EQ(pin->updated.size(), 1u);
    EXPECT_EQ(pin->updated[0], (std::vector<int64_t>{8800, 9000}));

    // Unlisted at disconnection, the pin lets go of the record before the registry does.
    filter_->RemoveAllOutputPins();
    EXPECT_EQ(pin->GetStreamRecord(), nullptr);
    EXPECT_EQ(pin->GetDeliveryWindow().startPosition, kNone);
}

TEST_F(SeekResultTest, OnSeekHandsEveryPinItsStreamsSeekPositions) {
    ListPin* video = AddStream(0xE0);
    ListPin* audio = AddStream(0xC0);
    Record(0xE0)->seekResult.seekPositions = {{1000, 0}, {5000, 400000}};
    filter_->OnSeek();
    ASSERT_EQ(video->set.size(), 1u);
    EXPECT_EQ(video->set[0], (std::vector<int64_t>{1000, 5000}));
    ASSERT_EQ(audio->set.size(), 1u);
    EXPECT_TRUE(audio->set[0].empty());
    for (ListPin* pin : {video, audio}) {
        EXPECT_EQ(pin->CurrentStartTime(), 0);
        EXPECT_EQ(pin->CurrentStopTime(), kNone);
        EXPECT_EQ(pin->CurrentRate(), 1.0);
    }
}

// A stream not yet supervised (a seek before the first playback) keeps its
// mapping for its first record.
TEST_F(SeekResultTest, OnSeekForcesEveryStreamsMapping) {
    struct Case {
        const char* name;
        uint8_t streamId;
        bool supervised;
        int64_t referenceTime;
        int64_t referenceOffset;
        int64_t input;     // the first input after the seek
        int64_t expected;  // its output
    };
    const Case cases[] = {
        {"forced", 0xE0, true, 100000000, 5000000, 100400000, 5400000},
        {"forced input far away", 0xE1, true, 100000000, 5000000, 300000000, 0},
        {"marker", 0xC0, true, 0x3FFFFFFFFFFFFFFF, 7000000, 123456789, -7000000},
        {"no seek result", 0xC1, true, kNone, kNone, 77777777, 0},
        {"not supervised yet", 0xC2, false, 100000000, 5000000, 100400000, 5400000},
    };
    DMX::TimeSupervisorCommon& supervisor = filter_->Dispatcher()->Delivery().Supervisor();
    std::vector<ListPin*> pins;
    for (const Case& c : cases) {
        pins.push_back(AddStream(c.streamId));
        if (c.supervised) supervisor.Process(Id(c.streamId), 42000000, kNone, pins.back());
        Record(c.streamId)->seekResult.referenceTime = c.referenceTime;
        Record(c.streamId)->seekResult.referenceOffset = c.referenceOffset;
    }
    filter_->OnSeek();
    EXPECT_EQ(supervisor.FindStream(Id(0xC2)), nullptr) << "an unknown stream is not added before its first record";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(supervisor.Process(Id(c.streamId), c.input, kNone, pins[i]), c.expected) << c.name;
    }
}

}  // namespace
