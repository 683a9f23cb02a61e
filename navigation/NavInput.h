#pragma once
// What navigation needs of the filter's input: moving the pull reader to a
// byte range and the source's lengths. The input pin implements it.

#include <cstdint>

#include "platform/Platform.h"

namespace DMX {

class NavInput {
public:
    virtual ~NavInput() = default;
    // start and stop are byte positions x 10,000,000 (the pull reader's
    // time scale, one "second" per byte); restart restarts the pull thread.
    virtual HRESULT Seek(int64_t start, int64_t stop, bool restart) = 0;
    // Bytes of the whole source, and bytes available now (less while the
    // source is still growing).
    virtual int64_t GetTotalLength() = 0;
    virtual int64_t GetAvailableLength() = 0;
};

}  // namespace DMX
