#pragma once
// What the receive path hands the pulled bytes to: the stage that parses
// them (the data dispatcher's, or a test's). The bytes lie in the input
// allocator's buffers and stay valid until the stage has consumed them.
//
// Caller's contract:
//  1. Parse gets the pending run from its first byte at its stream
//     position; *count holds its length and receives the bytes the stage
//     consumed (clamped to [0, length]); the rest comes again, followed by
//     more, in the next call.
//  2. discontinuity: these bytes do not follow those of the previous call
//     (the first of a pass, or bytes lost in between).
//  3. EndOfInput ends a pass: it gets what is still pending (possibly
//     nothing), which the stage parses to the end; nothing follows but a
//     new pass (with a discontinuity) or a flush.
//  4. Both run under the receive lock, on the pull thread.
//  5. A failure ends the pull loop and aborts playback.

#include <cstdint>

#include "platform/DShow.h"

namespace DMX {

class ParseStage {
public:
    virtual ~ParseStage() = default;
    virtual HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) = 0;
    virtual HRESULT EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) = 0;
};

}  // namespace DMX
