// The pass-through filter between the host file source and the recording
// sink: every byte arrives, in order and stamped with its position, and
// stop, flush, seek, growth and read faults behave.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/DShow.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/platform/dshow/TestFilters.h"
#include "tests/platform/host/TempFile.h"
#include "tests/platform/passthrough/PassThroughFilter.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestData.h"

namespace {

using Host::PinEvent;
using Kind = PinEvent::Kind;
constexpr DWORD kWait = 20000;  // generous: sanitizers are slow

// The fixture holds a reference to the graph alone. The filter pointers are borrowed and good only
// as long as graph_ is.
class PassThroughThreadTest : public LiveObjectsTest {
protected:
    void TearDown() override {
        // The graph goes before the file its source reads. A test that has released the graph
        // itself must leave graph_ null, or it would be released twice.
        if (graph_ != nullptr) {
            graph_->NonDelegatingRelease();
        }
        file_.reset();
        LiveObjectsTest::TearDown();
    }

    // File source -> pass-through -> recording sink over bytes.
    void Build(const std::vector<uint8_t>& bytes, LONG readSize = 4096, LONG alignment = 1) {
        bytes_ = bytes;
        file_ = std::make_unique<TestFiles::TempFile>("passthrough.bin", bytes);
        graph_ = new Host::FilterGraph;
        graph_->NonDelegatingAddRef();
        source_ = new Host::FileSourceFilter;
        passThrough_ = new PassThrough::PassThroughFilter;
        sink_ = new Host::RecordingSinkFilter;
        ASSERT_EQ(graph_->AddFilter(source_, WSTR("File source")), S_OK);
        ASSERT_EQ(graph_->AddFilter(passThrough_, WSTR("Pass through")), S_OK);
        ASSERT_EQ(graph_->AddFilter(sink_, WSTR("Recording sink")), S_OK);
        source_->SetAlignment(alignment);
        // Must come before the connection, because the pin asks for its read buffers in
        // CompleteConnect.
        passThrough_->SetReadSize(readSize);
        CMediaType type(&MEDIATYPE_Stream);
        type.SetSubtype(&MEDIASUBTYPE_MPEG2_TRANSPORT);
        ASSERT_EQ(source_->Load(file_->WidePath(), &type), S_OK);
        // The input side is connected first: until then the output pin has no type to offer and
        // refuses the ones proposed.
        ASSERT_EQ(graph_->ConnectDirect(source_->GetPin(0), passThrough_->GetPin(0), nullptr), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(passThrough_->GetPin(1), sink_->GetPin(0), nullptr), S_OK);
    }

    void RunToCompletion() {
        ASSERT_EQ(graph_->Run(), S_OK);
        LONG code = 0;
        // S_OK only says that the wait ended. An aborted stream gives S_OK too, so the event code
        // has to be checked as well.
        ASSERT_EQ(graph_->WaitForCompletion(kWait, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
    }

    // Takes the half-open range from `from` up to but without `to`: Slice(7777, 60001) has 52,224
    // bytes. Both ends must lie within bytes_.
    std::vector<uint8_t> Slice(LONGLONG from, LONGLONG to) const {
        return std::vector<uint8_t>(bytes_.begin() + from, bytes_.begin() + to);
    }

    // Every sample after the last flush covers the bytes right after the
    // one before it, from `from`, with media times that are positions.
    static void ExpectContiguous(const Host::PinRecord& record, LONGLONG from) {
        size_t first = 0;
        // The index runs one above the event it looks at, so the unsigned value can't drop below
        // zero, and at a match it already names the event after the flush. Without a flush,
        // checking starts at event 0.
        for (size_t i = record.events.size(); i > 0; --i) {
            if (record.events[i - 1].kind == Kind::EndFlush) {
                first = i;
                break;
            }
        }
        LONGLONG next = from;
        bool firstSample = true;
        for (size_t i = first; i < record.events.size(); ++i) {
            if (record.events[i].kind != Kind::Sample) continue;
            // The event holds an index into the list of samples, which has its own numbering.
            const Host::SampleRecord& sample = record.samples[record.events[i].sample];
            ASSERT_TRUE(sample.timeValid && sample.stopValid);
            EXPECT_EQ(sample.start, next * UNITS);
            EXPECT_EQ(sample.stop, (next + sample.size) * UNITS);
            ASSERT_TRUE(sample.mediaTimeValid);
            EXPECT_EQ(sample.mediaStart, next);
            EXPECT_EQ(sample.mediaStop, next + sample.size);
            EXPECT_TRUE(sample.syncPoint);
            // Exactly the first sample after the start or flush may be marked; a mark on a later
            // one would mean that the pull had restarted or lost its place.
            EXPECT_EQ(sample.discontinuity, firstSample);
            firstSample = false;
            next += sample.size;
        }
    }

    // Waits until the sink has received at least bytes bytes.
    void WaitForBytes(size_t bytes) {
        for (int i = 0; i < 20000 && sink_->Record().data.size() < bytes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(sink_->Record().data.size(), bytes);
    }

    std::vector<uint8_t> bytes_;
    std::unique_ptr<TestFiles::TempFile> file_;
    Host::FilterGraph* graph_ = nullptr;
    Host::FileSourceFilter* source_ = nullptr;
    PassThrough::PassThroughFilter* passThrough_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
};

TEST_F(PassThroughThreadTest, MovesEveryByteOfTheTestStreamsIdentically) {
    struct Case {
        const char* stream;
        LONG readSize;
        LONG alignment;
    };
    // Covers reads with and without an alignment. The aligned sizes are whole multiples, 65,536
    // being 128 x 512 and 188 being 47 x 4, so rounding a buffer of that size down to the
    // alignment leaves it whole.
    const Case cases[] = {{"mpeg2_mp2.ts", 4096, 1},
                          {"mpeg1_mp2.mpg", 1000, 1},
                          {"mpeg2_ac3_lpcm.vob", 65536, 512},
                          {"audio.ac3", 188, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        Build(TestData::ReadFile(c.stream), c.readSize, c.alignment);
        RunToCompletion();
        const Host::PinRecord record = sink_->Record();
        // Comparing digests keeps the message short on a mismatch, where comparing the vectors
        // would print bytes.
        EXPECT_EQ(TestData::Sha256Hex(record.data), TestData::Sha256Hex(bytes_));
        ASSERT_EQ(record.data.size(), bytes_.size());
        EXPECT_EQ(record.endOfStreams, 1);
        EXPECT_EQ(record.flushes, 0);
        ASSERT_FALSE(record.events.empty());
        // The segment must come before the first sample and the end of stream after the last,
        // although all of them pass through a queue on another thread.
        EXPECT_EQ(record.events.front().kind, Kind::NewSegment);
        EXPECT_EQ(record.events.front().start, 0);
        EXPECT_EQ(record.events.back().kind, Kind::EndOfStream);
        EXPECT_TRUE(IsEqualGUID(*record.connectionType.Type(), MEDIATYPE_Stream));
        // Build gives the same subtype to each stream, whatever the file holds, so this checks
        // that the input's type is passed on unchanged.
        EXPECT_TRUE(IsEqualGUID(*record.connectionType.Subtype(), MEDIASUBTYPE_MPEG2_TRANSPORT));
        ExpectContiguous(record, 0);
        EXPECT_EQ(graph_->GraphCompletions(), 1);
        // Released within the loop, because the next Build overwrites the pointer and the object
        // count is compared after each case. The null keeps TearDown from releasing it again.
        graph_->NonDelegatingRelease();
        graph_ = nullptr;
        EXPECT_EQ(CUnknown::LiveObjectCount(), LiveAtStart()) << "each graph releases everything it built";
    }
}

TEST_F(PassThroughThreadTest, StopInTheMiddleAndRunAgainStartsOver) {
    Build(TestFiles::PatternBytes(300000), 4096);
    source_->AddFault(Host::ReadFault::Slow(1));  // slow enough to stop half-way
    ASSERT_EQ(graph_->Run(), S_OK);
    WaitForBytes(40000);
    ASSERT_EQ(graph_->Stop(), S_OK);
    const Host::PinRecord partial = sink_->Record();
    // Shows that the stop really came in mid-stream; otherwise the checks below would say nothing
    // about an interrupted run.
    EXPECT_LT(partial.data.size(), bytes_.size());
    EXPECT_EQ(partial.data, Slice(0, static_cast<LONGLONG>(partial.data.size())));
    // Stopping is not the end of the data, so the sink must not have been told that the stream
    // ended.
    EXPECT_EQ(partial.endOfStreams, 0);

    source_->ClearFaults();
    sink_->ClearRecords();
    // Stop leaves the start position alone, so the second run begins at byte 0 again and not where
    // the first was cut off.
    RunToCompletion();
    const Host::PinRecord again = sink_->Record();
    EXPECT_EQ(again.data, bytes_);
    ExpectContiguous(again, 0);
}

TEST_F(PassThroughThreadTest, SeekWhileRunningFlushesAndRestartsAtTheBytePosition) {
    Build(TestFiles::PatternBytes(400000), 4096, 512);
    source_->AddFault(Host::ReadFault::Slow(1));
    ASSERT_EQ(graph_->Run(), S_OK);
    WaitForBytes(20000);
    // It lies 65 bytes after 123,392, which is 241 x 512, so the first read after the seek brings
    // bytes that have to be skipped.
    const LONGLONG target = 123457;  // not on the reader's alignment
    LONGLONG current = target * UNITS;
    ASSERT_EQ(graph_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    // The seek has returned, so the slow reads have done their work and the rest may run at full
    // speed.
    source_->ClearFaults();
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    const Host::PinRecord record = sink_->Record();
    EXPECT_EQ(record.flushes, 1);
    EXPECT_EQ(record.DataSinceLastFlush(), Slice(target, static_cast<LONGLONG>(bytes_.size())));
    ExpectContiguous(record, target);
    // After the flush: NewSegment at the target, then the samples.
    size_t endFlush = 0;
    // Keeps the index of the last flush end; the ASSERT after the loop makes sure that an event
    // follows before it is looked at.
    for (size_t i = 0; i < record.events.size(); ++i) {
        if (record.events[i].kind == Kind::EndFlush) endFlush = i;
    }
    ASSERT_LT(endFlush + 1, record.events.size());
    EXPECT_EQ(record.events[endFlush + 1].kind, Kind::NewSegment);
    EXPECT_EQ(record.events[endFlush + 1].start, target * UNITS);
    EXPECT_EQ(record.endOfStreams, 1);
    // Before the flush: a prefix of the file.
    const size_t before = record.data.size() - (bytes_.size() - static_cast<size_t>(target));
    // The record keeps bytes across a flush. The part after the seek is 400,000 - 123,457 =
    // 276,543 bytes long, so whatever is in front of it arrived before the flush.
    EXPECT_EQ(std::vector<uint8_t>(record.data.begin(), record.data.begin() + static_cast<long>(before)),
              Slice(0, static_cast<LONGLONG>(before)));
}

TEST_F(PassThroughThreadTest, SeekBeforeRunAndAStopPositionBoundTheStream) {
    Build(TestFiles::PatternBytes(100000), 3000);
    // Neither position is a multiple of the read size. The range holds 52,224 bytes, which is 17
    // reads of 3,000 and a last one of 1,224 that has to end at the stop.
    LONGLONG start = 7777 * UNITS, stop = 60001 * UNITS;
    ASSERT_EQ(graph_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    RunToCompletion();
    const Host::PinRecord record = sink_->Record();
    EXPECT_EQ(record.data, Slice(7777, 60001));
    EXPECT_EQ(record.events.front().start, 7777 * UNITS);
    // The stop lies below the duration, so it counts as explicit and appears in the segment.
    EXPECT_EQ(record.events.front().stop, 60001 * UNITS);
    ExpectContiguous(record, 7777);

    LONGLONG duration = 0;
    ASSERT_EQ(graph_->GetDuration(&duration), S_OK);
    // A stop position bounds the stream but must not shorten the reported duration.
    EXPECT_EQ(duration, 100000 * UNITS);
}

TEST_F(PassThroughThreadTest, AGrowingFileIsFollowedToItsFinalEnd) {
    const std::vector<uint8_t> all = TestFiles::PatternBytes(250000, 3);
    Build(std::vector<uint8_t>(all.begin(), all.begin() + 10000), 4096);
    // Set before Run, or the pull thread could take the first 10,000 bytes for the whole file and
    // end the stream.
    source_->SetGrowing(true);
    ASSERT_EQ(graph_->Run(), S_OK);
    std::thread writer([&] {
        // Adds the other 240,000 bytes in 35 pieces: 34 of 7,000 and a last one of 2,000, which is
        // why the length is limited by what is left.
        for (size_t at = 10000; at < all.size(); at += 7000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            file_->Append(all.data() + at, std::min<size_t>(7000, all.size() - at));
        }
        // Gives the reader time to catch up while the file still counts as growing, so it has to
        // wait at the end without ending the stream.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        source_->SetGrowing(false);  // the writer is done
    });
    LONG code = 0;
    const HRESULT waited = graph_->WaitForCompletion(kWait, &code);
    // Joined before the result is asserted: a failed ASSERT returns from the test, and destroying
    // a thread that is still joinable ends the program.
    writer.join();
    ASSERT_EQ(waited, S_OK);
    const Host::PinRecord record = sink_->Record();
    EXPECT_EQ(record.data.size(), all.size());
    EXPECT_EQ(record.data, all);
    EXPECT_EQ(record.endOfStreams, 1);
    ExpectContiguous(record, 0);
}

TEST_F(PassThroughThreadTest, ShortReadsLoseNoBytes) {
    Build(TestFiles::PatternBytes(50000), 4096);
    source_->AddFault(Host::ReadFault::Short(0, 333));
    RunToCompletion();
    EXPECT_EQ(sink_->Record().data, bytes_);
    // In whole numbers 50,000 / 333 is 150. A higher count shows that the pull loop came back for
    // the rest after short reads, going on from the last byte it got.
    EXPECT_GT(source_->GetCounters().alignedReads, 50000 / 333);
}

TEST_F(PassThroughThreadTest, AReadFailureAbortsTheStream) {
    Build(TestFiles::PatternBytes(100000), 4096);
    source_->AddFault(Host::ReadFault::Fail(50000, E_ACCESSDENIED));
    ASSERT_EQ(graph_->Run(), S_OK);
    LONG code = 0;
    // The wait succeeds although the stream failed; the failure shows in the code.
    ASSERT_EQ(graph_->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    // Fail sends the event first and the end of stream after it through the queue, so the sink may
    // not have seen the end when the wait returns.
    ASSERT_TRUE(sink_->WaitForEndOfStream(0, 1, kWait));
    const Host::PinRecord record = sink_->Record();
    EXPECT_LE(record.data.size(), 50000u);
    // With full blocks of 4,096, twelve of them end at 49,152, and the thirteenth holds byte
    // 50,000 and fails. What was read before the failure must still arrive.
    EXPECT_GT(record.data.size(), 40000u);
    EXPECT_EQ(record.data, Slice(0, static_cast<LONGLONG>(record.data.size())));
    bool aborted = false;
    for (const auto& event : graph_->Events()) {
        // The event's first parameter carries the reader's own error code, not a general one.
        aborted = aborted || (event.code == EC_ERRORABORT && event.param1 == E_ACCESSDENIED);
    }
    EXPECT_TRUE(aborted);
}

TEST_F(PassThroughThreadTest, ASeekCutsASlowReadShort) {
    Build(TestFiles::PatternBytes(100000), 4096);
    source_->AddFault(Host::ReadFault::Slow(60000, 20000, 1));  // one read near 20000 hangs for a minute
    ASSERT_EQ(graph_->Run(), S_OK);
    // These are four blocks of 4,096. The fifth runs from 16,384 to 20,480 and holds byte 20,000,
    // so the next read is the slow one.
    WaitForBytes(16384);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the pull thread enter the slow read
    const auto begin = std::chrono::steady_clock::now();
    LONGLONG current = 0;
    ASSERT_EQ(graph_->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    // The time covers just the seek, which returns after the pull thread has answered. Without the
    // reader's flush it would have to wait for the slow read to end.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
    LONG code = 0;
    ASSERT_EQ(graph_->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(sink_->Record().DataSinceLastFlush(), bytes_);
}

TEST_F(PassThroughThreadTest, RepeatedStartAndStopUnderBackPressure) {
    Build(TestFiles::PatternBytes(200000), 2048);
    // A slow sink uses up the output buffers, so Stop can find the pull thread waiting for one. If
    // it weren't woken, Stop would hang.
    sink_->SetReceiveDelay(1);
    for (int round = 0; round < 8; ++round) {
        ASSERT_EQ(graph_->Run(), S_OK);
        // The delay grows from 3 to 17 milliseconds over the eight rounds, so the stops fall at
        // different points of the stream.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
        // Odd rounds stop from the paused state and even ones from running, so both ways into Stop
        // are used.
        if (round % 2 == 1) {
            ASSERT_EQ(graph_->Pause(), S_OK);
        }
        ASSERT_EQ(graph_->Stop(), S_OK);
    }
    sink_->SetReceiveDelay(0);
    sink_->ClearRecords();
    // A full run afterwards shows that no round left behind a thread, a queue or an allocator in a
    // state that spoils the next start.
    RunToCompletion();
    EXPECT_EQ(sink_->Record().data, bytes_);
}

TEST_F(PassThroughThreadTest, SeekingIsOfferedThroughTheOutputPin) {
    Build(TestFiles::PatternBytes(5000), 4096);
    IMediaSeeking* seeking = nullptr;
    ASSERT_EQ(passThrough_->GetPin(1)->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    LONGLONG duration = 0, stop = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 5000 * UNITS);
    seeking->GetStopPosition(&stop);
    // No stop has been set, so the stop position equals the length published when the input
    // connected, before anything ran.
    EXPECT_EQ(stop, duration);
    // The refused rate must not stay behind: the value read back below is 1.0, not -1.0.
    EXPECT_EQ(seeking->SetRate(-1.0), E_INVALIDARG);
    double rate = 0;
    seeking->GetRate(&rate);
    EXPECT_EQ(rate, 1.0);
    EXPECT_EQ(graph_->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    // Positions are given as media time even though they stand for bytes; a caller multiplies by
    // UNITS and doesn't switch the format.
    EXPECT_EQ(graph_->SetTimeFormat(&TIME_FORMAT_BYTE), E_INVALIDARG);
    // The interface is counted, so it has to be given back before the graph is torn down and the
    // objects are counted.
    seeking->Release();
}

using PassThroughFilterTest = LiveObjectsTest;

TEST_F(PassThroughFilterTest, PullsOnlyAndNeedsAnAsyncReader) {
    auto* graph = new Host::FilterGraph;
    graph->NonDelegatingAddRef();
    auto* filter = new PassThrough::PassThroughFilter;
    auto* push = new TestFilters::PushSource({TestFilters::StreamType(MEDIASUBTYPE_NULL)});
    graph->AddFilter(filter, WSTR("Pass through"));
    graph->AddFilter(push, WSTR("Push"));
    IMemInputPin* input = nullptr;
    EXPECT_EQ(filter->GetPin(0)->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), E_NOINTERFACE);
    // The push source's pin offers no IAsyncReader, so CheckConnect refuses it before media types
    // matter.
    EXPECT_EQ(graph->ConnectDirect(push->Out(), filter->GetPin(0), nullptr), VFW_E_NO_TRANSPORT);
    CMediaType offered;
    // After the refused connection the input is still unconnected, so the output has no type to
    // pass on.
    EXPECT_EQ(filter->GetPin(1)->GetMediaType(0, &offered), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(filter->GetPinCount(), 2);
    EXPECT_EQ(Platform::WStrCmp(filter->GetPin(1)->Name(), WSTR("Out")), 0);
    const AMOVIESETUP_FILTER* setup = filter->GetSetupData();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(IsEqualGUID(*setup->clsID, PassThrough::CLSID_PassThroughFilter));
    EXPECT_EQ(setup->nPins, 2u);
    EXPECT_TRUE(setup->lpPin[1].bOutput);
    graph->NonDelegatingRelease();
}

#ifndef _WIN32
TEST_F(PassThroughFilterTest, RegistersItsRecordThroughIAMovieSetup) {
    TestSupport::ScopedRegistry registry;
    auto* filter = new PassThrough::PassThroughFilter;
    // No graph owns this filter, so the test takes the first reference itself. Without it,
    // releasing the queried interface would bring the count to zero and destroy the filter.
    filter->AddRef();
    IAMovieSetup* setup = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&setup)), S_OK);
    WCHAR clsid[CHARS_IN_GUID], category[CHARS_IN_GUID];
    StringFromGUID2(PassThrough::CLSID_PassThroughFilter, clsid, CHARS_IN_GUID);
    StringFromGUID2(CLSID_LegacyAmFilterCategory, category, CHARS_IN_GUID);
    // Filters are registered below their category, under Instance and their own class id, so this
    // is the key that has to come and go.
    const Platform::WString entry = Platform::WString(WSTR("CLSID\\")) + category + WSTR("\\Instance\\") + clsid;
    // Opens the key anew on each call and closes it again, so no handle stays open while
    // Unregister deletes it.
    auto exists = [&] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, entry.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    };
    ASSERT_EQ(setup->Register(), S_OK);
    EXPECT_TRUE(exists());
    ASSERT_EQ(setup->Unregister(), S_OK);
    EXPECT_FALSE(exists());
    setup->Release();
    filter->Release();
}
#endif

}  // namespace
