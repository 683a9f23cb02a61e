// The input road in Wine's own graph: Wine's File Source (Async) connected
// to the demultiplexer made in this program. Wine passes one structure as
// request and result of SetProperties and never calls NotifyAllocator.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <random>

#include "config/DemuxerSettingIds.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/InputRoadSupport.h"
#include "tests/filter/RecordingStage.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"
#include "tests/wine/WineGraph.h"

namespace FilterTest {
namespace {

using Mode = RecordingStage::Mode;
using WineTest::ComPtr;

// Given to each wait on the stage, so that a stream which never ends fails the test instead of
// hanging it.
constexpr int kWait = 60000;

class WineInputRoadTest : public FilterFixture {
protected:
    void TearDown() override {
        // Done first, while demuxer_ still keeps impl_ alive. The null checks here are needed
        // because a failed ASSERT in Build leaves the fixture half built.
        if (impl_ != nullptr) impl_->SetParseStage(nullptr);
        if (graph_ != nullptr && graph_->Control() != nullptr) graph_->Control()->Stop();
        source_.Reset();
        graph_.reset();
        // Gives back the reference from Create, after the graph has dropped its own.
        if (demuxer_ != nullptr) demuxer_->Release();
        demuxer_ = nullptr;
        impl_ = nullptr;
        // The temporary file goes only after the source that reads it, since Windows does not
        // normally delete a file that is held open.
        file_.reset();
        FilterFixture::TearDown();
    }
    // Wine's source over path, the demultiplexer, connected.
    void Build(const std::wstring& path, Mode mode) {
        stage_ = std::make_unique<RecordingStage>(mode);
        graph_ = std::make_unique<WineTest::WineGraph>();
        ASSERT_EQ(graph_->Result(), S_OK);
        ASSERT_EQ(graph_->AddFileSource(path, source_), S_OK);
        demuxer_ = Create(DMX::CLSID_MpegDemultiplexer);
        ASSERT_NE(demuxer_, nullptr);
        impl_ = Impl(demuxer_);
        impl_->SetParseStage(stage_.get());
        // 0x100000 / 65536 = 16. It is set before ConnectDirect because the buffers are agreed
        // while the pins connect.
        SetInitDataLength(demuxer_, 0x100000);  // 16 buffers: the block wraps often
        ASSERT_EQ(graph_->Add(demuxer_, L"Demultiplexer"), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(source_.Get(), demuxer_), S_OK);
    }

    // Declared first and so destroyed last: the apartment outlives the interface pointers below
    // it.
    WineTest::ComApartment com_;
    std::unique_ptr<TestFiles::TempFile> file_;
    std::unique_ptr<RecordingStage> stage_;
    std::unique_ptr<WineTest::WineGraph> graph_;
    ComPtr<IBaseFilter> source_;
    IBaseFilter* demuxer_ = nullptr;
    // The same object as demuxer_, without a reference of its own, so it must not be used after
    // the Release in TearDown.
    DMX::DemuxerFilter* impl_ = nullptr;
};

TEST_F(WineInputRoadTest, WineTakesTheSequentialAllocator) {
    Build(WineTest::TestDataPath("mpeg2_ac3_lpcm.vob"), Mode::All);
    DMX::CSequentialAllocator* allocator = impl_->InputPin()->SequentialAllocator();
    ASSERT_NE(allocator, nullptr);
    // Both sides are compared as IMemAllocator pointers: the reader has to hold the pin's own
    // allocator and not another with equal properties.
    EXPECT_EQ(impl_->InputPin()->PullReader().GetAllocator(), static_cast<IMemAllocator*>(allocator));
    ALLOCATOR_PROPERTIES properties{};
    ASSERT_EQ(allocator->GetProperties(&properties), S_OK);
    EXPECT_EQ(properties.cbBuffer, 65536);
    EXPECT_EQ(properties.cBuffers, 16);
    EXPECT_GE(properties.cbAlign, 1);
    EXPECT_EQ(properties.cbPrefix, 0);
}

struct WineRoadCase {
    const char* name;
    const char* file;  // under tests/data; null: generated
    // Read only when file is null.
    size_t generatedSize;
    Mode mode;
};

class WineInputRoadStreamTest : public WineInputRoadTest, public ::testing::WithParamInterface<WineRoadCase> {};

TEST_P(WineInputRoadStreamTest, EveryByteReachesTheStageOnceInOrder) {
    const WineRoadCase& c = GetParam();
    std::vector<uint8_t> bytes;
    std::wstring path;
    if (c.file != nullptr) {
        bytes = TestData::ReadFile(c.file);
        path = WineTest::TestDataPath(c.file);
    } else {
        bytes = TestFiles::PatternBytes(c.generatedSize);
        // Kept in the fixture, so the file exists for as long as the graph reads it and TearDown
        // removes it.
        file_ = std::make_unique<TestFiles::TempFile>("wine-input.bin", bytes);
        path = FilterTest::Text(file_->WidePath());
    }
    Build(path, c.mode);
    ASSERT_EQ(graph_->Control()->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    // Leaves a moment after the first end, so that a wrong second end or further bytes can arrive
    // and be caught by the checks below.
    Sleep(20);
    graph_->Control()->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    EXPECT_EQ(stage_->Ends(), 1);
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].start, 0);
    EXPECT_EQ(passes[0].bytes.size(), bytes.size());
    EXPECT_EQ(TestData::Sha256Hex(passes[0].bytes), TestData::Sha256Hex(bytes));
}

// Eight MiB is eight times the 1 MiB of buffers, so these cases go round the block repeatedly,
// while the hundred bytes do not fill one buffer. Names become part of the test names and must be
// unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Streams, WineInputRoadStreamTest,
    ::testing::Values(WineRoadCase{"TsAll", "h264_aac.ts", 0, Mode::All},
                      WineRoadCase{"M2tsPackets", "h264_ac3.m2ts", 0, Mode::Packets},
                      WineRoadCase{"VobAllBut187", "mpeg2_ac3_lpcm.vob", 0, Mode::AllBut187},
                      WineRoadCase{"M2vAll", "mpeg2.m2v", 0, Mode::All},
                      WineRoadCase{"EightMiBAllBut187", nullptr, 8u << 20, Mode::AllBut187},
                      WineRoadCase{"EightMiBPackets", nullptr, 8u << 20, Mode::Packets},
                      WineRoadCase{"HundredBytes", nullptr, 100, Mode::All}),
    [](const ::testing::TestParamInfo<WineRoadCase>& info) { return std::string(info.param.name); });

TEST_F(WineInputRoadTest, UnalignedSeekStartsAtExactlyItsByte) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2_ac3_lpcm.vob");
    Build(WineTest::TestDataPath("mpeg2_ac3_lpcm.vob"), Mode::AllBut187);
    // The pin takes a byte position multiplied by UNITS, so this is byte 12345, an odd number and
    // thus on no alignment boundary. INT64_MAX leaves the end open. Seeking before Run makes it
    // the start of the first pass.
    ASSERT_EQ(impl_->InputPin()->Seek(12345 * UNITS, INT64_MAX, false), S_OK);
    ASSERT_EQ(graph_->Control()->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Control()->Stop();
    const auto passes = stage_->Passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].start, 12345);
    // An ASSERT, because std::equal below takes its length from the first range alone and would
    // run past the file if the pass were too long.
    ASSERT_EQ(passes[0].bytes.size(), bytes.size() - 12345);
    EXPECT_TRUE(std::equal(passes[0].bytes.begin(), passes[0].bytes.end(), bytes.begin() + 12345));
}

TEST_F(WineInputRoadTest, StopMidFileAndRunAgain) {
    const std::vector<uint8_t> bytes = TestFiles::PatternBytes(24u << 20);
    file_ = std::make_unique<TestFiles::TempFile>("wine-restart.bin", bytes);
    Build(FilterTest::Text(file_->WidePath()), Mode::All);
    ASSERT_EQ(graph_->Control()->Run(), S_OK);
    // One of 24 MiB has arrived, so Stop is meant to fall in the middle of the file.
    ASSERT_TRUE(stage_->WaitForBytes(1 << 20, kWait));
    graph_->Control()->Stop();
    ASSERT_EQ(graph_->Control()->Run(), S_OK);
    ASSERT_TRUE(stage_->WaitForEnds(1, kWait));
    graph_->Control()->Stop();
    EXPECT_EQ(stage_->Faults(), "");
    const auto passes = stage_->Passes();
    // The interrupted run may have left a pass of its own, so only the last one is compared with
    // the file.
    ASSERT_GE(passes.size(), 1u);
    EXPECT_EQ(passes.back().start, 0);
    EXPECT_EQ(TestData::Sha256Hex(passes.back().bytes), TestData::Sha256Hex(bytes));
    // Over both runs there is one end: being stopped must not count as reaching the end of the
    // file.
    EXPECT_EQ(stage_->Ends(), 1);
}

// The reader made at connection, over Wine's IAsyncReader.
TEST_F(WineInputRoadTest, InputStreamReaderRebuildsTheFile) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("h264_aac.ts");
    Build(WineTest::TestDataPath("h264_aac.ts"), Mode::All);
    // The graph is not run in this test, so no streaming competes for the source while the reader
    // uses it directly.
    DMX::InputStreamReader reader(*impl_->SourceReader());
    EXPECT_EQ(reader.GetTotalLength(), static_cast<int64_t>(bytes.size()));
    // The fixed seed repeats the same request sizes in each run, so a failure can be reproduced.
    std::mt19937 random(4);
    std::vector<uint8_t> rebuilt;
    SPL::BufferSequential buffer(1 << 16);
    while (reader.GetPosition() < static_cast<int64_t>(bytes.size())) {
        buffer.Clear();
        const int64_t left = static_cast<int64_t>(bytes.size()) - reader.GetPosition();
        uint32_t count = 0;
        // Requests are 0 to 8999 bytes and never more than what is left. A request of 0 moves
        // nothing and the loop simply goes on.
        const HRESULT hr = reader.Read(buffer, static_cast<uint32_t>(std::min<int64_t>(left, random() % 9000)), &count);
        ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << WineTest::HResultText(hr);
        rebuilt.insert(rebuilt.end(), buffer.GetReadPtr(), buffer.GetReadPtr() + count);
    }
    EXPECT_TRUE(rebuilt == bytes);
    // Past the end only the real bytes count.
    reader.SetPosition(static_cast<int64_t>(bytes.size()) - 10);
    buffer.Clear();
    uint32_t count = 0;
    // A short read reports S_FALSE with the bytes it did get: 10 of 100 here, then 0 once the
    // position is at the end.
    EXPECT_EQ(reader.Read(buffer, 100, &count), S_FALSE);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(reader.GetPosition(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(reader.Read(buffer, 100, &count), S_FALSE);
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace FilterTest

#endif  // _WIN32
