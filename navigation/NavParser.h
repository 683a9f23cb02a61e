#pragma once
// Parses chosen stretches of the source a second time, apart from playback,
// and tells each stream's subscribers (analysers, scanners, index builders)
// which headers lie where: the navigation parser. It owns a second parse loop
// of the detected format, built with this parser as listener of its top
// stream, and reads the source through its own copy of the input reader.
//
// Caller's contract (no lock here: the callers' locks serialise it):
//  1. Open with the reader and the loop; SetBuffered(true) before parsing.
//  2. Each pass starts with SetPosition, which resets the loop, the
//     subscribers and the packet histories.
//  3. ParseNext reads at most the read size (64 KiB unless set smaller) and
//     parses it: S_OK while bytes came, a positive value at the end of the
//     data (the bytes kept back for a next read are then parsed once to
//     their end), or the read's failure.
// All callbacks run on the thread that calls ParseNext.

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "navigation/InputStreamReader.h"
#include "navigation/NavReadCache.h"
#include "navigation/NavParserSubscriber.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/BufferSequential.h"
#include "parser/framework/ParserProcessorBase.h"
#include "platform/Platform.h"

namespace SPL {
class BaseStream;
}

namespace DMX {

class NavParser : public SPL::BaseNotify, public NavParserSubscriber {
public:
    static constexpr uint32_t kBufferSize = 0x100000;
    static constexpr uint32_t kReadSize = 0x10000;
    static constexpr uint32_t kMinimumFree = 0x20000;
    static constexpr uint32_t kSmallestRead = 0x1000;

    NavParser();
    ~NavParser() override;

    // The library's stream objects call this after each state change.
    void OnEvent(SPL::StreamStateHelper* source) override;

    // Close, then takes the loop (may be null) and keeps a copy of source
    // (same reader, same position). E_OUTOFMEMORY leaves the parser closed.
    virtual HRESULT Open(const InputStreamReader& source, SPL::ParserProcessorBase* loop);
    // Deletes the loop and the reader; forgets every stream state.
    void Close();
    // True: the 1 MiB buffer; false frees it and closes the loop's streams.
    void SetBuffered(bool buffered);

    HRESULT ParseNext();
    // The most the next reads take, kept within [4 KiB, 64 KiB]: a scan that
    // usually finds what it wants near a pass's start reads less there.
    void SetReadSize(uint32_t size);
    uint32_t GetReadSize() const { return readSize_; }
    // On: reads take what recent reads (made while on) hold of their bytes
    // from memory, and keep what they read. Off (as at open) drops the kept
    // bytes.
    void SetReadCache(bool on);
    // Starts a pass at position. S_OK (the subscribers are reset even
    // without a source).
    HRESULT SetPosition(int64_t position);
    // The reader's position; the largest 64-bit value without a reader.
    int64_t GetPosition() const;

    SPL::ParserProcessorBase* GetParseLoop() const { return loop_.get(); }
    uint32_t GetCarriedBytes() const { return carried_; }

private:
    // What the notifying stream's class is, once per class and object.
    struct Source {
        const SPL::StreamStateHelper* helper;
        const std::type_info* type;
        uint32_t kinds;
    };
    uint32_t KindsOf(SPL::StreamStateHelper* source);
    void OnStreamAdded(SPL::BaseStream* stream);
    HRESULT EndOfData();
    // The reader's Read of length bytes onto the buffer, through the cache
    // while it is on (same results and counts).
    HRESULT Read(uint32_t length, uint32_t* count);
    // The end of a pass for the loops a container runs over its streams' payload.
    void EndEmbeddedLoops();

    std::unique_ptr<SPL::ParserProcessorBase> loop_;
    uint32_t carried_ = 0;
    uint32_t readSize_ = kReadSize;
    bool caching_ = false;
    NavReadCache cache_;
    std::unique_ptr<InputStreamReader> reader_;
    SPL::BufferSequential buffer_;
    // The next Process does not continue the bytes before it.
    bool discontinuity_ = false;
    // The carried bytes of this pass reached ProcessEndOfInput.
    bool ended_ = false;
    std::vector<Source> sources_;
};

}  // namespace DMX
