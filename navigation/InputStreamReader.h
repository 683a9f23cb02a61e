#pragma once
// A byte cursor over the upstream reader, for reading the source outside
// the pull thread: the data parser's probe and first pass, navigation's
// scans and the indexing pass. Reads are synchronous, from the current
// position, into the parser library's sequential buffer.
//
// Not locked: each user owns its object (a copy shares the reader and
// starts at the same position) and uses it from one thread at a time; the
// upstream reader serialises the reads. The reader is not referenced: it
// must outlive every object over it.

#include <cstdint>

#include "parser/framework/BufferSequential.h"
#include "platform/DShow.h"

namespace DMX {

class InputStreamReader {
public:
    explicit InputStreamReader(IAsyncReader* reader);
    InputStreamReader(const InputStreamReader& other) = default;
    InputStreamReader& operator=(const InputStreamReader&) = delete;
    virtual ~InputStreamReader();

    // The reader's total and available lengths; 0 when the call fails. A
    // source still growing has less available than its total.
    int64_t GetTotalLength() const;
    int64_t GetAvailableLength() const;

    // False, position unchanged, for INT64_MAX (unknown); no range check.
    bool SetPosition(int64_t position);
    int64_t GetPosition() const { return position_; }

    // Reads up to length bytes (at most the buffer's free size) at the
    // position onto the buffer's write end, advancing both.
    //   S_OK:    all of them came.
    //   S_FALSE: the end of the data: only the bytes the source really has
    //            there are counted (none for length 0 or a full buffer).
    //   failure: as the reader reported it; nothing counted or moved.
    // *count (may be null) receives the bytes added.
    HRESULT Read(SPL::BufferSequential& buffer, uint32_t length, uint32_t* count);

    IAsyncReader* Reader() const { return reader_; }

private:
    IAsyncReader* reader_;
    int64_t position_ = 0;
};

}  // namespace DMX
