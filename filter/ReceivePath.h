#pragma once
// The filter's receive path for one pulled buffer: it appends the buffer
// to the input allocator's pending run, hands the run to the parse stage
// once it is long enough (or the pass read its last buffer) and consumes
// what the stage parsed. Bytes read before the range start (the read was
// aligned down) are skipped, however many buffers they take to arrive.
//
// Caller's contract: every call is made under the filter's receive lock.
// Without a stage the bytes are consumed unparsed.

#include <cstdint>

#include "filter/CSequentialAllocator.h"
#include "filter/ParseStage.h"
#include "platform/DShow.h"

namespace DMX {

class ReceivePath {
public:
    // Parse only once more than one transport packet's worth is pending,
    // so that a packet is never cut more often than needed.
    static constexpr int64_t kMinimumParse = 189;

    // The input pin's allocator (not owned); null when disconnected.
    void SetAllocator(CSequentialAllocator* allocator);
    CSequentialAllocator* Allocator() const { return allocator_; }
    // The stage (not owned); null: the bytes are dropped.
    void SetStage(ParseStage* stage) { stage_ = stage; }
    ParseStage* Stage() const { return stage_; }

    // One buffer, read at sampleStart, of a pass over a range from
    // rangeStart (reference times); endReached: the pass has read its last
    // buffer. A sample not of the allocator is E_INVALIDARG; the stage's
    // failure and a failed wrap (decommit) are returned.
    HRESULT Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart, bool endReached);
    // The end of a pass: the rest of the run to the stage's EndOfInput,
    // then the run is dropped.
    HRESULT EndOfInput();
    // Drops the run.
    void Flush();

private:
    // Bytes at the run's head that lie before the range start.
    int64_t Skip(int64_t pending) const;
    HRESULT Parse(BYTE* data, int64_t pending);

    CSequentialAllocator* allocator_ = nullptr;
    ParseStage* stage_ = nullptr;
    int64_t head_ = 0;        // stream position of the run's first byte
    int64_t rangeStart_ = 0;  // byte position of the pass's range start
    bool discontinuity_ = false;  // owed to the next call of the stage
};

}  // namespace DMX
