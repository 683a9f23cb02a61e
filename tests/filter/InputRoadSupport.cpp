/*
 * Builds and takes down the small graph in which the input tests run: a file source over a
 * temporary file, the demultiplexer, and a recording stage that stands in for its parser. Build
 * only adds the filters, so a test can set faults or options before Connect joins the pins. The
 * raw filter and graph pointers each own one reference, which TearDown gives back. The remaining
 * helpers compare a recorded pass with the source bytes and look for an abort among the graph's
 * events.
 */
#include "tests/filter/InputRoadSupport.h"

#include <chrono>
#include <thread>

#include "config/DemuxerSettingIds.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/support/TestData.h"

namespace FilterTest {

void SetInitDataLength(IBaseFilter* filter, uint32_t bytes) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI4;
    value.ulVal = bytes;
    CommitSetting(filter, DMX::ParamId::InitDataLength, value);
}

InputRoadFixture::~InputRoadFixture() = default;

void InputRoadFixture::Build(const std::vector<uint8_t>& bytes, RecordingStage::Mode mode, LONG alignment,
                             uint32_t initDataLength) {
    bytes_ = bytes;
    file_ = std::make_unique<TestFiles::TempFile>("input.bin", bytes_);
    stage_ = std::make_unique<RecordingStage>(mode);
    graph_ = new Host::FilterGraph;
    graph_->AddRef();
    source_ = new Host::FileSourceFilter;
    source_->AddRef();
    source_->SetAlignment(alignment);
    ASSERT_EQ(source_->Load(file_->WidePath(), nullptr), S_OK);
    demuxer_ = Create(DMX::CLSID_MpegDemultiplexer);
    ASSERT_NE(demuxer_, nullptr);
    impl_ = Impl(demuxer_);
    impl_->SetParseStage(stage_.get());
    // Zero means "leave the setting alone", so a test cannot commit an actual zero through this
    // parameter.
    if (initDataLength != 0) SetInitDataLength(demuxer_, initDataLength);
    ASSERT_EQ(graph_->AddFilter(source_, WSTR("Source")), S_OK);
    ASSERT_EQ(graph_->AddFilter(demuxer_, WSTR("Demultiplexer")), S_OK);
}

HRESULT InputRoadFixture::Connect() { return graph_->ConnectDirect(source_->GetPin(0), impl_->InputPin(), nullptr); }

void InputRoadFixture::TearDown() {
    // Build can return early at a failed assertion, hence the null checks. The graph goes first,
    // while both filters still exist; the stage is detached before the demultiplexer is released,
    // and the file is deleted once the source has let go of it.
    if (graph_ != nullptr) {
        graph_->Stop();
        graph_->Release();  // disconnects and removes the filters
        graph_ = nullptr;
    }
    if (impl_ != nullptr) impl_->SetParseStage(nullptr);
    if (demuxer_ != nullptr) demuxer_->Release();
    if (source_ != nullptr) source_->Release();
    demuxer_ = nullptr;
    source_ = nullptr;
    impl_ = nullptr;
    file_.reset();
    FilterFixture::TearDown();
}

void InputRoadFixture::ExpectWholePass(const RecordingStage::Pass& pass, int64_t start) {
    EXPECT_EQ(pass.start, start);
    // The size must match before the contents are compared. Hashes keep a mismatch readable, where
    // comparing the vectors would print megabytes.
    ASSERT_EQ(pass.bytes.size(), bytes_.size() - static_cast<size_t>(start));
    EXPECT_EQ(TestData::Sha256Hex(pass.bytes),
              TestData::Sha256Hex(bytes_.data() + start, bytes_.size() - static_cast<size_t>(start)));
    EXPECT_TRUE(pass.ended);
}

HRESULT InputRoadFixture::WaitForAbort(DWORD milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        for (const Host::FilterGraph::Event& event : graph_->Events()) {
            if (event.code == EC_ERRORABORT) return static_cast<HRESULT>(event.param1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return S_OK;
}

}  // namespace FilterTest
