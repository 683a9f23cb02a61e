#pragma once
// Decides what the connected source is and owns the parse loop that turns
// its bytes into events for the stream adapters.
//
// Open reads a probe from the start of the source, runs the detectors in a
// fixed order (transport stream, program stream or plain PES, MPEG-1
// system stream, PVA; unless the source starts like another container
// format, bare AC-3, AAC and MPEG audio, which only the stream-parser
// variant accepts; then, over up to 2 MiB more, bare MPEG-1/2 video,
// H.264, MPEG-4 Part 2, VC-1, H.263 and AVS), builds the winner's loop
// through the factory of its kind, runs the kind's initial pass (the
// containers' detection of their elementary streams) and writes the kind
// into "Stream type".
//
// Playback, caller's contract (the filter's receive path):
//  1. ProcessReceived gets the pending run at its stream position; *count
//     returns the bytes it is done with; the rest comes again, with more
//     behind it, in the next call.
//  2. Bytes the loop asked to skip are dropped from the front of the next
//     runs, however many calls they take.
//  3. discontinuity: this run does not continue the previous one.
//  4. ProcessEndOfInput ends a pass once, with what is still pending: the
//     loop parses it to its very end.
// Every entry takes the parser's lock; the receive lock is taken before it.

#include <cstdint>
#include <memory>

#include "filter/InputStreamReader.h"
#include "filter/ParseLoop.h"
#include "parser/framework/BufferSequential.h"
#include "platform/DShow.h"

namespace DMX {

class DataDispatcher;

class DataParser {
public:
    static constexpr uint32_t kBufferSize = 0x400000;       // 4 MiB while opening
    static constexpr uint32_t kProbeSize = 0x40000;         // the first read
    static constexpr uint32_t kVideoProbeExtra = 0x200000;  // read before the video detectors
    static constexpr uint32_t kPumpSize = 0x10000;          // one read of the initial pass
    static constexpr uint32_t kMinimumFree = 0x20000;       // kept free while pumping

    // Values a scan gives besides HRESULTs: nothing found.
    static constexpr HRESULT kNotFound = 1;

    explicit DataParser(DataDispatcher* dispatcher);
    DataParser(const DataParser&) = delete;
    DataParser& operator=(const DataParser&) = delete;
    virtual ~DataParser();

    // S_OK with the kind detected and its loop built; VFW_E_UNSUPPORTED_STREAM
    // for an unknown, foreign or refused source; a failed read as the reader
    // reported it; E_OUTOFMEMORY. What was built on a failure stays until
    // Close. reader is not referenced and must outlive the call.
    HRESULT Open(IAsyncReader* reader, uint32_t initDataLength);
    void ProcessReceived(int64_t position, const BYTE* data, int64_t* count, bool discontinuity);
    void ProcessEndOfInput(int64_t position, const BYTE* data, int64_t count, bool discontinuity);
    // The loop's state, the held count and (while opening) the read position
    // and buffer back to the start.
    void Reset();
    // No loop, no reader, kind 0.
    void Close();

    // Over the unread bytes of the open buffer: E_FAIL when a kind or a loop
    // is already there; S_OK with the loop built; VFW_E_UNSUPPORTED_STREAM for
    // a foreign container (foreign true) or bare audio in the demultiplexer;
    // a read failure as it came; E_OUTOFMEMORY; E_FAIL when nothing matched.
    HRESULT Detect(bool foreign);

    // A new parse loop of the detected kind over the parser library's plain
    // streams, for navigation (see ParseLoop::CreateNavigationLoop); the
    // caller owns it. Null without a loop or when it cannot be built.
    SPL::ParserProcessorBase* CreateNavigationParser(SPL::BaseNotify* listener);

    // The factory for a kind's loops (not owned); null: the plain default.
    void SetLoopFactory(uint32_t kind, ParseLoopFactory* factory);

    uint32_t GetKind() const { return kind_; }
    // The loop of the detected kind, or null.
    ParseLoop* GetParseLoop() const { return loop_.get(); }
    SPL::ParserProcessorBase* GetParserProcessor() const { return loop_ ? &loop_->Processor() : nullptr; }
    // The reader position while opening (0 without a reader).
    int64_t GetReaderPosition() const { return reader_ ? reader_->GetPosition() : 0; }

private:
    bool IsStreamParser() const;
    HRESULT CreateLoop(const DetectedSource& source);
    HRESULT Read(uint32_t length, uint32_t* count);
    uint32_t ReadableLength(uint32_t most) const;
    HRESULT InitialPass();
    HRESULT TransportScan();
    HRESULT ProgramScan();
    HRESULT SystemScan();
    // The program stream's clock samples into every program of the registry.
    void CopyClockSamples();
    HRESULT Pump();
    void ResetUnlocked();
    void CloseUnlocked();
    void RunLoop(int64_t position, const BYTE* data, int64_t size, bool discontinuity, bool end,
                 int64_t* processed);

    CCritSec lock_;
    std::unique_ptr<ParseLoop> loop_;
    uint32_t held_ = 0;
    uint32_t initDataLength_ = 0;
    uint32_t kind_ = 0;
    DataDispatcher* const dispatcher_;
    std::unique_ptr<InputStreamReader> reader_;
    SPL::BufferSequential buffer_;
    // The first read failure of the current Open, S_OK while none.
    HRESULT readFailure_ = S_OK;
    ParseLoopFactory* factories_[23] = {};
};

}  // namespace DMX
