// The pass-through test filter in Wine's own graph: the filter graph
// manager and File Source (Async) are Wine's, the pass-through comes from
// its DLL as a host creates a filter it has not registered, and our
// recording sink renders. Every byte of the file must arrive, in order,
// also after a seek made while stopped or while streaming (which flushes).
// Wine's source cannot grow, so a growing file comes from our host source,
// in Wine's graph all the same.
//
// (Not Wine's Sample Grabber and Null Renderer: the grabber did not pass on
// what the output queue delivered while the graph paused, so the graph
// never finished pausing.)

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/CUnknown.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/platform/host/TempFile.h"
#include "tests/platform/passthrough/PassThroughFilter.h"
#include "tests/support/TestData.h"
#include "tests/wine/FilterModule.h"
#include "tests/wine/WineGraph.h"

namespace WineTest {
namespace {

constexpr DWORD kStreamTimeoutMs = 30000;
constexpr const char* kFile = "mpeg2_ac3_lpcm.vob";
constexpr LONGLONG kUnitsPerByte = 10000000;  // the pass-through's time scale

// Source -> pass-through -> recording sink, in Wine's graph, unclocked.
struct PassThroughGraph {
    WineGraph graph;
    ComPtr<IBaseFilter> source, passThrough, sink;
    Host::RecordingSinkFilter* recorder = nullptr;  // sink's object
    Host::FileSourceFilter* host = nullptr;         // source's object, when ours

    // Empty once built; else the step that failed, with its result.
    std::string Build(FilterModule& module, const std::string& file) {
        HRESULT hr = graph.Result();
        if (SUCCEEDED(hr)) hr = graph.AddFileSource(TestDataPath(file), source);
        return Connect(module, "source", hr);
    }
    // The same with our host source (growing) over path.
    std::string BuildWithHostSource(FilterModule& module, const WCHAR* path) {
        host = new Host::FileSourceFilter;
        source = static_cast<IBaseFilter*>(host);  // the first reference
        host->SetGrowing(true);
        HRESULT hr = graph.Result();
        if (SUCCEEDED(hr)) hr = graph.Add(source.Get(), L"Host file source");
        if (SUCCEEDED(hr)) hr = host->Load(path, nullptr);
        return Connect(module, "host source", hr);
    }

    std::string Connect(FilterModule& module, const char* sourceStep, HRESULT sourceResult) {
        std::string failed;
        auto step = [&failed](const char* name, HRESULT hr) {
            if (failed.empty() && FAILED(hr)) failed = std::string(name) + ": " + HResultText(hr);
            return failed.empty();
        };
        step(sourceStep, sourceResult) &&
            step("create", module.Create(PassThrough::CLSID_PassThroughFilter, IID_IBaseFilter,
                                         reinterpret_cast<void**>(passThrough.GetAddressOf()))) &&
            step("add", graph.Add(passThrough.Get(), L"Pass-through")) && step("sink", AddSink()) &&
            step("source to pass-through", graph.ConnectDirect(source.Get(), passThrough.Get())) &&
            step("pass-through to sink", graph.ConnectDirect(passThrough.Get(), sink.Get())) &&
            step("clock", graph.RemoveClock());
        return failed;
    }

    HRESULT AddSink() {
        HRESULT hr = S_OK;
        recorder = new Host::RecordingSinkFilter(1, nullptr, &hr);
        sink = static_cast<IBaseFilter*>(recorder);  // the first reference
        return FAILED(hr) ? hr : graph.Add(sink.Get(), L"Recording sink");
    }

    // Runs until the graph reports completion: empty, else what happened instead.
    std::string RunToCompletion() {
        const HRESULT hr = graph.Control()->Run();
        if (FAILED(hr)) return "Run: " + HResultText(hr);
        return WaitForCompletion();
    }
    std::string WaitForCompletion() {
        const long code = graph.WaitForEvent(kStreamTimeoutMs);
        return code == EC_COMPLETE ? std::string() : "event " + HResultText(code);
    }

    HRESULT SeekToByte(LONGLONG position) {
        LONGLONG start = position * kUnitsPerByte;
        return graph.Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                             AM_SEEKING_NoPositioning);
    }
};

std::vector<BYTE> Tail(const std::vector<BYTE>& bytes, size_t from) {
    return std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
}

// Samples first to last - 1 follow each other from byte start: media times
// are byte positions, and start times those positions on the time scale.
::testing::AssertionResult Contiguous(const Host::PinRecord& record, size_t first, size_t last, LONGLONG start) {
    LONGLONG position = start;
    for (size_t i = first; i < last; ++i) {
        const Host::SampleRecord& s = record.samples[i];
        if (!s.mediaTimeValid || s.mediaStart != position || s.mediaStop != position + s.size)
            return ::testing::AssertionFailure() << "sample " << i << " covers [" << s.mediaStart << ", "
                                                 << s.mediaStop << "), expected it at " << position;
        if (!s.timeValid || s.start != position * kUnitsPerByte)
            return ::testing::AssertionFailure() << "sample " << i << " starts at time " << s.start;
        position = s.mediaStop;
    }
    return ::testing::AssertionSuccess();
}

class PassThroughGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(com_.Result()));
        ASSERT_TRUE(module_.Loaded()) << "cannot load " << DMX_TEST_FILTER_DLL;
        file_ = TestData::ReadFile(kFile);
        ASSERT_FALSE(file_.empty());
    }
    void TearDown() override {
        if (graph_) {
            graph_->graph.Control()->Stop();
            graph_.reset();
        }
        EXPECT_EQ(module_.CanUnloadNow(), S_OK) << "the filter DLL still has live objects";
        EXPECT_EQ(CUnknown::LiveObjectCount(), 0);
    }
    PassThroughGraph& Graph() {
        graph_ = std::make_unique<PassThroughGraph>();
        return *graph_;
    }

    ComApartment com_;
    FilterModule module_{WindowsPath(DMX_TEST_FILTER_DLL)};
    std::vector<BYTE> file_;
    std::unique_ptr<PassThroughGraph> graph_;
};

TEST_F(PassThroughGraphTest, EveryByteArrivesInOrder) {
    PassThroughGraph& g = Graph();
    ASSERT_EQ(g.Build(module_, kFile), "");
    ASSERT_EQ(g.RunToCompletion(), "");

    const Host::PinRecord record = g.recorder->Record();
    ASSERT_FALSE(record.samples.empty());
    EXPECT_TRUE(record.samples.front().discontinuity);
    EXPECT_TRUE(Contiguous(record, 0, record.samples.size(), 0));
    EXPECT_EQ(record.endOfStreams, 1);
    EXPECT_TRUE(record.data == file_) << record.data.size() << " of " << file_.size() << " bytes";
}

TEST_F(PassThroughGraphTest, StoppedSeekRestartsInTheMiddle) {
    PassThroughGraph& g = Graph();
    ASSERT_EQ(g.Build(module_, kFile), "");
    ASSERT_EQ(g.RunToCompletion(), "");
    ASSERT_EQ(g.graph.Control()->Stop(), S_OK);

    const size_t middle = file_.size() / 2 + 1;  // off any read boundary
    g.recorder->ClearRecords();
    ASSERT_EQ(g.SeekToByte(static_cast<LONGLONG>(middle)), S_OK);
    ASSERT_EQ(g.RunToCompletion(), "");

    const Host::PinRecord record = g.recorder->Record();
    ASSERT_FALSE(record.samples.empty());
    EXPECT_TRUE(record.samples.front().discontinuity);
    EXPECT_TRUE(Contiguous(record, 0, record.samples.size(), static_cast<LONGLONG>(middle)));
    EXPECT_TRUE(record.data == Tail(file_, middle)) << record.data.size() << " bytes";
}

TEST_F(PassThroughGraphTest, SeekWhileStreamingFlushesAndRestarts) {
    PassThroughGraph& g = Graph();
    ASSERT_EQ(g.Build(module_, kFile), "");
    g.recorder->SetReceiveDelay(10);  // the stream is still going when the seek comes
    ASSERT_TRUE(SUCCEEDED(g.graph.Control()->Run()));
    ASSERT_TRUE(g.recorder->WaitForSamples(0, 3, kStreamTimeoutMs));

    const size_t target = file_.size() / 3 + 7;
    ASSERT_EQ(g.SeekToByte(static_cast<LONGLONG>(target)), S_OK);
    g.recorder->SetReceiveDelay(0);
    ASSERT_EQ(g.WaitForCompletion(), "");

    // Before the flush the file's start arrived; after it, the file from the target.
    const Host::PinRecord record = g.recorder->Record();
    EXPECT_GE(record.flushes, 1);
    size_t restart = 0;
    while (restart < record.samples.size() &&
           !(record.samples[restart].discontinuity && record.samples[restart].mediaStart == LONGLONG(target)))
        ++restart;
    ASSERT_LT(restart, record.samples.size()) << "no sample restarts at byte " << target;
    EXPECT_TRUE(Contiguous(record, 0, restart, 0));
    EXPECT_TRUE(Contiguous(record, restart, record.samples.size(), static_cast<LONGLONG>(target)));
    const std::vector<BYTE> before(record.data.begin(),
                                   record.data.begin() + static_cast<std::ptrdiff_t>(record.samples[restart].dataOffset));
    ASSERT_LE(before.size(), file_.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), file_.begin()));
    EXPECT_TRUE(record.DataSinceLastFlush() == Tail(file_, target)) << record.DataSinceLastFlush().size() << " bytes";
}

TEST_F(PassThroughGraphTest, GrowingFileIsFollowedToItsFinalEnd) {
    const std::vector<uint8_t> all = TestFiles::PatternBytes(200000, 5);
    TestFiles::TempFile growing("wine-growing.bin", std::vector<uint8_t>(all.begin(), all.begin() + 10000));
    PassThroughGraph& g = Graph();
    ASSERT_EQ(g.BuildWithHostSource(module_, growing.WidePath()), "");
    ASSERT_TRUE(SUCCEEDED(g.graph.Control()->Run()));
    for (size_t at = 10000; at < all.size(); at += 7000) {
        Sleep(2);
        growing.Append(all.data() + at, std::min<size_t>(7000, all.size() - at));
    }
    Sleep(20);
    g.host->SetGrowing(false);  // the writer is done
    ASSERT_EQ(g.WaitForCompletion(), "");

    const Host::PinRecord record = g.recorder->Record();
    EXPECT_TRUE(Contiguous(record, 0, record.samples.size(), 0));
    EXPECT_EQ(record.endOfStreams, 1);
    EXPECT_TRUE(record.data == all) << record.data.size() << " of " << all.size() << " bytes";
}

}  // namespace
}  // namespace WineTest
