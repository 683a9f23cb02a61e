#pragma once
// A file source for test graphs: IFileSourceFilter on the filter and, on
// its one output pin ("Output"), IAsyncReader over the file, the way an
// upstream reader serves a pull-mode parser. The file is opened for
// shared reading and writing, so that a test can append to it while it
// is read.
//
// Test controls: a growing mode (Length reports VFW_S_ESTIMATED until the
// test says the file is complete), planned read faults (failures, short
// and slow reads), a required alignment for aligned reads, and counters.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBasePin.h"
#include "platform/dshow/CMediaType.h"
#include "platform/host/ReadFault.h"

namespace Host {

PLATFORM_DEFINE_GUID(CLSID_HostFileSource, "{3F6B2A71-9C4E-4D58-A1B7-2E8C0D5F4A93}");

class FileSourceFilter : public CBaseFilter, public IFileSourceFilter {
public:
    explicit FileSourceFilter(LPUNKNOWN outer = nullptr, HRESULT* result = nullptr);
    ~FileSourceFilter() override;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IFileSourceFilter. The output pin offers mt (MEDIATYPE_Stream with no
    // subtype when mt is null). A second Load is E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) override;

    // The pin exists once a file is loaded.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // While growing, Length reports VFW_S_ESTIMATED; reads see the file as
    // it is at that moment.
    void SetGrowing(bool growing) { growing_ = growing; }
    void AddFault(const ReadFault& fault);
    void ClearFaults();
    // Aligned reads and allocators must honour this alignment (default 1).
    void SetAlignment(LONG alignment) { alignment_ = alignment < 1 ? 1 : alignment; }

    struct Counters {
        int syncReads = 0;
        int alignedReads = 0;
        int requests = 0;
        int flushes = 0;
        LONGLONG bytesDelivered = 0;
        // Distinct (position, length) windows read: re-reading one adds nothing.
        int distinctWindows = 0;
    };
    Counters GetCounters();
    // Every read's position and length (as asked) from now on, until taken;
    // a benchmark merges them into the byte windows a step touched.
    struct Read {
        LONGLONG position;
        LONG length;
    };
    void StartReadLog();
    std::vector<Read> TakeReadLog();
    // The reads since the last MarkReads (every kind): what one step of a
    // test, a seek say, read from the source.
    struct Span {
        int reads = 0;
        LONGLONG bytes = 0;
        int distinctWindows = 0;
    };
    void MarkReads();
    Span GetSpan();

private:
    class OutputPin;
    friend class OutputPin;

    // Reads up to length bytes at position into buffer; S_FALSE when fewer
    // came (the end, or a planned short read).
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* got);
    HRESULT ReadIntoSample(IMediaSample* sample, bool aligned);
    HRESULT Length(LONGLONG* total, LONGLONG* available);
    bool WaitOrFlush(DWORD milliseconds);

    CCritSec lock_;
    std::unique_ptr<OutputPin> pin_;
    WCHAR* fileName_ = nullptr;
    CMediaType type_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::mutex fileMutex_;  // one seek-and-read at a time
    LONGLONG filePointer_ = -1;  // where the file pointer stands (-1: not known), under fileMutex_

    std::atomic<bool> growing_{false};
    std::atomic<LONG> alignment_{1};

    std::mutex stateMutex_;  // faults, requests, flushing, counters
    std::condition_variable stateChanged_;
    std::vector<ReadFault> faults_;
    bool flushing_ = false;
    struct Pending {
        IMediaSample* sample;
        DWORD_PTR user;
    };
    std::deque<Pending> requests_;
    Counters counters_;
    std::set<std::pair<LONGLONG, LONG>> windows_;
    bool logging_ = false;
    std::vector<Read> log_;
    Span span_;
    std::set<std::pair<LONGLONG, LONG>> spanWindows_;
};

}  // namespace Host
