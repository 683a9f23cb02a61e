/*
 * Delivery records that point into the input's buffers are handed to an output pin, and the tests
 * read back what a recording sink received: samples, segments, flushes and ends of stream, in
 * order. The fixture connects and runs a small graph, and a connected pin has a queue from pause
 * or run until stop, so settings that shape a run are made before it starts. With queued delivery
 * the sink is reached later, and tests wait for it before they read its record. Each sample holds
 * a reference on its input buffer, so the tests also count free buffers and live objects to find
 * any that were not given back.
 */
#include "filter/DemuxerPinOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/filter/PinTestFilter.h"

namespace {

using DMX::DeliveryRecord;
using DMX::DemuxerPinOutput;
using DMX::test::AvgTimePerFrame;
using DMX::test::PinGraph;
using DMX::test::PinTestFilter;
using DMX::test::VideoType;
using Kind = Host::PinEvent::Kind;

// As a start value it marks a record without a time stamp. Such a record cannot serve as a sync
// point.
constexpr int64_t kNone = DeliveryRecord::kNone;
// Upper limit for waits on the sink. A wait that runs out fails its assertion and ends the test.
constexpr DWORD kWait = 5000;

class PinFixture : public testing::Test {
protected:
    void SetUp() override { liveBefore_ = CUnknown::LiveObjectCount(); }
    // The reader's samples are released before the graph that owns their buffers goes away. Only
    // then is the object count compared, so a sample, pin or filter left alive by any test fails
    // here.
    void TearDown() override {
        for (IMediaSample* sample : reader_) {
            sample->Release();
        }
        graph_.reset();
        EXPECT_EQ(CUnknown::LiveObjectCount(), liveBefore_);
    }
    // Taking all input samples plays the part of a reader that has filled them. It makes every
    // buffer valid as a source for records and leaves none free until the test releases them.
    void Make(int pins) {
        graph_ = std::make_unique<PinGraph>(pins);
        reader_ = graph_->filter_->Input().TakeAll();
    }
    PinTestFilter& Filter() { return *graph_->filter_; }
    DemuxerPinOutput& Pin(int i = 0) { return *Filter().Pin(i); }
    Host::RecordingSinkFilter& Sink() { return *graph_->sink_; }
    // Builds a record for a range inside one input buffer, with the timed flag derived from start.
    // Record(0, 100, 200, 5000000, 110) gives 200 bytes from offset 100 of buffer 0, timed, at
    // stream position 110. A record that leaves the buffer is built without complaint, which the
    // refusal test makes use of.
    DeliveryRecord Record(int buffer, int offset, int32_t size, int64_t start, int64_t position = 0) {
        DeliveryRecord record;
        record.position = position;
        record.data = Filter().Input().Buffer(buffer) + offset;
        record.size = size;
        record.timed = start != kNone ? 1 : 0;
        record.start = start;
        return record;
    }
    // The bytes step by 7 and wrap at 256: seed 1 gives 1, 8, 15 and so on. As 7 is odd, a value
    // comes back only after 256 bytes, so data taken from a slightly wrong offset does not compare
    // equal.
    void Fill(int buffer, uint8_t seed) {
        uint8_t* data = Filter().Input().Buffer(buffer);
        for (int i = 0; i < 65536; ++i) {
            data[i] = static_cast<uint8_t>(seed + i * 7);
        }
    }

    LONG liveBefore_ = 0;
    std::unique_ptr<PinGraph> graph_;
    // Holds one reference per input buffer. Tests that check the free count release these
    // themselves and then clear the list, or TearDown would release them twice.
    std::vector<IMediaSample*> reader_;
};

TEST_F(PinFixture, MediaTypesAreOfferedAndMatchedByKind) {
    Make(1);
    CMediaType type;
    // Both sides of the one-entry list end the enumeration. The input pin differs here, as it
    // answers a negative index with E_INVALIDARG.
    EXPECT_EQ(Pin().GetMediaType(-1, &type), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(Pin().GetMediaType(1, &type), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(Pin().GetMediaType(0, &type), S_OK);
    // Frame durations are in units of 100 ns, so 400000 is 40 ms.
    EXPECT_EQ(AvgTimePerFrame(type), 400000);
    // Another format block of the same kind is accepted; another kind is not.
    CMediaType other = VideoType(123, 120);
    EXPECT_EQ(Pin().CheckMediaType(&other), S_OK);
    other.subtype = MEDIASUBTYPE_MPEG1Payload;
    EXPECT_EQ(Pin().CheckMediaType(&other), S_FALSE);
}

TEST_F(PinFixture, StreamInformationAndSeekingInterfaces) {
    Make(1);
    SPL::StreamIdentifier id;
    id.Set(7, 0xBD, 0x80, 0x44, 0);
    HRESULT hr = S_OK;
    auto* pin = new DMX::DemuxerPinOutputSimple(&Filter(), Filter().FilterLock(), &hr, WSTR("AC3"), &Filter(), id, 4);
    // The pin list takes the pin over, so the test does not delete it.
    Filter().Pins().Add(pin);
    IDemuxStreamInfo* info = nullptr;
    ASSERT_EQ(pin->QueryInterface(IID_IDemuxStreamInfo, reinterpret_cast<void**>(&info)), S_OK);
    uint32_t values[5] = {};
    EXPECT_EQ(info->GetProgram(&values[0]), S_OK);
    EXPECT_EQ(info->GetStreamId(&values[1]), S_OK);
    EXPECT_EQ(info->GetSubStreamId(&values[2]), S_OK);
    EXPECT_EQ(info->GetPID(&values[3]), S_OK);
    EXPECT_EQ(info->GetHeaderSkip(&values[4]), S_OK);
    // The five values differ from one another, so a getter that returned its neighbour's field
    // would be caught.
    EXPECT_EQ(values[0], 7u);
    EXPECT_EQ(values[1], 0xBDu);
    EXPECT_EQ(values[2], 0x80u);
    EXPECT_EQ(values[3], 0x44u);
    EXPECT_EQ(values[4], 4u);
    EXPECT_EQ(info->GetProgram(nullptr), E_POINTER);
    EXPECT_EQ(info->GetHeaderSkip(nullptr), E_POINTER);
    info->Release();

    void* seeking = reinterpret_cast<void*>(1);
    // With navigation disabled the pin refuses by itself and the filter is not asked, so the query
    // count stays at 0. Once enabled, the query reaches the filter and the count becomes 1, even
    // though the answer is still a refusal.
    Filter().Settings().disableNavigation = true;
    EXPECT_EQ(pin->QueryInterface(IID_IMediaSeeking, &seeking), E_NOINTERFACE);
    EXPECT_EQ(seeking, nullptr);
    EXPECT_EQ(Filter().SeekingQueries(), 0);
    Filter().Settings().disableNavigation = false;
    EXPECT_EQ(pin->QueryInterface(IID_IMediaPosition, &seeking), E_NOINTERFACE);  // no seeking object yet
    EXPECT_EQ(Filter().SeekingQueries(), 1);
}

TEST_F(PinFixture, FirstSampleIsASyncPointBehindANewSegment) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    EXPECT_TRUE(Pin().HasQueue());
    Fill(0, 1);
    // A dropped record still returns S_OK, so the caller goes on feeding the pin. The drop shows
    // only in what the sink receives.
    EXPECT_EQ(Pin().Deliver(Record(0, 0, 100, kNone, 10), false, 1.0), S_OK);       // dropped: no sync point
    EXPECT_EQ(Pin().Deliver(Record(0, 100, 200, 5000000, 110), false, 1.0), S_OK);  // the first sync point
    EXPECT_EQ(Pin().Deliver(Record(0, 300, 50, kNone, 310), false, 1.0), S_OK);
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    const Host::PinRecord record = Sink().Record(0);
    ASSERT_EQ(record.samples.size(), 2u);
    ASSERT_GE(record.events.size(), 3u);
    EXPECT_EQ(record.events[0].kind, Kind::NewSegment);
    EXPECT_EQ(record.events[0].start, 0);
    // The segment is open-ended: it starts at 0 and its stop is the largest time there is.
    EXPECT_EQ(record.events[0].stop, std::numeric_limits<REFERENCE_TIME>::max());
    EXPECT_EQ(record.events[0].rate, 1.0);
    EXPECT_EQ(record.events[1].kind, Kind::Sample);
    const Host::SampleRecord& first = record.samples[0];
    EXPECT_TRUE(first.discontinuity);
    EXPECT_TRUE(first.syncPoint);
    EXPECT_TRUE(first.timeValid);
    EXPECT_EQ(first.start, 5000000);
    // The record has a start but no duration, so the stop is set one unit later, which keeps the
    // interval from being empty.
    EXPECT_EQ(first.stop, 5000001);
    // By default the media time is the record's position in the stream and not its time stamp.
    EXPECT_EQ(first.mediaStart, 110);
    EXPECT_EQ(first.size, 200);
    const Host::SampleRecord& second = record.samples[1];
    EXPECT_FALSE(second.discontinuity);
    // Once past the sync point an untimed record is delivered, just without a time.
    EXPECT_FALSE(second.timeValid);
    EXPECT_EQ(second.mediaStart, 310);
    const uint8_t* bytes = Filter().Input().Buffer(0);
    // The sink joined 200 and 50 bytes, which are offsets 100 to 349 of the buffer. The first 100
    // bytes belonged to the dropped record.
    EXPECT_EQ(std::vector<BYTE>(record.data.begin(), record.data.end()),
              std::vector<BYTE>(bytes + 100, bytes + 350));
}

TEST_F(PinFixture, RateChangeSendsOneNewSegment) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pin().Deliver(Record(0, 0, 10, 0), false, 1.0);
    Pin().Deliver(Record(0, 10, 10, 100), false, 2.0);
    Pin().Deliver(Record(0, 20, 10, 200), false, 2.0);
    ASSERT_TRUE(Sink().WaitForSamples(0, 3, kWait));
    std::vector<double> rates;
    for (const Host::PinEvent& event : Sink().Record(0).events) {
        if (event.kind == Kind::NewSegment) {
            rates.push_back(event.rate);
        }
    }
    // Three records but two segments: the rate is compared with that of the previous segment, and
    // the third record repeats 2.0.
    EXPECT_EQ(rates, (std::vector<double>{1.0, 2.0}));
}

TEST_F(PinFixture, EndOfStreamOncePerRun) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    EXPECT_EQ(Pin().DeliverEndOfStream(), S_OK);
    // The second call is swallowed with S_FALSE, so the sink sees one end of stream however often
    // the end is reported.
    EXPECT_EQ(Pin().DeliverEndOfStream(), S_FALSE);
    EXPECT_TRUE(Pin().IsEndOfStreamDelivered());
    ASSERT_TRUE(Sink().WaitForEndOfStream(0, 1, kWait));
    // A flush starts the run over.
    EXPECT_EQ(Pin().DeliverBeginFlush(), S_OK);
    EXPECT_EQ(Pin().DeliverEndFlush(), S_OK);
    EXPECT_FALSE(Pin().IsEndOfStreamDelivered());
    EXPECT_EQ(Pin().DeliverEndOfStream(), S_OK);
    ASSERT_TRUE(Sink().WaitForEndOfStream(0, 2, kWait));
    // The sink's count runs on across the flush: one from before it and one from after.
    EXPECT_EQ(Sink().Record(0).endOfStreams, 2);
}

TEST_F(PinFixture, FlushRefusesDeliveryThenWaitsForASyncPoint) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pin().Deliver(Record(0, 0, 10, 0), false, 1.0);
    // The sample must have reached the sink before the flush begins. One still in the queue would
    // be thrown away, and the count of two below would not be reached.
    ASSERT_TRUE(Sink().WaitForSamples(0, 1, kWait));
    EXPECT_EQ(Pin().DeliverBeginFlush(), S_OK);
    // Between begin and end of a flush a record is refused with S_FALSE, unlike the drop after the
    // flush, which reports success.
    EXPECT_EQ(Pin().Deliver(Record(0, 10, 10, 100), false, 1.0), S_FALSE);
    EXPECT_EQ(Pin().DeliverEndFlush(), S_OK);
    EXPECT_TRUE(Pin().IsWaitingForSync());
    Pin().Deliver(Record(0, 20, 10, kNone), false, 1.0);  // dropped
    Pin().Deliver(Record(0, 30, 10, 300), false, 1.0);
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    const Host::PinRecord record = Sink().Record(0);
    ASSERT_EQ(record.samples.size(), 2u);
    EXPECT_TRUE(record.samples[1].discontinuity);
    EXPECT_EQ(record.samples[1].start, 300);
    std::vector<Kind> kinds;
    for (const Host::PinEvent& event : record.events) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::NewSegment, Kind::Sample, Kind::BeginFlush, Kind::EndFlush,
                                        Kind::NewSegment, Kind::Sample}));
    // Once the queue is gone every sample, flushed or delivered, gave its
    // input buffer back.
    ASSERT_EQ(graph_->graph_->Stop(), S_OK);
    // A buffer is free only when both the reader and the samples made from it have let go. The
    // pin's side is done after Stop, so these releases must bring all 16 back.
    for (IMediaSample* sample : reader_) {
        sample->Release();
    }
    reader_.clear();
    EXPECT_EQ(Filter().Input().FreeCount(), 16);
}

TEST_F(PinFixture, RestartWaitsForASyncPointAgain) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pin().Deliver(Record(0, 0, 10, 0), false, 1.0);
    // The true argument restarts the pin: it waits for a sync point again as after a flush, but
    // the sink gets no flush events. This record has no time and is lost, and the next one arrives
    // marked as a discontinuity.
    Pin().Deliver(Record(0, 10, 10, kNone), true, 1.0);  // dropped
    Pin().Deliver(Record(0, 20, 10, 200), false, 1.0);
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    const Host::PinRecord record = Sink().Record(0);
    EXPECT_EQ(record.samples[1].start, 200);
    EXPECT_TRUE(record.samples[1].discontinuity);
}

TEST_F(PinFixture, UsePtsAsMediaTime) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    Filter().Settings().usePTSAsMediaTime = true;
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    DeliveryRecord timed = Record(0, 0, 10, 10000000, 1234);
    // The media time differs from the position 1234, so the result shows which of the two was
    // used. The untimed record after it has a position as well, but in this mode that is not used
    // and its media time stays invalid.
    timed.mediaTime = 90000;
    Pin().Deliver(timed, false, 1.0);
    Pin().Deliver(Record(0, 10, 10, kNone, 1244), false, 1.0);
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    const Host::PinRecord record = Sink().Record(0);
    EXPECT_TRUE(record.samples[0].mediaTimeValid);
    EXPECT_EQ(record.samples[0].mediaStart, 90000);
    EXPECT_FALSE(record.samples[1].mediaTimeValid);
}

TEST_F(PinFixture, UnconnectedOrStoppedPinsDeliverNothing) {
    Make(2);
    ASSERT_EQ(graph_->Connect(0), S_OK);
    DemuxerPinOutput& loose = Pin(1);
    // Without a connection each call returns S_FALSE and does nothing, so a caller can address all
    // pins without asking first which are connected.
    EXPECT_EQ(loose.Deliver(Record(0, 0, 10, 0), false, 1.0), S_FALSE);
    EXPECT_EQ(loose.DeliverEndOfStream(), S_FALSE);
    EXPECT_EQ(loose.DeliverBeginFlush(), S_FALSE);
    EXPECT_EQ(loose.DeliverEndFlush(), S_FALSE);
    EXPECT_EQ(loose.ApplyRate(2.0), S_FALSE);
    // A connected pin of a stopped filter has no queue: what it is given is
    // released, and its input buffer with it.
    EXPECT_FALSE(Pin(0).HasQueue());
    // A flush needs no queue: a connected pin passes it on while stopped. A record in the same
    // state is turned away with S_FALSE.
    EXPECT_EQ(Pin(0).DeliverBeginFlush(), S_OK);
    EXPECT_EQ(Pin(0).DeliverEndFlush(), S_OK);
    EXPECT_EQ(Pin(0).Deliver(Record(3, 0, 10, 0), false, 1.0), S_FALSE);
    EXPECT_EQ(Pin(0).DeliverEndOfStream(), S_OK);
    // Pause is enough to create the queue, and only for the connected pin.
    ASSERT_EQ(graph_->graph_->Pause(), S_OK);
    EXPECT_TRUE(Pin(0).HasQueue());
    EXPECT_FALSE(loose.HasQueue());
    ASSERT_EQ(graph_->graph_->Stop(), S_OK);
    EXPECT_FALSE(Pin(0).HasQueue());
    for (IMediaSample* sample : reader_) {
        sample->Release();
    }
    reader_.clear();
    EXPECT_EQ(Filter().Input().FreeCount(), 16);
}

TEST_F(PinFixture, RecordsOutsideTheInputBuffersAreRefused) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    uint8_t elsewhere[32] = {};
    DeliveryRecord record = Record(0, 0, 32, 0);
    // The address lies in none of the input buffers, so there is no sample whose reference could
    // keep the data alive.
    record.data = elsewhere;
    EXPECT_EQ(Pin().Deliver(record, false, 1.0), E_OUTOFMEMORY);
    // Starts 16 bytes before the end of buffer 15 and asks for 32, so half would lie outside. The
    // record is refused whole and not shortened.
    record = Record(15, 65536 - 16, 32, 0);  // runs past the last buffer
    EXPECT_EQ(Pin().Deliver(record, false, 1.0), E_OUTOFMEMORY);
    // Empty and negative sizes are skipped and reported as success, so they do not stop the
    // caller.
    for (int32_t size : {0, -5}) {
        EXPECT_EQ(Pin().Deliver(Record(0, 0, size, 0), false, 1.0), S_OK);
    }
    EXPECT_EQ(Sink().Record(0).samples.size(), 0u);
}

TEST_F(PinFixture, ApplyRateScalesTheFrameDuration) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    Filter().SetFrameDuration(0xE0, 400000);  // 25 frames per second
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    const LONG version = Pin().GetMediaTypeVersion();
    EXPECT_EQ(Pin().ApplyRate(2.0), S_OK);
    // 400000 divided by the rate 2 gives 200000. Both the type the pin offers and the type of the
    // live connection are changed, and they must agree.
    EXPECT_EQ(AvgTimePerFrame(Pin().Offered(0)), 200000);
    EXPECT_EQ(AvgTimePerFrame(Pin().CurrentMediaType()), 200000);
    // The new version tells open enumerators of media types that their list is out of date.
    EXPECT_EQ(Pin().GetMediaTypeVersion(), version + 1);
    // The next sample carries the new type.
    Pin().Deliver(Record(0, 0, 10, 0), false, 1.0);
    Pin().Deliver(Record(0, 10, 10, 100), false, 1.0);
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    Host::PinRecord record = Sink().Record(0);
    ASSERT_TRUE(record.samples[0].typeChanged);
    EXPECT_EQ(AvgTimePerFrame(record.samples[0].type), 200000);
    // The type goes with one sample only. The following samples are taken to have the type last
    // announced.
    EXPECT_FALSE(record.samples[1].typeChanged);
    // Negative rates scale by their magnitude; 0 and non-finite rates change nothing.
    EXPECT_EQ(Pin().ApplyRate(-4.0), S_OK);
    // 400000 / 4 is 100000. Scaling starts from the filter's frame duration and not from the
    // 200000 of the earlier call, which would have given 50000, so repeated rate changes do not
    // add up.
    EXPECT_EQ(AvgTimePerFrame(Pin().CurrentMediaType()), 100000);
    for (double rate : {0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(Pin().ApplyRate(rate), S_OK);
        EXPECT_EQ(AvgTimePerFrame(Pin().CurrentMediaType()), 100000);
    }
    // A tiny rate saturates the 32-bit duration.
    EXPECT_EQ(Pin().ApplyRate(1e-9), S_OK);
    // 400000 / 1e-9 is 4e14, far above the largest 32-bit value, 4294967295, so the result is held
    // there and does not wrap.
    EXPECT_EQ(AvgTimePerFrame(Pin().CurrentMediaType()), 0xFFFFFFFF);
}

TEST_F(PinFixture, ApplyRateRefusedKeepsTheConnectionType) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    Filter().SetFrameDuration(0xE0, 400000);
    CMediaType audio;
    audio.majortype = MEDIATYPE_Audio;
    // The refusal comes after the connection was made, so the connection stands and only a change
    // of type can fail.
    Sink().SetAcceptedTypes({audio});  // the sink now refuses every video type
    // The sink's refusal is not an error for the caller. The old duration stays in the connection
    // type, and the next sample must not announce a type that the sink has turned down.
    EXPECT_EQ(Pin().ApplyRate(2.0), S_OK);
    EXPECT_EQ(AvgTimePerFrame(Pin().CurrentMediaType()), 400000);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pin().Deliver(Record(0, 0, 10, 0), false, 1.0);
    Sink().SetAcceptedTypes({});
    ASSERT_TRUE(Sink().WaitForSamples(0, 1, kWait));
    EXPECT_FALSE(Sink().Record(0).samples[0].typeChanged);
}

TEST_F(PinFixture, ApplyRateLeavesShortFormatBlocks) {
    // A format block too short to hold the frame duration is left alone.
    graph_ = std::make_unique<PinGraph>(1, VideoType(0, 44));
    reader_ = Filter().Input().TakeAll();
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    Filter().SetFrameDuration(0xE0, 400000);
    EXPECT_EQ(Pin().ApplyRate(2.0), S_OK);
    const CMediaType& current = Pin().CurrentMediaType();
    ASSERT_EQ(current.cbFormat, 44u);
    // The frame duration takes bytes 40 to 47 of a video info header, so a block of 44 bytes holds
    // only half of it. Any byte that is no longer zero would mean a write was made all the same.
    for (ULONG i = 0; i < current.cbFormat; ++i) {
        EXPECT_EQ(current.pbFormat[i], 0) << i;
    }
}

}  // namespace

namespace {

// Reduces the recorded events to their kinds, in order, so that a whole sequence can be compared
// at once.
std::vector<Kind> KindsOf(const Host::PinRecord& record) {
    std::vector<Kind> kinds;
    for (const Host::PinEvent& event : record.events) {
        kinds.push_back(event.kind);
    }
    return kinds;
}

// A burst (DeferWake .. SendAnyway, one input buffer's samples) gathers its
// samples in the pin and hands them on together, in order; an end of stream
// sends them first, a flush begun during the burst drops them, and a long
// burst goes out in batches of kSendBatch.
TEST_F(PinFixture, BurstGathersSamplesUntilItsEnd) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    Pin().SetQueuedDelivery(false);  // delivery on this thread: what went down is visible at once
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    // The samples a burst keeps out are made when the run starts.
    const int made = Pin().GetSubAllocator()->CreatedCount();
    // A full batch can be held back while one more sample is needed, hence the extra one. With
    // fewer, a burst would wait for a free sample that is still in the pin's own hands.
    EXPECT_GE(made, static_cast<int>(DemuxerPinOutput::kSendBatch) + 1);
    Pin().DeferWake();
    for (int i = 0; i < 3; ++i) {
        // The first record alone has a time. It is the sync point that lets the untimed ones
        // through.
        Pin().Deliver(Record(0, 10 * i, 10, i == 0 ? 0 : kNone, 10 * i), false, 1.0);
    }
    // Delivery is direct here, so an empty record means that the samples were held back and not
    // that they are still on their way.
    EXPECT_EQ(Sink().Record(0).samples.size(), 0u);
    Pin().SendAnyway();
    Host::PinRecord record = Sink().Record(0);
    ASSERT_EQ(record.samples.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(record.samples[i].mediaStart, static_cast<int64_t>(10 * i));

    // Longer than a batch: the first kSendBatch go before the burst ends.
    const size_t longBurst = DemuxerPinOutput::kSendBatch + 2;
    Pin().DeferWake();
    for (size_t i = 0; i < longBurst; ++i) {
        Pin().Deliver(Record(1, static_cast<int>(i), 1, kNone, static_cast<int64_t>(1000 + i)), false, 1.0);
    }
    EXPECT_EQ(Sink().Record(0).samples.size(), 3 + DemuxerPinOutput::kSendBatch);
    Pin().SendAnyway();
    record = Sink().Record(0);
    ASSERT_EQ(record.samples.size(), 3 + longBurst);
    for (size_t i = 0; i < longBurst; ++i) {
        EXPECT_EQ(record.samples[3 + i].mediaStart, static_cast<int64_t>(1000 + i));
    }

    // End of stream inside a burst: the gathered samples first.
    Pin().DeferWake();
    Pin().Deliver(Record(2, 0, 10, kNone, 5000), false, 1.0);
    EXPECT_EQ(Pin().DeliverEndOfStream(), S_OK);
    // The end of stream has already emptied the burst, so this call closes it with nothing left to
    // send.
    Pin().SendAnyway();
    record = Sink().Record(0);
    ASSERT_GE(record.events.size(), 2u);
    EXPECT_EQ(record.events[record.events.size() - 2].kind, Kind::Sample);
    EXPECT_EQ(record.events.back().kind, Kind::EndOfStream);
    EXPECT_EQ(record.samples.back().mediaStart, 5000);
    // No samples were added after the start: the same ones were reused over all three bursts.
    EXPECT_EQ(Pin().GetSubAllocator()->CreatedCount(), made);
}

TEST_F(PinFixture, FlushDuringABurstDropsWhatItGathered) {
    Make(1);
    ASSERT_EQ(graph_->ConnectAll(), S_OK);
    ASSERT_EQ(graph_->graph_->Run(), S_OK);
    Pin().Deliver(Record(0, 0, 10, 0, 0), false, 1.0);
    // Puts the first sample safely in the sink, so the flush can drop only the two gathered below.
    ASSERT_TRUE(Sink().WaitForSamples(0, 1, kWait));
    Pin().DeferWake();
    Pin().Deliver(Record(0, 10, 10, kNone, 10), false, 1.0);
    Pin().Deliver(Record(0, 20, 10, kNone, 20), false, 1.0);
    // The flush comes from another thread while the burst is open.
    EXPECT_EQ(Pin().DeliverBeginFlush(), S_OK);
    EXPECT_EQ(Pin().DeliverEndFlush(), S_OK);
    // The burst stays open across the flush and goes on gathering. This record needs its time
    // stamp, because the flush made the pin wait for a sync point again.
    Pin().Deliver(Record(0, 30, 10, 300, 30), false, 1.0);
    Pin().SendAnyway();
    ASSERT_TRUE(Sink().WaitForSamples(0, 2, kWait));
    // Stopping ends the queue before the record is read and the buffers are counted, so neither
    // can change any more.
    ASSERT_EQ(graph_->graph_->Stop(), S_OK);
    const Host::PinRecord record = Sink().Record(0);
    ASSERT_EQ(record.samples.size(), 2u);
    EXPECT_EQ(record.samples[1].mediaStart, 30);
    EXPECT_TRUE(record.samples[1].discontinuity);
    // The samples at 10 and 20 do not appear on either side of the flush, and the delivery after
    // it opens with a segment of its own.
    EXPECT_EQ(KindsOf(record), (std::vector<Kind>{Kind::NewSegment, Kind::Sample, Kind::BeginFlush, Kind::EndFlush,
                                                  Kind::NewSegment, Kind::Sample}));
    // The dropped samples gave their input buffer back.
    for (IMediaSample* sample : reader_) {
        sample->Release();
    }
    reader_.clear();
    EXPECT_EQ(Filter().Input().FreeCount(), 16);
}

}  // namespace
