#pragma once
// The host graph of the input tests: the host's file source connected to
// the demultiplexer (made through the class factory), whose receive path
// feeds a recording stage.

#include <memory>
#include <string>
#include <vector>

#include "filter/DemuxerFilter.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/RecordingStage.h"
#include "tests/platform/host/TempFile.h"

namespace FilterTest {

// "Init data length" of the filter, committed.
void SetInitDataLength(IBaseFilter* filter, uint32_t bytes);

class InputRoadFixture : public FilterFixture {
protected:
    ~InputRoadFixture() override;

    // Builds source -> demultiplexer over the bytes (kept in a temporary
    // file); initDataLength 0 keeps the filter's setting.
    void Build(const std::vector<uint8_t>& bytes, RecordingStage::Mode mode = RecordingStage::Mode::All,
               LONG alignment = 1, uint32_t initDataLength = 0x100000);
    HRESULT Connect();
    void TearDown() override;

    // The pass's bytes equal the file's from start on; one end.
    void ExpectWholePass(const RecordingStage::Pass& pass, int64_t start = 0);
    // The failure an EC_ERRORABORT carried, or S_OK when none came in time.
    HRESULT WaitForAbort(DWORD milliseconds);

    std::vector<uint8_t> bytes_;
    std::unique_ptr<TestFiles::TempFile> file_;
    std::unique_ptr<RecordingStage> stage_;
    Host::FilterGraph* graph_ = nullptr;
    Host::FileSourceFilter* source_ = nullptr;
    IBaseFilter* demuxer_ = nullptr;
    DMX::DemuxerFilter* impl_ = nullptr;
};

}  // namespace FilterTest
