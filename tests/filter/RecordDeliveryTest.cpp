/*
 * Hands hand-built records to RecordDelivery and checks what reaches recording pins in a small
 * test graph. A test sets the pin's window and gate flags, calls Deliver, and then reads the pin's
 * list of delivered records. RecordDelivery keeps its rate and its supervised stream times from
 * one call to the next, so the order of SetRate, Reset and Deliver calls decides the expected
 * times. Bytes are compared by pointer into one shared buffer, which shows how far a record was
 * cut at the front.
 */
#include "filter/RecordDelivery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/filter/PinTestFilter.h"

namespace {

using DMX::DeliveryRecord;
using DMX::DeliveryWindow;
using DMX::RecordDelivery;
using DMX::test::PinGraph;

// Stands for "not set" in starts, media times and window bounds alike.
constexpr int64_t kNone = DeliveryRecord::kNone;

// A pin that records what reaches its gate, with a window and gate state set by the test.
class RecordingPin : public DMX::DemuxerPinOutput {
public:
    using DemuxerPinOutput::DemuxerPinOutput;

    // The rate is stored with the record because the pin's current rate can differ by the time a
    // test looks at it.
    struct Delivered {
        DeliveryRecord record;
        double rate;
    };

    // The throw comes before the push, so a failed record leaves no entry and the list's size
    // tells which records got through.
    HRESULT DeliverRecord(const DeliveryRecord& record) override {
        if (throwing) {
            throw std::runtime_error("pin failure");
        }
        delivered.push_back({record, CurrentRate()});
        return S_OK;
    }
    DeliveryWindow GetDeliveryWindow() override { return window; }
    bool IsGateHolding() override { return holding; }
    bool TimedBySeekListInReverse() override { return seekListTimes; }
    void HandWorkingPositions() override { ++handOvers; }

    DeliveryWindow window;
    bool holding = false;
    bool seekListTimes = false;
    bool throwing = false;
    int handOvers = 0;
    std::vector<Delivered> delivered;
};

class RecordDeliveryTest : public testing::Test {
protected:
    // The object count is taken before the graph exists, so everything the graph and its pins
    // create falls inside the comparison made in TearDown.
    void SetUp() override {
        liveBefore_ = CUnknown::LiveObjectCount();
        graph_ = std::make_unique<PinGraph>(0, DMX::test::VideoType(), 2);
        pin_ = graph_->filter_->AddPin<RecordingPin>(0xE0, DMX::test::VideoType());
        other_ = graph_->filter_->AddPin<RecordingPin>(0xC0, DMX::test::VideoType());
        ASSERT_EQ(graph_->ConnectAll(), S_OK);
    }
    // The graph has to go before the count is compared. The pin pointers are not owned here and
    // are not used after the reset.
    void TearDown() override {
        graph_.reset();
        EXPECT_EQ(CUnknown::LiveObjectCount(), liveBefore_);
    }
    // Every record points at the start of the same 2000-byte buffer, so a pin that got data at
    // bytes_ + 400 had 400 bytes cut from the front. Without a start the record is marked untimed
    // and keeps kNone.
    DeliveryRecord Record(int64_t position, int32_t size, int64_t start = kNone) {
        DeliveryRecord record;
        record.position = position;
        record.data = bytes_;
        record.size = size;
        record.timed = start != kNone ? 1 : 0;
        record.start = start;
        return record;
    }

    LONG liveBefore_ = 0;
    // Declared before delivery_, which is given its address: members are built in this order and
    // destroyed in reverse, so the value outlives its user.
    int64_t tolerance_ = 15000000;
    RecordDelivery delivery_{&tolerance_};
    std::unique_ptr<PinGraph> graph_;
    RecordingPin* pin_ = nullptr;
    RecordingPin* other_ = nullptr;
    uint8_t bytes_[2000] = {};
};

// One record against one pair of bounds, where kNone leaves a bound open. A record of 1000 bytes
// at 5000 with the start at 5400 loses its first 400 bytes, which gives offset 400 and size 600.
struct CutCase {
    const char* name;
    int64_t startPosition;
    int64_t endPosition;
    double rate;
    int64_t position;
    int32_t size;
    bool delivered;
    int32_t offset;  // data - record data, when delivered
    int32_t deliveredSize;
};

// The start bound counts in both directions, the end bound only at a negative rate: 400 bytes at
// 9800 with the end at 10000 shrink to 200 in reverse and stay 400 forwards. A record ending
// exactly at the start (4400 + 1000 = 5400) passes whole, while one ending at 5300 is dropped.
TEST_F(RecordDeliveryTest, RecordsAreCutToTheSegmentsBytes) {
    const CutCase cases[] = {
        {"straddles the start", 5400, kNone, 1.0, 5000, 1000, true, 400, 600},
        {"ends at the start", 5400, kNone, 1.0, 4400, 1000, true, 0, 1000},
        {"ends before the start", 5400, kNone, 1.0, 4300, 1000, false, 0, 0},
        {"after the start", 5400, kNone, 1.0, 6000, 1000, true, 0, 1000},
        {"reverse: crosses the end", kNone, 10000, -1.0, 9800, 400, true, 0, 200},
        {"reverse: at the end", kNone, 10000, -1.0, 10000, 400, false, 0, 0},
        {"forward ignores the end", kNone, 10000, 1.0, 9800, 400, true, 0, 400},
        {"reverse: both cuts", 5400, 5700, -2.0, 5000, 1000, true, 400, 300},
        // The end lies before the first byte kept: nothing is left (not a negative size).
        {"reverse: end before the kept bytes", 5400, 5200, -1.0, 5000, 1000, false, 0, 0},
        {"empty", kNone, kNone, 1.0, 0, 0, false, 0, 0},
        {"negative size", kNone, kNone, 1.0, 0, -10, false, 0, 0},
    };
    for (const CutCase& c : cases) {
        pin_->delivered.clear();
        // A fresh window and an explicit rate keep a case from inheriting the bounds or direction
        // of the one before it.
        pin_->window = DeliveryWindow();
        pin_->window.startPosition = c.startPosition;
        pin_->window.endPosition = c.endPosition;
        delivery_.SetRate(c.rate);
        delivery_.Deliver(pin_, Record(c.position, c.size), kNone);
        ASSERT_EQ(pin_->delivered.size(), c.delivered ? 1u : 0u) << c.name;
        if (c.delivered) {
            const DeliveryRecord& out = pin_->delivered[0].record;
            EXPECT_EQ(out.data, bytes_ + c.offset) << c.name;
            EXPECT_EQ(out.size, c.deliveredSize) << c.name;
            EXPECT_EQ(out.position, c.position) << c.name;  // the position is left as it was
        }
    }
}

// The first timed input becomes output 0, so 14,000,000 comes out as 4,000,000. Later outputs are
// measured from that same origin and then divided by the rate's magnitude. A rate change therefore
// does not restart the stream's time.
TEST_F(RecordDeliveryTest, TimesAreSupervisedAndScaledByTheRate) {
    delivery_.Deliver(pin_, Record(0, 10, 10000000), kNone);
    delivery_.Deliver(pin_, Record(10, 10, 14000000), kNone);
    delivery_.SetRate(2.0);
    delivery_.Deliver(pin_, Record(20, 10, 18000000), kNone);
    delivery_.SetRate(-4.0);
    delivery_.Deliver(pin_, Record(30, 10, 22000000), kNone);
    delivery_.Deliver(pin_, Record(40, 10), kNone);
    ASSERT_EQ(pin_->delivered.size(), 5u);
    const auto& d = pin_->delivered;
    EXPECT_EQ(d[0].record.start, 0);
    // The media time follows the record's own start and not the supervised output: 10,000,000 * 9
    // / 1000 = 90,000, although the output start is 0.
    EXPECT_EQ(d[0].record.mediaTime, 90000);
    EXPECT_EQ(d[1].record.start, 4000000);
    EXPECT_EQ(d[2].record.start, 4000000);  // 8,000,000 at twice the speed
    EXPECT_EQ(d[2].rate, 2.0);
    EXPECT_EQ(d[3].record.start, 3000000);  // 12,000,000 at four times, backwards
    EXPECT_EQ(d[3].rate, 4.0);               // the pin sees the magnitude
    // Without a start: no supervision, no media time.
    EXPECT_EQ(d[4].record.start, kNone);
    EXPECT_EQ(d[4].record.mediaTime, kNone);
    // The untimed fifth record leaves the supervisor's last input at the fourth record's start.
    EXPECT_EQ(delivery_.Supervisor().FindStream(pin_->GetStreamIdentifier())->GetLastInput(), 22000000);
}

// A pin timed by its seek lists in reverse play (video) gets no time of
// the stream's own then; forwards, and other pins, keep theirs.
TEST_F(RecordDeliveryTest, ReversePlayLeavesSeekListPinsTheirListsTimes) {
    struct Case {
        double rate;
        bool seekListTimes;
        int64_t start;
    };
    const Case cases[] = {{-1.0, true, kNone}, {-8.0, true, kNone}, {1.0, true, 2000000}, {-1.0, false, 2000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.seekListTimes ? " seek-list pin" : ""));
        // Reset makes the record at 10,000,000 the stream's origin again in each case. It is sent
        // at rate 1.0, so that only the second record meets the rate under test.
        delivery_.Reset();
        pin_->delivered.clear();
        pin_->seekListTimes = c.seekListTimes;
        delivery_.SetRate(1.0);
        delivery_.Deliver(pin_, Record(0, 10, 10000000), kNone);
        delivery_.SetRate(c.rate);
        // The step grows with the rate's magnitude, so dividing by the rate gives 2,000,000 for
        // each case: at -8.0 it is 16,000,000 / 8. A kNone result then means that the time was
        // withheld.
        delivery_.Deliver(pin_, Record(10, 10, 10000000 + 2000000 * static_cast<int64_t>(std::fabs(c.rate))), kNone);
        ASSERT_EQ(pin_->delivered.size(), 2u);
        EXPECT_EQ(pin_->delivered[1].record.start, c.start);
        // Only the time is held back; the record's bytes still arrive in full.
        EXPECT_EQ(pin_->delivered[1].record.size, 10);
    }
}

// Media time rounds to the nearest tick. ScaleByRate divides, and returns the time unchanged for a
// rate of 0 or NaN. Quotients too large for 64 bits stop at kMax - 1, one below the largest value,
// and kMin / 0.5 stays at kMin. 10,000,001 / 2 = 5,000,000.5 gives 5,000,000, and its negative
// gives the same magnitude.
TEST_F(RecordDeliveryTest, MediaTimeAndRateScaling) {
    EXPECT_EQ(RecordDelivery::MediaTimeOf(10000000), 90000);
    EXPECT_EQ(RecordDelivery::MediaTimeOf(1055), 9);  // 9.495
    EXPECT_EQ(RecordDelivery::MediaTimeOf(1056), 10);  // 9.504
    EXPECT_EQ(RecordDelivery::MediaTimeOf(0), 0);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct {
        int64_t t;
        double rate;
        int64_t expected;
    } const cases[] = {
        {10000000, 2.0, 5000000},    {10000001, 2.0, 5000000},  {-10000001, 2.0, -5000000},
        {10000000, 0.0, 10000000},   {10000000, std::numeric_limits<double>::quiet_NaN(), 10000000},
        {kMax - 1, 0.5, kMax - 1},   {kMin, 0.5, kMin},         {kMax - 1, 1.0, kMax - 1},
        {1000, 1e-300, kMax - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordDelivery::ScaleByRate(c.t, c.rate), c.expected) << c.t << " / " << c.rate;
    }
}

// Positions 4000, 5000 and 5010 are delivered: before the stop, at the stop, and past it while the
// gate holds. 5020 finds the gate free, so it ends the stream and is not delivered itself. The
// working positions are handed over once, although three records lie at or past the stop.
TEST_F(RecordDeliveryTest, StopPositionEndsTheStream) {
    pin_->window.stopPosition = 5000;
    pin_->window.hasWorkingPositions = true;
    delivery_.Deliver(pin_, Record(4000, 10), kNone);
    delivery_.Deliver(pin_, Record(5000, 10), kNone);  // at the stop: the gate gets the pictures around it
    EXPECT_EQ(pin_->handOvers, 1);
    // Past the stop a holding gate still takes data.
    pin_->holding = true;
    delivery_.Deliver(pin_, Record(5010, 10), kNone);
    EXPECT_FALSE(pin_->IsEndOfStreamDelivered());
    pin_->holding = false;
    delivery_.Deliver(pin_, Record(5020, 10), kNone);
    EXPECT_TRUE(pin_->IsEndOfStreamDelivered());
    // An ended pin gets nothing more.
    delivery_.Deliver(pin_, Record(1000, 10), kNone);
    ASSERT_EQ(pin_->delivered.size(), 3u);
    EXPECT_EQ(pin_->delivered[2].record.position, 5010);
    EXPECT_EQ(pin_->handOvers, 1);
}

// The length is compared with the supervised output time, not with the input. Input 20,000,000
// becomes 0, so 25,000,000 lands exactly on the length and passes, while 25,000,001 is one unit
// over and ends the stream.
TEST_F(RecordDeliveryTest, SegmentLengthEndsTheStreamWithoutAStop) {
    pin_->window.segmentLength = 5000000;
    delivery_.Deliver(pin_, Record(0, 10, 20000000), kNone);
    delivery_.Deliver(pin_, Record(10, 10, 25000000), kNone);  // output 5,000,000: still inside
    delivery_.Deliver(pin_, Record(20, 10, 25000001), kNone);
    EXPECT_TRUE(pin_->IsEndOfStreamDelivered());
    EXPECT_EQ(pin_->delivered.size(), 2u);
    // With a stop position the stop decides, not the length.
    other_->window.segmentLength = 0;
    other_->window.stopPosition = 1000;
    delivery_.Deliver(other_, Record(0, 10, 20000000), kNone);
    // Its output of 9,000,000 is far over the length of 0, but position 10 is still below the stop
    // at 1000.
    delivery_.Deliver(other_, Record(10, 10, 29000000), kNone);
    EXPECT_FALSE(other_->IsEndOfStreamDelivered());
    EXPECT_EQ(other_->delivered.size(), 2u);
}

// The pin's exception must not come out of Deliver, or the test would end here. The pin stays
// usable and gets the next record.
TEST_F(RecordDeliveryTest, AFailingPinLosesOnlyItsRecord) {
    pin_->throwing = true;
    delivery_.Deliver(pin_, Record(0, 10, 0), kNone);
    pin_->throwing = false;
    delivery_.Deliver(pin_, Record(10, 10, 400000), kNone);
    ASSERT_EQ(pin_->delivered.size(), 1u);
    EXPECT_EQ(pin_->delivered[0].record.position, 10);
    // A null pin is accepted; the check is simply that the call returns.
    delivery_.Deliver(nullptr, Record(0, 10, 0), kNone);
}

TEST_F(RecordDeliveryTest, UnsupervisedRecordsGoWithoutAStart) {
    // A second pin claiming a stream already supervised for another pin
    // cannot be supervised: its records go on without a time, not with a
    // huge one.
    auto* twin = graph_->filter_->AddPin<RecordingPin>(0xE0, DMX::test::VideoType());
    // This first record ties stream 0xE0 to pin_, so the twin's later claim to the same identifier
    // is refused.
    delivery_.Deliver(pin_, Record(0, 10, 10000000), kNone);
    IPin* sinkPin = nullptr;
    ASSERT_EQ(graph_->sink_->GetPin(0)->QueryInterface(IID_IPin, reinterpret_cast<void**>(&sinkPin)), S_OK);
    // A filter graph's Disconnect breaks one side only, so both ends are disconnected before the
    // sink can be joined to the twin.
    graph_->graph_->Disconnect(pin_);
    graph_->graph_->Disconnect(sinkPin);
    ASSERT_EQ(graph_->graph_->ConnectDirect(twin, sinkPin, nullptr), S_OK);
    // Gives back the reference QueryInterface added; otherwise the sink could outlive the graph
    // and upset the object count.
    sinkPin->Release();
    delivery_.Deliver(twin, Record(10, 10, 10400000), kNone);
    ASSERT_EQ(twin->delivered.size(), 1u);
    EXPECT_EQ(twin->delivered[0].record.start, kNone);
    // The media time needs no supervision: 10,400,000 * 9 / 1000 = 93,600.
    EXPECT_EQ(twin->delivered[0].record.mediaTime, 93600);
}

TEST_F(RecordDeliveryTest, ResetStartsEveryStreamOverAndForcedMappingsApply) {
    delivery_.Deliver(pin_, Record(0, 10, 30000000), kNone);
    delivery_.Reset();
    // The mapping is set before the stream's first record after the reset. It ties input
    // 100,000,000 to output 5,000,000, so 100,400,000 comes out as 5,400,000 and not as a new
    // origin of 0.
    ASSERT_EQ(delivery_.Supervisor().ForceMapping(pin_->GetStreamIdentifier(), 100000000, 5000000), S_OK);
    delivery_.Deliver(pin_, Record(10, 10, 100400000), kNone);
    ASSERT_EQ(pin_->delivered.size(), 2u);
    EXPECT_EQ(pin_->delivered[1].record.start, 5400000);
    delivery_.Clear();
    EXPECT_TRUE(delivery_.Supervisor().Programs().empty());
}

}  // namespace
