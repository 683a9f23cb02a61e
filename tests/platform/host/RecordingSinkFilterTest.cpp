/*
 * Tests the sink filter that records what reaches its input pins: samples, bytes, segments,
 * flushes and ends of stream. A push source in a host graph feeds it from the test's own thread,
 * so a delivery has been recorded by the time the call returns. Tests configure the sink, connect,
 * change the graph's state, deliver, and then compare the record or the graph's events. Other
 * tests cover the counting mode, in which samples are not kept, the sample observer, completion,
 * type limits and several inputs.
 */
#include <gtest/gtest.h>

#include "platform/DShow.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/dshow/TestFilters.h"

namespace {

using Host::PinEvent;
using Host::RecordingSinkFilter;
using Kind = PinEvent::Kind;

// A push source feeding the recording sink in a host graph.
class RecordingSinkFilterTest : public LiveObjectsTest {
protected:
    void SetUp() override {
        graph_ = new Host::FilterGraph;
        graph_->NonDelegatingAddRef();
        source_ = new TestFilters::PushSource({TestFilters::StreamType(MEDIASUBTYPE_MPEG2_TRANSPORT)});
        sink_ = new RecordingSinkFilter;
        ASSERT_EQ(graph_->AddFilter(source_, WSTR("Source")), S_OK);
        ASSERT_EQ(graph_->AddFilter(sink_, WSTR("Sink")), S_OK);
    }
    void TearDown() override {
        graph_->NonDelegatingRelease();  // stops, disconnects and releases both filters
        LiveObjectsTest::TearDown();
    }
    // Left out of SetUp so that a test can first change the accepted types or the keeping of
    // samples.
    void Connect() { ASSERT_EQ(graph_->ConnectDirect(source_->Out(), sink_->GetPin(0), nullptr), S_OK); }

    Host::FilterGraph* graph_ = nullptr;
    TestFilters::PushSource* source_ = nullptr;
    RecordingSinkFilter* sink_ = nullptr;
};

TEST_F(RecordingSinkFilterTest, RecordsSamplesAndStreamEventsInOrder) {
    Connect();
    // Paused is enough: the sink takes samples without waiting for the graph to run, so the pushes
    // below do not block.
    ASSERT_EQ(graph_->Pause(), S_OK);
    source_->Out()->DeliverNewSegment(0, 5000, 1.0);
    ASSERT_EQ(source_->Push({1, 2, 3}, 10, 20), S_OK);
    ASSERT_EQ(source_->Push({4, 5}, 20, 30), S_OK);
    source_->Out()->DeliverBeginFlush();
    source_->Out()->DeliverEndFlush();
    ASSERT_EQ(source_->Push({6}, 40, 50), S_OK);
    source_->Out()->DeliverEndOfStream();

    const Host::PinRecord record = sink_->Record();
    EXPECT_TRUE(record.connected);
    EXPECT_TRUE(IsEqualGUID(*record.connectionType.Subtype(), MEDIASUBTYPE_MPEG2_TRANSPORT));
    // A flush does not erase what came before it; all three samples stay on record.
    ASSERT_EQ(record.samples.size(), 3u);
    EXPECT_EQ(record.samples[0].size, 3);
    EXPECT_TRUE(record.samples[0].timeValid);
    EXPECT_TRUE(record.samples[0].stopValid);
    EXPECT_EQ(record.samples[0].start, 10);
    EXPECT_EQ(record.samples[0].stop, 20);
    EXPECT_TRUE(record.samples[0].syncPoint);
    EXPECT_FALSE(record.samples[0].discontinuity);
    EXPECT_EQ(record.data, (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
    // Only the push after the flush counts here, while the full data above holds all six bytes.
    EXPECT_EQ(record.DataSinceLastFlush(), (std::vector<BYTE>{6}));
    EXPECT_EQ(record.endOfStreams, 1);
    EXPECT_EQ(record.flushes, 1);
    std::vector<Kind> kinds;
    for (const PinEvent& event : record.events) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::NewSegment, Kind::Sample, Kind::Sample, Kind::BeginFlush,
                                        Kind::EndFlush, Kind::Sample, Kind::EndOfStream}));
    // A segment event keeps its times and rate; 5000 is the stop passed to DeliverNewSegment.
    EXPECT_EQ(record.events[0].stop, 5000);
    EXPECT_EQ(record.events[0].rate, 1.0);
    EXPECT_EQ(record.sampleCount, 3u);
    EXPECT_EQ(record.byteCount, 6);
}

// Counting only: no record, event or byte per sample, the other events as
// ever, and held samples still held.
TEST_F(RecordingSinkFilterTest, CountsWithoutKeepingSamples) {
    // Set before any sample arrives, so the record holds none from the start.
    sink_->SetKeepSamples(false);
    Connect();
    ASSERT_EQ(graph_->Pause(), S_OK);
    // Pin 0 is to hold on to one sample.
    sink_->HoldSamples(0, 1);
    source_->Out()->DeliverNewSegment(0, 5000, 1.0);
    ASSERT_EQ(source_->Push({1, 2, 3}, 10, 20), S_OK);
    ASSERT_EQ(source_->Push({4, 5}, 20, 30), S_OK);
    source_->Out()->DeliverEndOfStream();
    // Both pushes have returned, so the count is already reached and no waiting is needed.
    EXPECT_TRUE(sink_->WaitForSamples(0, 2, 0));
    // Two samples came and one was to be held. Counting mode does not switch holding off.
    EXPECT_EQ(sink_->HeldCount(), 1u);
    sink_->ReleaseHeld();

    const Host::PinRecord record = sink_->Record();
    EXPECT_EQ(record.sampleCount, 2u);
    // Three bytes and two bytes, counted although the data itself is not stored.
    EXPECT_EQ(record.byteCount, 5);
    EXPECT_TRUE(record.samples.empty());
    EXPECT_TRUE(record.data.empty());
    std::vector<Kind> kinds;
    for (const PinEvent& event : record.events) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::NewSegment, Kind::EndOfStream}));
    EXPECT_EQ(record.endOfStreams, 1);
}

TEST_F(RecordingSinkFilterTest, ObserverSeesEachReceiveWithItsPin) {
    std::vector<int> seen;
    // The observer writes to a local of this test, so the vector has to outlive the deliveries.
    sink_->SetSampleObserver([&seen](int pin) { seen.push_back(pin); });
    Connect();
    ASSERT_EQ(graph_->Pause(), S_OK);
    ASSERT_EQ(source_->Push({1, 2, 3}, 10, 20), S_OK);
    ASSERT_EQ(source_->Push({4}, 20, 30), S_OK);
    EXPECT_TRUE(sink_->WaitForSamples(0, 2, 1000));
    // One entry per sample, each the index of the pin that received it.
    EXPECT_EQ(seen, (std::vector<int>{0, 0}));
}

// A counting sink takes a batch in one call: the observer still sees each
// sample, as a reader of first-sample times needs.
TEST_F(RecordingSinkFilterTest, ObserverSeesEachSampleOfABatch) {
    std::vector<int> seen;
    sink_->SetKeepSamples(false);
    sink_->SetSampleObserver([&seen](int pin) { seen.push_back(pin); });
    Connect();
    ASSERT_EQ(graph_->Pause(), S_OK);
    IMediaSample* samples[2] = {};
    // Taken by reference so that the array itself is filled. Both buffers are out at once, so the
    // connection's allocator must have at least two.
    for (IMediaSample*& sample : samples) {
        ASSERT_EQ(source_->Out()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
        // Only the length is set; the contents do not matter to a sink that just counts.
        sample->SetActualDataLength(3);
    }
    IMemInputPin* input = nullptr;
    // Calls the input pin directly, since Push delivers one sample at a time and would not form a
    // batch.
    ASSERT_EQ(sink_->GetPin(0)->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    LONG processed = 0;
    EXPECT_EQ(input->ReceiveMultiple(samples, 2, &processed), S_OK);
    EXPECT_EQ(processed, 2);
    input->Release();
    // The sink leaves the caller's references alone, so the test gives its buffers back itself.
    for (IMediaSample* sample : samples) sample->Release();
    EXPECT_EQ(seen, (std::vector<int>{0, 0}));
    EXPECT_EQ(sink_->Record().sampleCount, 2u);
}

TEST_F(RecordingSinkFilterTest, CompletesOnlyWhileRunning) {
    Connect();
    ASSERT_EQ(graph_->Pause(), S_OK);
    source_->Out()->DeliverEndOfStream();  // while paused: held back
    LONG code = 0;
    EXPECT_EQ(graph_->WaitForCompletion(0, &code), E_ABORT);
    // Running lets the held end of stream through; it is not delivered a second time.
    ASSERT_EQ(graph_->Run(), S_OK);
    ASSERT_EQ(graph_->WaitForCompletion(1000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(graph_->GraphCompletions(), 1);
    const auto events = graph_->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().code, EC_COMPLETE);
    // The second parameter names the sender as an IBaseFilter. The cast yields the address of that
    // base, which may differ from the object's own.
    EXPECT_EQ(events.front().param2, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(sink_)));

    ASSERT_EQ(graph_->Stop(), S_OK);
    EXPECT_EQ(source_->Out()->DeliverEndOfStream(), VFW_E_WRONG_STATE);  // stopped: refused
    // The refused delivery leaves no trace; this is still the one from the pause.
    EXPECT_EQ(sink_->Record().endOfStreams, 1);
}

TEST_F(RecordingSinkFilterTest, FlushAllowsASecondCompletion) {
    Connect();
    ASSERT_EQ(graph_->Run(), S_OK);
    source_->Out()->DeliverEndOfStream();
    // The flush clears the ended state, so the sink reports the next end of stream as a new one.
    source_->Out()->DeliverBeginFlush();
    source_->Out()->DeliverEndFlush();
    source_->Out()->DeliverEndOfStream();
    const auto events = graph_->Events();
    int fromSink = 0;
    for (const auto& event : events) {
        // Counts only completions that name a sending filter, so one with a zero parameter does
        // not add to the sum.
        if (event.code == EC_COMPLETE && event.param2 != 0) ++fromSink;
    }
    EXPECT_EQ(fromSink, 2);
}

TEST_F(RecordingSinkFilterTest, AcceptedTypesLimitTheConnection) {
    CMediaType program(&MEDIATYPE_Stream);
    program.SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
    sink_->SetAcceptedTypes({program});
    // The source offers a transport stream and the sink now takes only a program stream.
    EXPECT_EQ(graph_->ConnectDirect(source_->Out(), sink_->GetPin(0), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    // An empty list lifts the limit. Connecting then also shows that the refused attempt left both
    // pins free.
    sink_->SetAcceptedTypes({});
    Connect();
}

TEST_F(RecordingSinkFilterTest, SeveralInputsAndPassThroughSeeking) {
    auto* twoPins = new RecordingSinkFilter(2);
    ASSERT_EQ(graph_->AddFilter(twoPins, WSTR("Two")), S_OK);
    ASSERT_EQ(twoPins->GetPinCount(), 2);
    // Names count from one while indexes count from zero.
    EXPECT_EQ(Platform::WStrCmp(twoPins->GetPin(1)->Name(), WSTR("Input 2")), 0);
    // Uses the second input on purpose, so that the first stays unconnected for the seeking check.
    ASSERT_EQ(graph_->ConnectDirect(source_->Out(), twoPins->GetPin(1), nullptr), S_OK);
    EXPECT_FALSE(twoPins->Record(0).connected);
    EXPECT_TRUE(twoPins->Record(1).connected);
    // Seeking asks the pin upstream of the first input, which is not connected.
    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(twoPins->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    LONGLONG duration = 0;
    // The interface is there even without a connection; it is the call that fails, having no pin
    // upstream to ask.
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);
    seeking->Release();
}

}  // namespace
