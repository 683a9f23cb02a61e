// The data road from the file source to recording sinks, played through.

#include <chrono>
#include <thread>
#include <vector>

#include "tests/filter/DeliveryGraphSupport.h"

namespace {

using namespace DeliveryGraph;
using ScriptedAdapter::ScriptSize;
using ScriptedAdapter::ScriptTimed;

// The part of a stream's seek result the graph test sets.
struct Window {
    // A byte position in the file, as is stop; kNone leaves that side open.
    int64_t start = kNone;
    int64_t stop = kNone;
};

// What each pin must receive of a pass from 0 under these windows: records
// ending before the start dropped, one straddling it cut to its tail
// (keeping its position), the stream ended by the first record past its stop.
std::vector<Expected> ExpectedWithin(const std::vector<uint8_t>& file, const std::vector<Window>& windows) {
    // One window for each pin, so the number of windows also decides how records are dealt out.
    const size_t pins = windows.size();
    std::vector<Expected> expected(pins);
    std::vector<bool> started(pins, false);
    std::vector<bool> ended(pins, false);
    int64_t position = 0;
    for (uint64_t k = 0; position < static_cast<int64_t>(file.size()); ++k) {
        // The last record is cut short where the file ends.
        const int64_t size = std::min<int64_t>(ScriptSize(k), static_cast<int64_t>(file.size()) - position);
        // Records go round the pins in turn: with three pins, record 7 belongs to pin 1.
        const size_t pin = k % pins;
        const Window& w = windows[pin];
        const int64_t at = position;
        position += size;
        // The comparison is strict. With a start of 100, a record covering 80 to 95 is dropped,
        // while one covering 90 to 100 ends exactly at the start and is still expected whole.
        if (ended[pin] || (w.start != kNone && at + size < w.start)) continue;
        // A record that begins exactly at the stop is still expected; the first one beyond it ends
        // the pin for good.
        if (w.stop != kNone && at > w.stop) {
            ended[pin] = true;
            continue;
        }
        // With a start of 100, a record covering 95 to 105 gives the bytes from 100 on, while its
        // position below stays 95.
        const int64_t first = (w.start != kNone && at < w.start && w.start < at + size) ? w.start : at;
        // A pin begins with its first timed record inside the window. Untimed records before that
        // are left out; untimed ones after it are kept with a start of kNone.
        started[pin] = started[pin] || ScriptTimed(k);
        if (!started[pin]) continue;
        Expected& e = expected[pin];
        e.bytes.insert(e.bytes.end(), file.begin() + first, file.begin() + at + size);
        e.positions.push_back(at);
        e.starts.push_back(ScriptTimed(k) ? ScriptedAdapter::ScriptStart(at) : kNone);
    }
    return expected;
}

// The first record of pin (of pins) at or after position: its position and size.
std::pair<int64_t, int64_t> RecordOf(int pin, int pins, int64_t position) {
    int64_t at = 0;
    for (uint64_t k = 0;; ++k) {
        if (static_cast<int>(k % static_cast<uint64_t>(pins)) == pin && at >= position && ScriptSize(k) > 2) {
            return {at, ScriptSize(k)};
        }
        at += ScriptSize(k);
    }
}

// The plain pass from byte 0 that the other tests vary: each pin must have a queue once the graph
// runs, open with a new segment and end with exactly one end of stream.
TEST_F(DeliveryGraphTest, EveryPinGetsItsBytesInPlaceWithTimes) {
    Build();
    ASSERT_EQ(graph_->Run(), S_OK);
    for (DMX::DemuxerPinOutput* pin : pins_) {
        EXPECT_TRUE(pin->HasQueue());
    }
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ExpectPass(0, false, false);
    for (int i = 0; i < kPins; ++i) {
        const Host::PinRecord record = sink_->Record(i);
        EXPECT_EQ(record.endOfStreams, 1);
        ASSERT_FALSE(record.events.empty());
        EXPECT_EQ(record.events.front().kind, Host::PinEvent::Kind::NewSegment);
    }
}

TEST_F(DeliveryGraphTest, ConnectionOpensTheDispatcherAndDisconnectionClosesIt) {
    Build();
    // The open detected the kind, built the adapter's loop, made its pins
    // and records, and the received bytes go to the dispatcher.
    EXPECT_EQ(impl_->GetConfig()->streamType, ZM_COMMON::ST_MPEG2_VIDEO);
    EXPECT_EQ(impl_->Dispatcher()->GetDataParser()->GetKind(), static_cast<uint32_t>(ZM_COMMON::ST_MPEG2_VIDEO));
    EXPECT_EQ(impl_->GetSRRoot()->StreamCount(), static_cast<size_t>(kPins));
    for (int i = 0; i < kPins; ++i) {
        EXPECT_NE(impl_->GetSRRoot()->FindStream(ScriptedAdapter::StreamId(i)), nullptr) << i;
    }
    // Both index names follow the source's file.
    const std::wstring index = FilterTest::Text(temp_->WidePath()) + L".inx";
    // The index names were never set by the test; they come from the source's path with the
    // extension appended, not replacing the old one.
    EXPECT_EQ(FilterTest::StringSetting(demuxer_, DMX::ParamId::IndexToLoad), index);
    EXPECT_EQ(FilterTest::StringSetting(demuxer_, DMX::ParamId::IndexToSave), index);
    // Disconnecting the input empties the output pin list, as checked below, so the bare pointers
    // are dropped first.
    pins_.clear();
    // A graph's Disconnect breaks only the one pin it is given, so both ends need their own call
    // before they can be connected again.
    ASSERT_EQ(graph_->Disconnect(impl_->InputPin()), S_OK);
    ASSERT_EQ(graph_->Disconnect(source_->GetPin(0)), S_OK);
    EXPECT_EQ(impl_->OutputPins()->GetCount(), 0u);
    EXPECT_EQ(impl_->GetSRRoot()->StreamCount(), 0u);
    EXPECT_EQ(impl_->Dispatcher()->GetDataParser()->GetKind(), 0u);
    EXPECT_EQ(impl_->Dispatcher()->GetDataParser()->GetParseLoop(), nullptr);
    EXPECT_EQ(impl_->GetConfig()->streamType, ZM_COMMON::ST_UNKNOWN);
    // A second connection opens it again, keeping the registry's copy of a
    // committed setting.
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    // Committed while nothing is connected, so the new open must pick the value up by itself.
    FilterTest::CommitSetting(demuxer_, DMX::ParamId::AlwaysPTSNavigation, on);
    // The factory from Build is not installed again, yet the same pins and streams must come back,
    // so closing the dispatcher must leave it in place.
    ASSERT_EQ(graph_->ConnectDirect(source_->GetPin(0), impl_->InputPin(), nullptr), S_OK);
    EXPECT_EQ(impl_->GetSRRoot()->Settings().alwaysPTSNavigation, 1);
    EXPECT_EQ(impl_->OutputPins()->GetCount(), static_cast<uint32_t>(kPins));
    EXPECT_EQ(impl_->GetSRRoot()->StreamCount(), static_cast<size_t>(kPins));
}

// The input buffers are sized after the open, from the bit rate it found.
struct BufferCase {
    const char* name;
    uint32_t initDataLength;
    uint32_t openBitRate;
    // The expected number of 65536-byte input buffers.
    LONG buffers;
};

class DeliveryGraphBufferTest : public DeliveryGraphTest, public testing::WithParamInterface<BufferCase> {};

// Reads the allocator's properties straight after connecting, before any data flows, then plays
// the whole file to show that streaming works with that many buffers.
TEST_P(DeliveryGraphBufferTest, ConnectionSizesTheInputFromTheOpensBitRateAndPlays) {
    const BufferCase& c = GetParam();
    Build(false, c.initDataLength, c.openBitRate);
    ALLOCATOR_PROPERTIES properties{};
    ASSERT_EQ(impl_->InputPin()->SequentialAllocator()->GetProperties(&properties), S_OK);
    EXPECT_EQ(properties.cBuffers, c.buffers);
    EXPECT_EQ(properties.cbBuffer, 65536);
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ExpectPass(0, false, false);
}

// With no bit rate, 4194304 / 65536 gives 64 buffers. At 200 Mbit/s, or 25000000 bytes a second,
// 305 buffers hold 19988480 bytes, about 0.8 s of the stream.
const BufferCase kBufferCases[] = {
    {"FourMiB", 4194304, 0, 64},
    {"FourMiBAt200Mbits", 4194304, 200000000, 305},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Counts, DeliveryGraphBufferTest, testing::ValuesIn(kBufferCases),
                         [](const testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// Uses its own graph and filters instead of Build, whose asserts expect the connection to succeed.
// The fixture's members stay null and TearDown passes over them, so the references are released
// here.
TEST_F(DeliveryGraphTest, UnrecognisedSourceIsRefused) {
    const std::vector<uint8_t> bytes = TestFiles::PatternBytes(1u << 20);
    TestFiles::TempFile file("pattern.bin", bytes);
    auto* graph = new Host::FilterGraph;
    graph->AddRef();
    auto* source = new Host::FileSourceFilter;
    source->AddRef();
    ASSERT_EQ(source->Load(file.WidePath(), nullptr), S_OK);
    IBaseFilter* demuxer = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(demuxer, nullptr);
    DMX::DemuxerFilter* impl = Impl(demuxer);
    ASSERT_EQ(graph->AddFilter(source, WSTR("Source")), S_OK);
    ASSERT_EQ(graph->AddFilter(demuxer, WSTR("Demultiplexer")), S_OK);
    // The refusal must come from the connection itself and undo what it began: no connected pin,
    // no output pins, no stream type and no reader may remain.
    EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), impl->InputPin(), nullptr), VFW_E_UNSUPPORTED_STREAM);
    EXPECT_FALSE(impl->InputPin()->IsConnected());
    EXPECT_EQ(impl->OutputPins()->GetCount(), 0u);
    EXPECT_EQ(impl->GetConfig()->streamType, ZM_COMMON::ST_UNKNOWN);
    EXPECT_EQ(impl->SourceReader(), nullptr);
    graph->Release();
    demuxer->Release();
    source->Release();
}

// Sets the limits directly on the streams, without a real seek, and plays twice to show that a
// restart keeps them.
TEST_F(DeliveryGraphTest, EachPinDeliversWithinItsStreamsSeekResult) {
    Build();
    // Pin 0 starts in the middle of a record, pin 1 stops after a record,
    // pin 2 has no seek result.
    const auto [startRecord, startSize] = RecordOf(0, kPins, 1000000);
    const auto [stopRecord, stopSize] = RecordOf(1, kPins, 1500000);
    std::vector<Window> windows(kPins);
    // Half the size is at least 1 and less than the whole, so the start cuts this record instead
    // of falling on its edge.
    windows[0].start = startRecord + startSize / 2;
    // The stop equals the record's own position, so this record may still be delivered and the
    // pin's next one ends the stream.
    windows[1].stop = stopRecord;
    // The streams exist only once the connection has opened the dispatcher, and the limits must be
    // set before Run starts delivery.
    impl_->GetSRRoot()->FindStream(ScriptedAdapter::StreamId(0))->seekResult.startPosition = windows[0].start;
    impl_->GetSRRoot()->FindStream(ScriptedAdapter::StreamId(1))->seekResult.stopPosition = windows[1].stop;
    const std::vector<Expected> expected = ExpectedWithin(file_, windows);
    auto check = [&](bool sinceFlush) {
        for (int i = 0; i < kPins; ++i) {
            SCOPED_TRACE(testing::Message() << "pin " << i);
            const Host::PinRecord record = sink_->Record(i);
            const std::vector<BYTE> bytes = sinceFlush ? record.DataSinceLastFlush() : record.data;
            ASSERT_EQ(bytes.size(), expected[i].bytes.size());
            EXPECT_EQ(TestData::Sha256Hex(bytes.data(), bytes.size()), TestData::Sha256Hex(expected[i].bytes));
            ASSERT_GE(record.samples.size(), expected[i].positions.size());
            // After the restart, samples still holds both passes; counting back from the end picks
            // out the last one.
            const size_t first = record.samples.size() - expected[i].positions.size();
            for (size_t s = 0; s < expected[i].positions.size(); ++s) {
                ASSERT_EQ(record.samples[first + s].mediaStart, expected[i].positions[s]) << s;
            }
        }
    };
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    check(false);
    EXPECT_EQ(expected[0].positions.front(), startRecord) << "the cut record keeps its position";
    EXPECT_LE(expected[1].positions.back(), stopRecord);
    for (int i = 0; i < kPins; ++i) {
        EXPECT_EQ(sink_->Record(i).endOfStreams, 1) << i;
    }
    // A restart: the seek gives every pin new work, within the same results.
    ASSERT_EQ(impl_->InputPin()->Seek(0, static_cast<int64_t>(file_.size()) * 10000000, true), S_OK);
    for (int i = 0; i < kPins; ++i) {
        // The count runs on across passes: the first end of stream belongs to the pass already
        // played, the second to the restart.
        ASSERT_TRUE(sink_->WaitForEndOfStream(i, 2, 30000)) << i;
    }
    check(true);
}

// The rate is applied after the pins are connected and before Run.
TEST_F(DeliveryGraphTest, RateScalesEachPinsFrameDurationFromItsRecord) {
    Build();
    ASSERT_EQ(impl_->OutputPins()->ApplyRateAll(2.0), S_OK);
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    for (int i = 0; i < kPins; ++i) {
        SCOPED_TRACE(testing::Message() << "pin " << i);
        // The duration is in 100 ns units, so 200000 is 20 ms. Both the type the pin offers and
        // the type of its existing connection must show the new value.
        EXPECT_EQ(DMX::test::AvgTimePerFrame(pins_[i]->Offered(0)), 200000);
        EXPECT_EQ(DMX::test::AvgTimePerFrame(pins_[i]->CurrentMediaType()), 200000);
    }
}

TEST_F(DeliveryGraphTest, PtsAsMediaTime) {
    Build(true);
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    // The second argument repeats Build(true): media times are now checked as 90 kHz ticks instead
    // of file positions.
    ExpectPass(0, true, false);
}

TEST_F(DeliveryGraphTest, RestartOfTheInputFlushesEveryPin) {
    Build();
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    // An odd position, so the restart cannot fall on the edge of a 65536-byte buffer.
    const int64_t restartAt = 1000003;
    ASSERT_EQ(impl_->InputPin()->Seek(restartAt * 10000000, static_cast<int64_t>(file_.size()) * 10000000, true),
              S_OK);
    for (int i = 0; i < kPins; ++i) {
        ASSERT_TRUE(sink_->WaitForEndOfStream(i, 2, 30000)) << i;
    }
    // The recording holds the full first pass too, so only the data after the flush may be
    // compared.
    ExpectPass(restartAt, false, true);
    for (int i = 0; i < kPins; ++i) {
        const Host::PinRecord record = sink_->Record(i);
        EXPECT_EQ(record.flushes, 1);
        // After the flush: a NewSegment before the first sample.
        auto flush = std::find_if(record.events.begin(), record.events.end(),
                                  [](const Host::PinEvent& e) { return e.kind == Host::PinEvent::Kind::EndFlush; });
        // The two asserts guard the use of flush + 1: there must be an EndFlush, and an event
        // after it.
        ASSERT_NE(flush, record.events.end());
        ASSERT_NE(flush + 1, record.events.end());
        EXPECT_EQ((flush + 1)->kind, Host::PinEvent::Kind::NewSegment);
    }
}

// Samples point into the input buffers, so a sample the sink keeps must block reuse of its memory.
// Pin 2 keeps six, the reader must stall before the file's end, and letting them go must give a
// complete pass.
TEST_F(DeliveryGraphTest, HeldSamplesStayIntactAndStopTheReader) {
    Build();
    constexpr size_t kHeld = 6;
    sink_->HoldSamples(2, kHeld);
    ASSERT_EQ(graph_->Run(), S_OK);
    // The reader comes round to the held buffers and waits there.
    size_t received = 0;
    // Counts as stalled after 20 polls in a row, about 400 ms, with no new sample on any pin and
    // all six held. Any change sets the count back to 0.
    for (int stable = 0; stable < 20;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        size_t now = 0;
        for (int i = 0; i < kPins; ++i) {
            now += sink_->Record(i).samples.size();
        }
        stable = (now == received && sink_->HeldCount() == kHeld) ? stable + 1 : 0;
        received = now;
    }
    std::vector<Host::PinRecord> records;
    for (int i = 0; i < kPins; ++i) {
        records.push_back(sink_->Record(i));
    }
    // Less than the whole stream shows that the reader really stopped, and not that the pass was
    // over.
    EXPECT_LT(records[2].data.size(), ExpectedFrom(file_, 0, kPins)[2].bytes.size());
    for (size_t h = 0; h < kHeld; ++h) {
        const Host::SampleRecord& held = records[2].samples[h];
        // Media times are file positions here because Build left usePts off, so they index file_
        // directly.
        const int64_t position = held.mediaStart;
        // Still the file's bytes: nothing was read into the held buffers.
        ASSERT_EQ(std::vector<uint8_t>(held.address, held.address + held.size),
                  std::vector<uint8_t>(file_.begin() + position, file_.begin() + position + held.size))
            << h;
        // No later sample shares its memory.
        for (const Host::PinRecord& record : records) {
            for (const Host::SampleRecord& other : record.samples) {
                // Two half-open ranges overlap when each begins before the other ends: 100 to 110
                // and 105 to 115 do, 100 to 110 and 110 to 120 do not. The held sample overlaps
                // itself, but its position is not later, so it does not count.
                const bool overlaps = other.address < held.address + held.size && held.address < other.address + other.size;
                EXPECT_FALSE(overlaps && other.mediaStart > position) << h << " at " << other.mediaStart;
            }
        }
    }
    sink_->ReleaseHeld();
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    ExpectPass(0, false, false);
}

TEST_F(DeliveryGraphTest, StopThenRunReplaysTheRestartedRange) {
    Build();
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(30000, &code), S_OK);
    const int64_t restartAt = 12345;
    ASSERT_EQ(impl_->InputPin()->Seek(restartAt * 10000000, static_cast<int64_t>(file_.size()) * 10000000, true),
              S_OK);
    for (int i = 0; i < kPins; ++i) {
        ASSERT_TRUE(sink_->WaitForEndOfStream(i, 2, 30000)) << i;
    }
    ASSERT_EQ(graph_->Stop(), S_OK);
    // Clears the earlier passes, so the end of stream count starts from 0 again and ExpectPass can
    // compare all the recorded data.
    sink_->ClearRecords();
    ASSERT_EQ(graph_->Run(), S_OK);
    for (int i = 0; i < kPins; ++i) {
        ASSERT_TRUE(sink_->WaitForEndOfStream(i, 1, 30000)) << i;
    }
    // The range set by the last Seek outlives Stop: the new pass begins at 12345, not at 0.
    ExpectPass(restartAt, false, false);
}

}  // namespace
