#pragma once
// A filter made through the library's class factory, opened by its data
// dispatcher over a file source on a temporary copy of some bytes: what
// the connection does, without a graph. The source is the platform's own
// (under Wine, Wine's File Source (Async); natively the host's), or the
// host's file source where a test plans read faults or reads its counters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/DemuxerFilter.h"
#include "platform/DShow.h"
#include "platform/host/FileSourceFilter.h"
#include "tests/platform/host/TempFile.h"

namespace OpenHarness {

enum class Source {
    Platform,  // Wine's File Source (Async) in the Windows build, else the host's
    Host,      // the host's, with its faults and counters
};

class Opened {
public:
    // A filter of clsid over a file holding bytes; nothing is opened yet.
    Opened(REFCLSID clsid, const std::vector<uint8_t>& bytes, const std::string& fileName = "source.bin",
           Source kind = Source::Platform);
    ~Opened();
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    bool Ready() const { return filter_ != nullptr && reader_ != nullptr; }
    // The dispatcher's open over the file source.
    HRESULT Open(uint32_t initDataLength = 0x400000);
    // "Stream type" read back through IModuleConfig.
    uint32_t StreamType();
    // Writes "Support TS without PSI /*limited*/" through IModuleConfig.
    void SetWithoutPSI(bool on);

    DMX::DemuxerFilter* Filter() { return impl_; }
    DMX::DataParser* Parser() { return impl_->Dispatcher()->GetDataParser(); }
    // The host's file source; null when the platform's is used.
    Host::FileSourceFilter* HostSource() { return source_; }
    IAsyncReader* Reader() { return reader_; }
    TestFiles::TempFile& File() { return *file_; }

private:
    std::unique_ptr<TestFiles::TempFile> file_;
    Host::FileSourceFilter* source_ = nullptr;
    IBaseFilter* platformSource_ = nullptr;
    bool comInitialised_ = false;
    IAsyncReader* reader_ = nullptr;
    IBaseFilter* filter_ = nullptr;
    DMX::DemuxerFilter* impl_ = nullptr;
};

// The filter of a class ID through DllGetClassObject, as IBaseFilter.
IBaseFilter* CreateFilter(REFCLSID clsid);

}  // namespace OpenHarness
